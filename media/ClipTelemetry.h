#pragma once
// What a clip shows of the telemetry at a moment of its recording: the camera's clock (the
// recording's start from its name, plus the offset), and the speed and position of the newest
// GPS line at or before that moment when it is a usable fix by the one rule (media/GpsFix.h).
// The MP4 clip's subtitle cues and its drawn-in overlay are made from it, so both say the same.
// Pure computation; any thread.
#include <cstdint>
#include <string>

#include "media/CTelemetryScan.h"

struct ClipTelemetryText {
    std::string clock;     // "2014/03/01 12:00:05"; "" when the name holds no start time
    std::string speed;     // "52 km/h"; "" without a usable fix
    std::string position;  // "37.56650N 126.97800E"; "" without a usable fix
    // The parts that are there, two spaces apart; "no GPS fix" in place of speed and position.
    std::string Line() const;
};

// The start of a recording as its name gives it ("..._YYYYMMDD_HHMMSS_..."), as seconds of the
// camera's clock counted from 1970 without a time zone (for adding offsets and printing). False
// when the name holds no such date and time.
bool RecordingClockStart(const std::string& name, int64_t* clockSeconds);

// "YYYY/MM/DD HH:MM:SS" of clock seconds.
std::string ClockText(int64_t clockSeconds);

// The telemetry at `ms` of the recording. `clockStart` as RecordingClockStart gives it (or
// negative: no clock shown).
ClipTelemetryText TelemetryAt(const TelemetryScanResult& scan, int64_t clockStart, int64_t ms);
