#pragma once
// The records of a recording's telemetry in file order, as the telemetry export writes them:
// every GPS fix and every G-sensor sample of a telemetry scan, each GPS fix with its sentence's
// own UTC time and whether it is valid by the viewer's one rule (media/GpsFix.h, the rule of the
// speed label, the map and the drawn track), and the problems found in them (a damaged sentence,
// a fix that claims to be valid but is not, a time that does not exist or that GPX cannot hold,
// a clock that goes back, a text chunk the scan had to pass over).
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
    RmcSentence sentence;  // sentence.fault: a damaged line, never a fix
    bool usable = false;   // IsValidFix: the window would show it
    // Kind::GSensor: raw sensor steps
    int x = 0, y = 0, z = 0;
};

struct TelemetryProblem {
    enum class Effect {
        Damaged,         // a damaged sentence: not in the GPX, its CSV row marked not valid and
                         // without values
        LeftOutOfTrack,  // a fix whose status says valid is no usable position: not in the GPX
        WithoutTime,     // a usable fix without a usable time: in both files without one
        TimeNotInGpx,    // a usable fix at a leap second: in the GPX without its time (XML
                         // Schema's dateTime has no second 60), in the CSV with it
        NewSegment,      // the clock goes back: written as it is, a new track segment starts
        PassedOver,      // a text chunk the scan could not read as a line: lost to both files
    };
    int64_t ms = 0;
    std::string what;  // e.g. "its status says valid but its latitude 91.500000 lies outside -90..90"
    Effect effect = Effect::LeftOutOfTrack;
};

struct TelemetryRecords {
    std::vector<TelemetryRecord> records;  // file order
    int otherLines = 0;                    // text lines that are neither a fix nor a sample
    size_t fixes = 0, usableFixes = 0, damagedFixes = 0, samples = 0;
};

TelemetryRecords CollectTelemetryRecords(const TelemetryScanResult& scan);

// Why a GPS record is no usable position: its sentence's damage, or why a fix whose status says
// valid lies nowhere ("" when it is usable, or when its sound sentence's status is not 'A': such
// a record is simply no position).
std::string UnusableFixReason(const TelemetryRecord& record);

// The text chunks the scan passed over, as problems in file order.
std::vector<TelemetryProblem> PassedOverProblems(const TelemetryScanResult& scan);

// `v` in fixed notation with `decimals` decimals and a '.' whatever the locale, 0 without a sign;
// "" when it is not finite.
std::string FixedNumber(double v, int decimals);

// A fix more than this long after the previous usable one starts a new track segment.
constexpr int64_t kTrackSegmentGapMs = 5000;
