#pragma once
// What CGPSData does not keep of an RMC sentence: whether the sentence is sound, whether its
// position fields are there at all, and its own UTC time and date (hhmmss[.sss] and ddmmyy)
// checked for existence. CGPSData's clock fields are shifted to local time and read leniently (a
// missing field reads as 0); the telemetry export needs the sentence's time exactly, or to know
// that it has none.
//
// A sound sentence (RmcSentenceFault gives no reason) is one a receiver wrote whole: its checksum
// matches where it carries "*hh", it runs at least to its date field, its status is A or V, each
// field it fills has its field's form (time hhmmss[.s...], latitude ddmm[.m...] with hemisphere N
// or S, longitude dddmm[.m...] with E or W, minutes below 60, speed and course plain decimal
// numbers, date ddmmyy), and a status A fills both position fields. Anything else is a damaged
// line (a cut, a garbled byte, a shifted field): never a fix, whatever its status says. The line
// is seen as CGPSData::Parse sees it: up to its first NUL, at most its first 1023 characters.
// Pure parsing; any thread.
#include <cstddef>
#include <cstdint>
#include <string>

// The working copy a reader of a telemetry line parses, its terminating NUL included: at most
// its first 1023 characters are seen (CGPSData::Parse and the sentence check alike).
constexpr int kGpsLineBufferSize = 1024;

struct RmcSentence {
    std::string fault;          // why the sentence is damaged; "" when it is sound
    bool reachesDate = false;   // the sentence runs to its date field (10 comma-separated fields)
    bool hasPosition = false;   // latitude, longitude and both hemisphere letters are not empty
    bool hasSpeed = false;      // the speed field is not empty
    bool hasTime = false;       // time and date are well-formed and name a moment that exists
    bool leapSecond = false;    // when hasTime: the time is 23:59:60, a leap second
    std::string timeProblem;    // when !hasTime: why, e.g. "its date 310214 does not exist"
    // When hasTime: milliseconds since 1970-01-01T00:00:00Z. A leap second has no instant of
    // its own on this scale: it reads as the day's last millisecond, so that it sorts after
    // 23:59:59 and before the next day (FormatSentenceTime writes it as 23:59:60).
    int64_t utcMs = 0;
    int fractionMs = 0;         // when hasTime: the milliseconds of the time field
};

// Reads the sentence of one telemetry line ("G$GPRMC,hhmmss.ss,A,ddmm.mmmm,N,...,ddmmyy,...",
// any two-letter talker; `line` need not be NUL-terminated). Two-digit years are 1970..2069, as
// CGPSData reads them.
RmcSentence ReadRmcSentence(const char* line, size_t length);

// The soundness check alone (what CGPSData::Parse records): true when the sentence is sound;
// otherwise false, and *why (when not null) says what is wrong, e.g. "its checksum is 05 but its
// text gives 3A".
bool IsSoundRmcSentence(const char* line, size_t length, std::string* why);

// "YYYY-MM-DDThh:mm:ssZ", with ".mmm" before the Z when the milliseconds are not 0 (the form of
// XML Schema's dateTime that GPX uses).
std::string FormatUtcTime(int64_t utcMs);

// The sentence's own time (when hasTime) in the same form, a leap second as "...T23:59:60Z"
// (ISO 8601 allows it; XML Schema's dateTime does not).
std::string FormatSentenceTime(const RmcSentence& sentence);
