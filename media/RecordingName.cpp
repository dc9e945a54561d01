/*
 * Decides whether a recording's name can be passed to the card reader, and rewrites names for
 * printing. The two functions share no state and leave the name they are given unchanged.
 */
#include "media/RecordingName.h"

#include <algorithm>
#include <cstdio>

bool RecordingNameIsPassable(const std::string& name, std::string* reason)
{
    std::string why;
    // The first rule broken gives the reason: a 50-byte name with a space is refused for the
    // space, not for its length.
    if (name.empty())
        why = "its name is empty";
    else if (name.find_first_of(", ") != std::string::npos)
        why = "its name holds a comma or space (the card reader would read what follows as a list index)";
    else if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        why = "its name holds a control character";
    else if (name.size() > kLongestRecordingName)
        why = "its name is " + std::to_string(name.size()) + " bytes long; the card library holds names of at most " +
              std::to_string(kLongestRecordingName) + " bytes";
    if (why.empty())
        return true;
    if (reason)
        *reason = why;
    return false;
}

std::string EscapeNameForOutput(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, count as below 0x20
        // and be escaped.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            // Holds four characters and the NUL: byte 0x1B becomes \x1B.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
