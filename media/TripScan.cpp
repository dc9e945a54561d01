#include "media/TripScan.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "media/CMorvParser.h"
#include "media/RecordingName.h"
#include "platform/CCardRecordingFile.h"

namespace {

int64_t LengthMs(int frames, double rate) { return rate > 0 ? static_cast<int64_t>(frames * 1000.0 / rate + 0.5) : 0; }

const char* HeaderProblem(CCardRecordingFile::HeaderState s)
{
    switch (s) {
    case CCardRecordingFile::HEADER_UNFINISHED: return "the camera did not finish it (its header and index are not final)";
    case CCardRecordingFile::HEADER_CUT_SHORT: return "it is cut short (the file holds fewer bytes than its header names)";
    case CCardRecordingFile::HEADER_NO_LENGTH: return "its header gives no length";
    case CCardRecordingFile::HEADER_COMPLETE: break;
    }
    return "";
}

}  // namespace

TripRecording ReadTripRecording(HCARDLIB h, const std::string& name)
{
    TripRecording r = TripRecording::FromName(name);
    if (r.kind != CARD_KIND_REGULAR || !r.hasStart)
        return r;
    std::string why;
    if (!RecordingNameIsPassable(name, &why)) {
        r.failure = why;
        return r;
    }
    CCardRecordingFile header;
    const std::string path = CardLib_RecordingPath(h, name.c_str());
    const bool opened = !path.empty() && header.OpenHeader(path);
    if (opened) {
        r.channels = std::clamp(header.HeaderVideoStreams(), 1, 2);
        if (header.GetHeaderState() == CCardRecordingFile::HEADER_COMPLETE) {
            r.lengthMs = LengthMs(header.HeaderFrames(0), header.HeaderRate(0));
            r.lengthKnown = true;
            return r;
        }
    }
    // The card reader's own open: it walks a file without a final index and names why it cannot
    // read one.
    uint8_t head[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char buffer[256] = {}, info[kCardInfoSize] = {}, scratch[kCardNameSize] = {};
    CardLib_OpenByName(h, name.c_str(), head, &count0, &count1, buffer, info, scratch);
    const int result = CardLib_GetOpenResult(h);
    if (result != CARD_OPEN_OK) {
        r.failure = CMorvParser::ReadFailureText(CMorvParser::OpenFailureOf(result));
        return r;
    }
    r.failure = HeaderProblem(header.GetHeaderState());
    const double rate = opened && header.HeaderRate(0) > 0 ? header.HeaderRate(0) : double(head[3]);
    if (!opened)
        r.channels = count1 > 0 ? 2 : 1;
    if (count0 > 0 && rate > 0) {
        r.lengthMs = LengthMs(count0, rate);
        r.lengthKnown = true;
    }
    return r;
}

std::vector<TripRecording> ReadTripRecordings(const std::vector<std::string>& names, unsigned workers)
{
    std::vector<TripRecording> out(names.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        HCARDLIB h = CardLib_Create();
        for (size_t i = next++; i < names.size(); i = next++)
            out[i] = ReadTripRecording(h, names[i]);
        CardLib_Destroy(h);
    };
    workers = std::clamp<unsigned>(workers, 1, 64);
    workers = static_cast<unsigned>(std::min<size_t>(workers, std::max<size_t>(names.size() / 64, 1)));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return out;
}

std::vector<Trip> ScanTrips(const std::vector<std::string>& names, unsigned workers)
{
    return ComputeTrips(ReadTripRecordings(names, workers));
}
