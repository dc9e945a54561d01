#pragma once
// Calendar arithmetic without a time zone (proleptic Gregorian): the one home of day counts,
// month lengths and the clock texts built from them. Recording names carry the camera's local
// time ("YYYYMMDD_HHMMSS"), GPS sentences UTC; both are read and written with these functions,
// and what zone a value stands for is the caller's.
//
// Threads: plain value type and functions without state; any thread.
#include <cstdint>
#include <string>

bool IsLeapYear(int64_t year);
// Days in a month (1..12) of a year.
int DaysInMonth(int64_t year, int month);
// Days since 1970-01-01 of a date (H. Hinnant's algorithm); month 1..12, day 1..31.
int64_t DaysFromCivil(int64_t year, int month, int day);
// The date of a day count since 1970-01-01 (any sign).
void CivilFromDays(int64_t days, int* year, int* month, int* day);

// A length of time as "HH:MM:SS" (hours grow past 99 as needed); a negative length reads as 0.
std::string FormatHms(int64_t seconds);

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
