#pragma once
// What CGPSData does not keep of an RMC sentence: whether its position fields are there at all,
// and its own UTC time and date (hhmmss[.sss] and ddmmyy) checked for existence. CGPSData's
// clock fields are shifted to local time and read leniently (a missing field reads as 0); the
// telemetry export needs the sentence's time exactly, or to know that it has none.
// Pure parsing; any thread.
#include <cstddef>
#include <cstdint>
#include <string>

struct RmcSentence {
    bool reachesDate = false;   // the sentence runs to its date field (10 comma-separated fields)
    bool hasPosition = false;   // latitude, longitude and both hemisphere letters are not empty
    bool hasSpeed = false;      // the speed field is not empty
    bool hasTime = false;       // time and date are well-formed and name a moment that exists
    std::string timeProblem;    // when !hasTime: why, e.g. "its date 310214 does not exist"
    int64_t utcMs = 0;          // when hasTime: milliseconds since 1970-01-01T00:00:00Z
};

// Reads the sentence of one telemetry line ("G$GPRMC,hhmmss.ss,A,ddmm.mmmm,N,...,ddmmyy,...";
// `line` need not be NUL-terminated). Two-digit years are 1970..2069, as CGPSData reads them.
RmcSentence ReadRmcSentence(const char* line, size_t length);

// "YYYY-MM-DDThh:mm:ssZ", with ".mmm" before the Z when the milliseconds are not 0 (the form of
// XML Schema's dateTime that GPX uses).
std::string FormatUtcTime(int64_t utcMs);
