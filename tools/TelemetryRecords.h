#pragma once
// The records of a recording's telemetry in file order, as the telemetry export writes them:
// every GPS fix and every G-sensor sample of a telemetry scan, each GPS fix with its sentence's
// own UTC time and whether it is valid by the viewer's one rule (media/GpsFix.h, the rule of the
// speed label, the map and the drawn track), and the problems found in them (a fix that claims
// to be valid but is not, one without position fields, a time that does not exist, a clock that
// goes back).
// Pure computation; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "media/CGPSData.h"
#include "media/CTelemetryScan.h"
#include "media/RmcSentence.h"

struct TelemetryRecord {
    enum class Kind { Gps, GSensor };
    Kind kind = Kind::GSensor;
    int64_t ms = 0;      // offset in the recording
    // Kind::Gps
    CGPSData fix;
    RmcSentence sentence;
    bool usable = false;  // IsValidFix: the window would show it
    // Kind::GSensor: raw sensor steps
    int x = 0, y = 0, z = 0;
};

struct TelemetryProblem {
    enum class Effect {
        LeftOutOfTrack,  // a fix whose status says valid is no usable position: not in the GPX
        WithoutTime,     // a usable fix without a usable time: in both files without one
        NoPosition,      // a usable fix whose sentence has no position fields: at 0, 0 as the
                         // window reads it, in both files
        NewSegment,      // the clock goes back: written as it is, a new track segment starts
    };
    int64_t ms = 0;
    std::string what;  // e.g. "its status says valid but its latitude is not a number"
    Effect effect = Effect::LeftOutOfTrack;
};

struct TelemetryRecords {
    std::vector<TelemetryRecord> records;  // file order
    int otherLines = 0;                    // text lines that are neither a fix nor a sample
    size_t fixes = 0, usableFixes = 0, samples = 0;
};

TelemetryRecords CollectTelemetryRecords(const TelemetryScanResult& scan);

// Why a fix whose status says valid is no usable position ("" when it is one, or when its status
// is not 'A': such a fix is simply no position).
std::string UnusableFixReason(const TelemetryRecord& record);

// `v` in fixed notation with `decimals` decimals and a '.' whatever the locale, 0 without a sign;
// "" when it is not finite.
std::string FixedNumber(double v, int decimals);

// A fix more than this long after the previous usable one starts a new track segment.
constexpr int64_t kTrackSegmentGapMs = 5000;
