#pragma once
// The viewer's own settings between runs: picture brightness and sound volume, as the positions
// of the main window's two small sliders, in the profile file config.cfg of the working folder
// (section "config"). Diagnostic lines go to standard output.
//
// The file is read and written as the profile functions do (platform/Profile.h): never opened
// in a way that blocks, and only when it is a regular file; anything else at its name (a FIFO,
// a device, a folder) gives the defaults, a problem naming it, and is never written over.
//
// Threads: no state; any thread (the window reads and writes the file off its own thread).
#include <string>

constexpr const char* kViewerConfigFile = "./config.cfg";
constexpr int kDefaultBrightness = 0;
constexpr int kDefaultVolume = 50;

struct ViewerConfigValues {
    int brightness = kDefaultBrightness;  // not yet clamped to the slider's range
    int volume = kDefaultVolume;
};

// Makes sure the file exists (creates it empty; a failure is no error), then reads both values
// as 10-character texts with the default text "-200": -200 stands for a missing key and gives
// the default, any other text its integer value (0 when it is not a number). *problem (may be
// null) gets "PATH: why" when the file is there but cannot be read (the defaults are given).
ViewerConfigValues ReadViewerConfig(const char* file = kViewerConfigFile, std::string* problem = nullptr);

// Writes both values ("%d") with one replacement of the file; false (and *problem, may be null)
// when the file could not be read or written: the viewer works on without its settings.
bool WriteViewerConfig(int brightness, int volume, const char* file = kViewerConfigFile,
                       std::string* problem = nullptr);
