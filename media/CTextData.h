#pragma once
// The telemetry of the open recording: G-sensor samples and GPS fixes in arrival order.
//
// Threads: the playback thread appends (through HandleTextLine); the UI thread reads and
// empties. m_mutex guards m_arrGSensor and m_arrGPS: they are touched only under it, which the
// methods below do; code outside this class uses the methods, never the members directly.
#include <cstddef>
#include <mutex>
#include <vector>

#include "media/CGPSData.h"
#include "media/CGSensorData.h"

class CTextData {
public:
    CTextData() = default;
    virtual ~CTextData() = default;
    CTextData(const CTextData&) = delete;
    CTextData& operator=(const CTextData&) = delete;

    void AppendGPS(const CGPSData& fix);
    void AppendGSensor(const CGSensorData& sample);
    // Appends only while the array holds fewer than `limit` samples; true when appended.
    // Check and append are one step, so an emptying in between cannot be overtaken.
    bool AppendGSensorIfFewer(const CGSensorData& sample, long long limit);
    // Empties both arrays and releases their storage (a recording is being opened).
    void Clear();

    size_t GSensorCount() const;
    size_t GPSCount() const;
    std::vector<CGSensorData> GSensorCopy() const;
    // The newest GPS record; false when there is none.
    bool LastGPS(CGPSData* out) const;

    // Guarded by m_mutex.
    std::vector<CGSensorData> m_arrGSensor;
    std::vector<CGPSData> m_arrGPS;

private:
    mutable std::mutex m_mutex;
};
