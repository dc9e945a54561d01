/*
 * Sorts a telemetry packet by its first bytes and appends it to the recording's data as a GPS
 * record or a G-sensor sample.
 */
#include "media/TextLineHandler.h"

#include <cstring>

namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

bool IsGpsTextLine(const char* line, size_t length)
{
    // The length test comes first because the comparison reads up to byte 6.
    return length >= 7 && line[0] == 'G' && IsCapital(line[2]) && IsCapital(line[3]) &&
           std::memcmp(line + 4, "RMC", 3) == 0;
}

bool IsGSensorTextLine(const char* line, size_t length) { return length >= 4 && line[0] == 'M'; }

void HandleTextLine(CTextData& data, const char* text, int length, int timeMs)
{
    if (!text || length <= 0 || length > kMaxTelemetryLineBytes)
        return;
    // The line as a string: up to the first NUL or the packet's end, as the parser's working
    // copy would keep it.
    char line[CGPSData::kLineBufferSize];
    // Stops one byte short of the buffer's size to leave room for the NUL.
    const size_t n = strnlen(text, length < CGPSData::kLineBufferSize - 1 ? static_cast<size_t>(length)
                                                                           : CGPSData::kLineBufferSize - 1);
    std::memcpy(line, text, n);
    line[n] = '\0';

    if (IsGpsTextLine(line, n)) {
        data.AppendGPS(CGPSData(line, 0));
        return;
    }
    // Tests the packet, not the copy, which a sample byte of 0x00 would have cut short.
    if (IsGSensorTextLine(text, static_cast<size_t>(length))) {
        const auto* b = reinterpret_cast<const unsigned char*>(text);
        // Whole seconds, rounded down: 2999 ms gives 2.
        data.AppendGSensorIfFewer(CGSensorData(b[1], b[2], b[3], 0), timeMs / 1000);
    }
}
