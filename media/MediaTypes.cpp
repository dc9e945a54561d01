#include "media/MediaTypes.h"

#include <cctype>

int ClassifyTag(const char* tag)
{
    if (!tag)
        return PT_END;
    const char k0 = tag[2], k1 = tag[3];
    if (k0 == 'd' && k1 == 'c') {
        // The stream number is the first two characters read as a decimal number, as atoi
        // reads it: no leading digit reads as 0.
        int n = 0;
        for (int i = 0; i < 2 && std::isdigit(static_cast<unsigned char>(tag[i])); ++i)
            n = n * 10 + (tag[i] - '0');
        return n == 0 ? PT_VIDEO_FRONT : PT_VIDEO_REAR;
    }
    if (k0 == 'w' && k1 == 'b')
        return PT_AUDIO;
    if (k0 == 't' && k1 == 'x')
        return PT_TEXT;
    if (k0 == 'm' && k1 == 'b')
        return PT_MEMBER;
    return PT_END;
}
