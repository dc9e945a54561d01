#pragma once
// The camera's clock put right: an offset in minutes that is added to the time the camera wrote
// into a recording's name (its clock when the recording began) wherever the viewer shows that
// time. Recordings keep their names; only what is shown moves.
//
// A proposal compares the name's time with the recording's GPS time: the camera's clock at the
// first valid fix (the name's time plus the fix's offset in the recording) against that fix's
// UTC time in the local time zone (the C library's rules at that moment, so TZ decides). A
// difference that is a whole number of quarter hours (every time zone is one, and so is a
// forgotten daylight-saving hour), give or take kClockProposalSlackSeconds for the clock's
// drift and the fix's own lag, proposes the offset that cancels it.
//
// Civil times here are seconds since 1970-01-01 00:00:00 of a clock without a zone (what timegm
// gives for the fields), so that adding an offset never meets a daylight-saving rule.
//
// Threads: no state; any thread (the local zone is read with localtime_r/mktime).
#include <cstdint>
#include <ctime>
#include <string>

// Offsets beyond two days are refused: a clock that far off is not a zone or a season.
constexpr int kMaxClockOffsetMinutes = 48 * 60;
constexpr int kClockProposalSlackSeconds = 120;

// "+HH:MM" or "-HH:MM" (hours 0..48, minutes 0..59, at most kMaxClockOffsetMinutes in all);
// false for anything else.
bool ParseClockOffset(const std::string& text, int* minutes);
// "+09:00", "-00:30", "+00:00".
std::string FormatClockOffset(int minutes);

// The camera's time of a recording name "KIND_YYYYMMDD_HHMMSS..." (fields 1 and 2 between '_'),
// as civil seconds; false when the name holds no such date and time or it does not exist.
bool NameCivilTime(const std::string& name, int64_t* civilSeconds);

// Civil seconds as fields (tm_year from 1900, tm_mon from 0; no zone, tm_isdst -1).
std::tm CivilFields(int64_t civilSeconds);
// The list's form of a civil time: "YYYY.MM.DD HH:MM:SS".
std::string ListDateText(int64_t civilSeconds);
// A civil time taken as the local time it shows, in XML Schema's dateTime form with the local
// zone's offset at that moment: "2014-03-01T12:00:00+09:00" (a time a daylight-saving change
// skips is taken as the C library's mktime takes it).
std::string LocalDateTimeWithZone(int64_t civilSeconds);

// The local time zone's offset from UTC in seconds at a UTC instant.
int LocalZoneOffsetSeconds(int64_t utcSeconds);

struct ClockProposal {
    bool proposed = false;     // the clock is off by whole quarter hours (not by none)
    int offsetMinutes = 0;     // when proposed: what to add to the name's time
    int zoneMinutes = 0;       // the local zone's offset from UTC at the fix
    int64_t differenceSeconds = 0;  // the camera's clock minus the local time at the fix
};

// nameCivil: the name's time; fixOffsetMs: the fix's offset in the recording; fixUtcMs: its UTC
// time (milliseconds since 1970-01-01T00:00:00Z).
ClockProposal ProposeClockOffset(int64_t nameCivil, int64_t fixOffsetMs, int64_t fixUtcMs);
