#pragma once
// Every test binary plays its sound to the null device: NullAudio.cpp, linked into each binary
// that opens sound, sets BLACKBOX_AUDIO=null before the first test (whatever the caller's
// environment says: what the tests expect of the output's pace is the null device's). A test
// that opens another device holds an AudioDeviceScope while it opens it; the null device is back
// when the scope ends, also when an assertion leaves the test early. Test thread only (the
// environment is process-wide).
#include <cstdlib>
#include <string>

class AudioDeviceScope {
public:
    explicit AudioDeviceScope(const std::string& device) { setenv("BLACKBOX_AUDIO", device.c_str(), 1); }
    ~AudioDeviceScope() { setenv("BLACKBOX_AUDIO", "null", 1); }
    AudioDeviceScope(const AudioDeviceScope&) = delete;
    AudioDeviceScope& operator=(const AudioDeviceScope&) = delete;
};
