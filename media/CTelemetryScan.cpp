#include "media/CTelemetryScan.h"

#include <cstring>

#include "media/CCardRecordingReader.h"
#include "media/CGSensorData.h"
#include "media/TextLineHandler.h"

namespace {

// Text lines are short; anything longer is passed over like a picture (and, being no line,
// the window's text handler drops it too).
constexpr int kLineBuffer = kMaxTelemetryLineBytes;

}  // namespace

TelemetryScanResult CTelemetryScan::Scan(const std::string& name, const std::atomic<bool>* cancel)
{
    TelemetryScanResult r;
    r.name = name;
    CCardRecordingReader reader;
    const RecordingFailure failure = reader.Open(name);
    if (failure != RecordingFailure::None) {
        r.error = RecordingFailureText(failure, FailureWording::Sentence);
        return r;
    }
    r.opened = true;
    r.fps = reader.HeaderFps() > 0 ? reader.HeaderFps() : 30;

    std::vector<uint8_t> line(kLineBuffer + 1);
    int64_t front = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            r.error = "cancelled";
            break;
        }
        const CardFrame f = reader.Read(line.data(), kLineBuffer);
        if (f.result == CARD_READ_NOTHING)
            continue;
        if (!f.IsFrame()) {
            if (const RecordingFailure stopped = RecordingFailureOfRead(f.result); stopped != RecordingFailure::None)
                r.error = RecordingFailureText(stopped, FailureWording::Sentence);
            else
                r.complete = true;
            break;
        }
        // A picture too large for the buffer still says which camera it came from.
        const bool picture = f.IsPicture() || (f.IsPassedOver() && f.channel != kCardNoChannel);
        if (picture) {
            if (f.channel == 0)
                ++front;
            continue;
        }
        if (f.IsPassedOver()) {
            // Neither a picture nor sound: a text chunk too long to be a line, or damaged.
            r.passedOver.push_back({front * 1000 / r.fps, f.size});
            continue;
        }
        if (f.kind != CardFrameKind::Text)
            continue;  // sound
        // A GPS line is text up to its first NUL; a G-sensor line keeps all its bytes (a sample
        // byte of 0x00 is a value: cut at it, the sample was lost).
        const size_t bytes = size_t(f.size);
        const size_t length = strnlen(reinterpret_cast<const char*>(line.data()), bytes);
        line[length] = '\0';
        const char* text = reinterpret_cast<const char*>(line.data());
        const int64_t ms = front * 1000 / r.fps;
        if (IsGpsTextLine(text, length)) {
            r.lines.push_back({ms, std::string(text, length)});
            r.gps.push_back({ms, CGPSData(text, 0)});
        } else if (IsGSensorTextLine(text, bytes)) {
            r.lines.push_back({ms, std::string(text, bytes)});
            const CGSensorData s(line[1], line[2], line[3], 0);
            r.gsensor.push_back({ms, s.m_nX, s.m_nY, s.m_nZ});
        } else {
            r.lines.push_back({ms, std::string(text, length)});
        }
    }
    return r;
}

CTelemetryScan::~CTelemetryScan()
{
    Cancel();
    m_workers.JoinAll();
}

void CTelemetryScan::Cancel()
{
    if (!m_current)
        return;
    {
        std::lock_guard<std::mutex> g(m_current->lock);
        m_current->cancel.store(true);
        m_current->done = nullptr;
    }
    m_current.reset();
}

size_t CTelemetryScan::RunningWorkers() { return m_workers.Running(); }

uint64_t CTelemetryScan::Start(const std::string& name, Done done)
{
    Cancel();
    const uint64_t generation = ++m_nGeneration;
    auto job = std::make_shared<Job>();
    job->done = std::move(done);
    m_current = job;
    m_workers.Start([name, generation, job] {
        auto result = std::make_shared<TelemetryScanResult>(Scan(name, &job->cancel));
        {
            std::lock_guard<std::mutex> g(job->lock);
            if (!job->cancel.load() && job->done)
                job->done(generation, std::move(result));
            job->done = nullptr;  // what it holds goes with the worker's last use
        }
    });
    return generation;
}
