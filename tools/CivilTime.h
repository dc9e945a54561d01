// A calendar date and time without a time zone (proleptic Gregorian), for the clock texts of
// generated recordings: local stamps, UTC for GPS sentences. Threads: plain value type.
#pragma once

#include <cstdint>
#include <string>

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    // Parses "YYYYMMDD_HHMMSS"; false when the text is not of that form or out of range.
    static bool FromStamp(const std::string& stamp, CivilTime* out);
    static CivilTime FromSeconds(int64_t secondsSinceEpoch);
    int64_t ToSeconds() const;  // seconds since 1970-01-01 00:00:00 of the same clock
    CivilTime Plus(int64_t seconds) const { return FromSeconds(ToSeconds() + seconds); }

    std::string Stamp() const;         // "YYYYMMDD_HHMMSS"
    std::string Display() const;       // "YYYY/MM/DD HH:MM:SS"
};
