// Arbitrary bytes as telemetry text packets and as GPS sentences.
#include <cstdint>
#include <cstring>
#include <string>

#include "media/CGPSData.h"
#include "media/CTextData.h"
#include "media/TextLineHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTextData d;
    const char* text = reinterpret_cast<const char*>(data);
    const int n = size > 1 << 20 ? 1 << 20 : static_cast<int>(size);
    int timeMs = 0;
    if (size >= 2)
        timeMs = (data[size - 1] << 8 | data[size - 2]) * 16 - 100000;
    HandleTextLine(d, text, n, timeMs);
    // The same bytes behind a GPS sentence's start.
    std::string gps = "G$GPRMC," + std::string(text, size);
    HandleTextLine(d, gps.data(), static_cast<int>(gps.size()), timeMs);
    CGPSData g(gps.c_str(), 0);
    volatile double sink = g.GetLatitudeDegrees() + g.GetLongitudeDegrees() + g.GetSpeed();
    (void)sink;
    CGPSData last;
    d.LastGPS(&last);
    d.GSensorCopy();
    d.Clear();
    return 0;
}
