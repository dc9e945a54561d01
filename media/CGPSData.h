#pragma once
// One GPS fix, parsed from a telemetry line that carries an NMEA RMC sentence of any two-letter
// talker ("G$GPRMC,hhmmss,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,ddmmyy,...", "G$GNRMC,...").
// Numbers are read with the C locale whatever the process locale is. The fields are read as
// leniently as ever (a damaged field reads as far as it is a number); m_bSoundSentence says
// whether the sentence as a whole can be believed (media/RmcSentence.h), and media/GpsFix.h's
// IsValidFix, the one rule for a usable fix, asks it.
#include <cstdint>

#include "media/RmcSentence.h"

class CGPSData {
public:
    CGPSData() = default;
    // Starts from the all-zero record and parses `line` (a NUL-terminated string).
    CGPSData(const char* line, int reserved);
    virtual ~CGPSData() = default;
    CGPSData(const CGPSData&) = default;
    CGPSData& operator=(const CGPSData&) = default;

    // Fills the fields from the line (at most its first 1023 characters are seen). False when
    // the line ends before the date field; the fields not reached stay 0 and m_tTime stays 0.
    bool Parse(const char* line, int reserved);

    // Position in signed decimal degrees.
    double GetLatitudeDegrees() const;
    double GetLongitudeDegrees() const;
    double GetSpeed() const { return m_dSpeed; }

    // Working copy size for Parse.
    static constexpr int kLineBufferSize = kGpsLineBufferSize;

    int32_t m_bValid = 0;      // status field begins with 'A'
    int32_t m_nYear = 0;       // two digits
    int32_t m_nMonth = 0;
    int32_t m_nDay = 0;
    int32_t m_nHour = 0;       // UTC hour + 9, not wrapped (9..32)
    int32_t m_nMinute = 0;
    int32_t m_nSecond = 0;
    double m_dLatitude = 0;    // ddmm.mmmm, negative south
    double m_dLongitude = 0;   // dddmm.mmmm, negative west
    double m_dSpeed = 0;       // km/h
    double m_dCourse = 0;      // degrees
    int64_t m_tTime = 0;       // local time of the fix, seconds since 1970
    int32_t m_nReserved = 0;
    int32_t m_bSoundSentence = 0;  // IsSoundRmcSentence: checksum, cut and field forms all right
};
