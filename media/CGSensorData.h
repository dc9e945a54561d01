#pragma once
// One accelerometer sample of a recording's text stream, in raw sensor steps (-127..+128).
#include <cstdint>

class CGSensorData {
public:
    CGSensorData() = default;
    // From the three raw bytes of an 'M' line: each byte b becomes 128 - b.
    CGSensorData(unsigned char x, unsigned char y, unsigned char z, int reserved);
    virtual ~CGSensorData() = default;
    CGSensorData(const CGSensorData&) = default;
    CGSensorData& operator=(const CGSensorData&) = default;

    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nZ = 0;
    int32_t m_nReserved = 0;
};
