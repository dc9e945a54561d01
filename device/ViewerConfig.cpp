/*
 * Keeps two integers in one section of a profile file by working on the file's whole text in
 * memory. Reading loads the text once and takes both values from it. Writing loads it again,
 * changes the two keys in that text and replaces the file once, so both values reach it together
 * or not at all.
 */
#include "device/ViewerConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/DiagnosticLog.h"
#include "platform/Profile.h"

namespace {

// Must stay equal to the default text in ValueOf. A stored -200 therefore looks like a missing key
// and gives the default too.
constexpr int kMissing = -200;

// The integer of a value as a 10-character buffer holds it.
int ValueOf(const std::string& text, const char* key)
{
    // Nine characters and a terminator fill the 10-character buffer: "1234567890" is read as
    // 123456789. The cut also keeps every number within the range of int for atoi.
    const std::string value = ProfileStringOfText(text, "config", key, "-200").substr(0, 9);
    return std::atoi(value.c_str());
}

}  // namespace

ViewerConfigValues ReadViewerConfig(const char* file, std::string* problem)
{
    std::string text, why;
    bool tooBig = false;
    const FileRead read = ReadProfileFile(file, &text, &tooBig, &why);
    if (read == FileRead::Missing) {
        // O_EXCL and O_NONBLOCK: whatever appeared at the name meanwhile is left alone.
        const int fd = ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0)
            ::close(fd);
    } else if (read == FileRead::Failed && problem) {
        *problem = why;
    }
    DiagnosticNote("InitConfig\n");
    ViewerConfigValues v;
    const int brightness = ValueOf(text, "brightness");
    DiagnosticNote("Brightness => %d\n", brightness);
    // Each key falls back by itself, so a file holding only the volume still gives its volume.
    v.brightness = brightness == kMissing ? kDefaultBrightness : brightness;
    const int volume = ValueOf(text, "volume");
    DiagnosticNote("Volume => %d\n", volume);
    v.volume = volume == kMissing ? kDefaultVolume : volume;
    return v;
}

bool WriteViewerConfig(int brightness, int volume, const char* file, std::string* problem)
{
    DiagnosticNote("SaveConfig\n");
    std::string text, why;
    bool tooBig = false;
    // Only Failed stops the save; a missing file goes on, with the two keys put into an empty
    // text.
    bool ok = ReadProfileFile(file, &text, &tooBig, &why) != FileRead::Failed;
    if (ok && tooBig) {
        why = std::string(file) + " is larger than a profile file may be; it was left as it is";
        ok = false;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", brightness);
    // Once ok is false, && skips the remaining edits and the replacement below.
    ok = ok && SetProfileStringInText(&text, "config", "brightness", number);
    DiagnosticNote("Brightness => %d\n", brightness);
    std::snprintf(number, sizeof number, "%d", volume);
    ok = ok && SetProfileStringInText(&text, "config", "volume", number);
    DiagnosticNote("Volume => %d\n", volume);
    if (ok && !ReplaceFileContents(file, text)) {
        why = std::string(file) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok && problem)
        *problem = why;
    return ok;
}
