#pragma once
// The one rule for whether a GPS record is a usable fix, shared by the speed label, the map
// marker, the map's enabling, the drawn track and the telemetry export: a sound sentence
// (media/RmcSentence.h: checksum, cut, field forms), status 'A' and a finite position within
// +-90 degrees of latitude and +-180 of longitude.
#include <string>

#include "media/CGPSData.h"

bool IsValidFix(const CGPSData& fix);

// The speed label's text for a speed in km/h: "%dKm/h" with the speed truncated, or "Km/h"
// (no speed) when it is not a finite value from 0 up to (not including) 2^31.
std::string SpeedLabelText(double kmh);
