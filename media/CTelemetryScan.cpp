#include "media/CTelemetryScan.h"

#include <cstring>

#include "media/CGSensorData.h"
#include "media/TextLineHandler.h"
#include "platform/CardLib.h"

namespace {

// Text lines are short; anything longer is passed over like a picture (and, being no line,
// the window's text handler drops it too).
constexpr int kLineBuffer = kMaxTelemetryLineBytes;

std::string OpenFailureText(int open)
{
    switch (open) {
    case CARD_OPEN_NOT_FOUND: return "it is not on the card";
    case CARD_OPEN_EMPTY: return "it is empty (zero length)";
    case CARD_OPEN_NOT_RECORDING: return "it is not a RIFF AVI file with a data list";
    case CARD_OPEN_NO_FRONT_FRAME: return "it holds no front picture that can be read";
    default: return "it cannot be opened or read";
    }
}

}  // namespace

TelemetryScanResult CTelemetryScan::Scan(const std::string& name, const std::atomic<bool>* cancel)
{
    TelemetryScanResult r;
    r.name = name;
    HCARDLIB h = CardLib_Create();
    uint8_t header[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char buffer[256] = {}, info[kCardInfoSize] = {}, scratch[kCardNameSize] = {};
    CardLib_OpenByName(h, name.c_str(), header, &count0, &count1, buffer, info, scratch);
    const int open = CardLib_GetOpenResult(h);
    if (open != CARD_OPEN_OK) {
        r.error = OpenFailureText(open);
        CardLib_Destroy(h);
        return r;
    }
    r.opened = true;
    info[kCardInfoSize - 1] = '\0';
    r.fps = header[3] > 0 ? header[3] : 30;

    std::vector<uint8_t> line(kLineBuffer + 1);
    int64_t front = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            r.error = "cancelled";
            break;
        }
        uint8_t channel = 255, kind = 255, flag = 255;
        int size = kLineBuffer, scratchInt = 0;
        const signed char got = CardLib_ReadFrame(h, &channel, &kind, &flag, &size, line.data(), &scratchInt);
        if (got == CARD_READ_NOTHING)
            continue;
        if (got != CARD_READ_FRAME) {
            if (got == CARD_READ_FAILED || got == CARD_READ_CHANGED)
                r.error = got == CARD_READ_FAILED ? "read error" : "the file changed while it was read";
            else
                r.complete = true;
            break;
        }
        // A picture too large for the buffer still says which camera it came from.
        const bool picture = kind == 0 || kind == 2 || (kind == 255 && channel != 255);
        if (picture) {
            if (channel == 0)
                ++front;
            continue;
        }
        if (kind == 255) {
            // Neither a picture nor sound: a text chunk too long to be a line, or damaged.
            r.passedOver.push_back({front * 1000 / r.fps, size});
            continue;
        }
        if (kind != 3)
            continue;  // sound
        // A GPS line is text up to its first NUL; a G-sensor line keeps all its bytes (a sample
        // byte of 0x00 is a value: cut at it, the sample was lost).
        const size_t bytes = size_t(size);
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
    CardLib_Destroy(h);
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
