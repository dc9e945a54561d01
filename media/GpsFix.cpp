#include "media/GpsFix.h"

#include <cmath>
#include <cstdio>

bool IsValidFix(const CGPSData& fix)
{
    if (!fix.m_bValid || !fix.m_bSoundSentence)
        return false;
    const double lat = fix.GetLatitudeDegrees();
    const double lon = fix.GetLongitudeDegrees();
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

std::string SpeedLabelText(double kmh)
{
    // The conversion to int is defined only inside int's range; a ground speed is never negative.
    if (!std::isfinite(kmh) || kmh < 0.0 || kmh >= 2147483648.0)
        return "Km/h";
    char text[32];
    std::snprintf(text, sizeof text, "%dKm/h", static_cast<int>(kmh));
    return text;
}
