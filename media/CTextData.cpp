/*
 * Appends to, counts and copies two telemetry arrays, with m_mutex held for each method's whole
 * body; between two calls the contents may change.
 */
#include "media/CTextData.h"

void CTextData::AppendGPS(const CGPSData& fix)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_arrGPS.push_back(fix);
}

void CTextData::AppendGSensor(const CGSensorData& sample)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_arrGSensor.push_back(sample);
}

bool CTextData::AppendGSensorIfFewer(const CGSensorData& sample, long long limit)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // The signed cast keeps a negative limit from turning into a huge unsigned one; a limit of 0
    // or less appends nothing.
    if (static_cast<long long>(m_arrGSensor.size()) >= limit)
        return false;
    m_arrGSensor.push_back(sample);
    return true;
}

void CTextData::Clear()
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Swapping with a temporary frees the memory, which clear() would keep.
    std::vector<CGSensorData>().swap(m_arrGSensor);
    std::vector<CGPSData>().swap(m_arrGPS);
}

size_t CTextData::GSensorCount() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_arrGSensor.size();
}

size_t CTextData::GPSCount() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_arrGPS.size();
}

std::vector<CGSensorData> CTextData::GSensorCopy() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_arrGSensor;
}

bool CTextData::LastGPS(CGPSData* out) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Without a fix, out stays untouched; a null out only asks whether one exists.
    if (m_arrGPS.empty())
        return false;
    if (out)
        *out = m_arrGPS.back();
    return true;
}
