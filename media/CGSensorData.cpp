/*
 * Turns raw bytes into signed steps: 128 gives 0, 255 gives -127.
 */
#include "media/CGSensorData.h"

CGSensorData::CGSensorData(unsigned char x, unsigned char y, unsigned char z, int reserved)
    : m_nX(128 - x), m_nY(128 - y), m_nZ(128 - z), m_nReserved(reserved)
{
}
