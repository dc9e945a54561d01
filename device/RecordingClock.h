#pragma once
// The clock proposal of one recording (device/ClockOffset.h) from its telemetry: the name's time
// against the first usable GPS fix (media/GpsFix.h's rule) whose sentence carries a UTC time.
// Pure computation over a finished scan; any thread.
#include "device/ClockOffset.h"
#include "media/CTelemetryScan.h"

struct RecordingClockCheck {
    bool compared = false;  // the name holds a time and a fix with a time was found
    int64_t fixMs = 0;      // that fix's offset in the recording
    int64_t fixUtcMs = 0;   // and its UTC time
    ClockProposal proposal;
};

RecordingClockCheck CheckRecordingClock(const TelemetryScanResult& scan);
