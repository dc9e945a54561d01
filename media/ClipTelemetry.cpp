/*
 * Works out the clock, speed and position texts for one moment of a recording. RecordingClockStart
 * reads the start from the name, TelemetryAt adds the offset to it and looks up the GPS line in
 * force, and Line joins the parts. Clock seconds are made with timegm and taken apart with
 * gmtime_r, so the machine's own time zone does not enter.
 */
#include "media/ClipTelemetry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "media/GpsFix.h"
#include "media/TelemetryRecords.h"

namespace {

// The first "YYYYMMDD_HHMMSS" in the name, as calendar fields; false when there is none or its
// fields are out of range.
bool FindStamp(const std::string& name, std::tm* out)
{
    const auto digits = [&](size_t at, size_t n) {
        for (size_t k = at; k < at + n; ++k)
            if (!std::isdigit(static_cast<unsigned char>(name[k])))
                return false;
        return true;
    };
    // Tries each position in turn, so digits before the stamp do no harm: in "120140301_120005"
    // position 0 fails at the '_' test and position 1 matches. A stamp with a field out of range
    // is passed over and the search goes on.
    for (size_t i = 0; i + 15 <= name.size(); ++i) {
        if (!digits(i, 8) || name[i + 8] != '_' || !digits(i + 9, 6))
            continue;
        const auto num = [&](size_t at, size_t n) { return std::stoi(name.substr(at, n)); };
        std::tm t {};
        t.tm_year = num(i, 4) - 1900;
        t.tm_mon = num(i + 4, 2) - 1;
        t.tm_mday = num(i + 6, 2);
        t.tm_hour = num(i + 9, 2);
        t.tm_min = num(i + 11, 2);
        t.tm_sec = num(i + 13, 2);
        if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
            t.tm_sec > 59)
            continue;
        *out = t;
        return true;
    }
    return false;
}

}  // namespace

std::string ClipTelemetryText::Line() const
{
    std::string line = clock;
    const auto add = [&](const std::string& part) {
        if (part.empty())
            return;
        if (!line.empty())
            line += "  ";
        line += part;
    };
    if (speed.empty() && position.empty()) {
        add("no GPS fix");
    } else {
        add(speed);
        add(position);
    }
    return line;
}

bool RecordingClockStart(const std::string& name, int64_t* clockSeconds)
{
    std::tm t {};
    if (!FindStamp(name, &t))
        return false;
    *clockSeconds = static_cast<int64_t>(timegm(&t));
    return true;
}

std::string ClockText(int64_t clockSeconds)
{
    const std::time_t t = static_cast<std::time_t>(clockSeconds);
    std::tm c {};
    gmtime_r(&t, &c);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", c.tm_year + 1900, c.tm_mon + 1, c.tm_mday,
                  c.tm_hour, c.tm_min, c.tm_sec);
    return text;
}

ClipTelemetryText TelemetryAt(const TelemetryScanResult& scan, int64_t clockStart, int64_t ms)
{
    ClipTelemetryText out;
    // Whole seconds are rounded down on both sides of zero: 1999 ms adds 1, and -1 ms adds -(1000
    // / 1000) = -1.
    if (clockStart >= 0)
        out.clock = ClockText(clockStart + (ms >= 0 ? ms / 1000 : -((999 - ms) / 1000)));
    // The newest GPS line at or before ms (file order is time order).
    const auto after = std::upper_bound(scan.gps.begin(), scan.gps.end(), ms,
                                        [](int64_t t, const TelemetryGpsFix& f) { return t < f.ms; });
    // No line is that early, or there is none at all; std::prev below needs this return.
    if (after == scan.gps.begin())
        return out;
    const CGPSData& fix = std::prev(after)->fix;
    // An unusable newest line ends it here: an older valid fix is not shown in its place.
    if (!IsValidFix(fix))
        return out;
    const double speed = fix.GetSpeed();
    if (std::isfinite(speed) && speed >= 0 && speed < 2147483648.0)
        out.speed = std::to_string(static_cast<long long>(speed)) + " km/h";
    // The sign moves into the letter: a latitude of -33.8568 reads "33.85680S".
    const double lat = fix.GetLatitudeDegrees(), lon = fix.GetLongitudeDegrees();
    out.position = FixedNumber(std::fabs(lat), 5) + (lat < 0 ? "S " : "N ") + FixedNumber(std::fabs(lon), 5) +
                   (lon < 0 ? "W" : "E");
    return out;
}
