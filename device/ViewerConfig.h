#pragma once
// The viewer's own settings between runs: picture brightness and sound volume, as the positions
// of the main window's two small sliders, in the profile file config.cfg of the working folder
// (section "config"). Diagnostic lines go to standard output.
//
// Threads: no state; the window thread calls these.

constexpr const char* kViewerConfigFile = "./config.cfg";
constexpr int kDefaultBrightness = 0;
constexpr int kDefaultVolume = 50;

struct ViewerConfigValues {
    int brightness = kDefaultBrightness;  // not yet clamped to the slider's range
    int volume = kDefaultVolume;
};

// Makes sure the file exists (creates it empty; a failure is no error), then reads both values
// with the default text "-200" into 10-character buffers: -200 stands for a missing key and
// gives the default, any other text its integer value (0 when it is not a number).
ViewerConfigValues ReadViewerConfig(const char* file = kViewerConfigFile);

// Writes both values ("%d"); false when the file could not be written (the caller says nothing:
// the viewer works on without its settings).
bool WriteViewerConfig(int brightness, int volume, const char* file = kViewerConfigFile);
