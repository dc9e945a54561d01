#include "device/ConvertRecording.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/AviWriterApi.h"
#include "platform/CCardFolder.h"
#include "platform/CardLib.h"

namespace {

std::mutex g_convertLock;                // guards g_packet and the writer sequence of one conversion
std::vector<unsigned char> g_packet;     // the process-wide 1 MiB packet buffer

}  // namespace

bool IsCardRecordingFile(const std::string& name, const std::string& path)
{
    struct stat d {}, s {};
    if (::stat(path.c_str(), &d) != 0)
        return false;
    std::string bare = name;
    const size_t cut = bare.find_first_of(", ");
    if (cut != std::string::npos)
        bare.resize(cut);
    if (!bare.empty() && bare[0] == '/')
        bare.erase(0, 1);
    const std::string source = CardLib_RecordingPath(CardLib_GetCurrentHandle(), bare.c_str());
    return !source.empty() && ::stat(source.c_str(), &s) == 0 && s.st_dev == d.st_dev && s.st_ino == d.st_ino;
}

namespace {

// What one recording's copy into the open writer did.
struct CopyCounts {
    int frames = 0;           // front pictures written (not the empty chunks keeping a place)
    int frontChunks = 0;      // front chunks written, empty ones included: the file's front time
    int rearChunks = 0;
    int64_t soundBytes = 0;
    int chunks = 0;           // chunks the writer accepted
    bool completed = false;   // reading reached the end (not cancelled, no write failure)
};

// Copies the packets of the open recording into the open writer, in read order: front and
// rear pictures and sound (rear only into a two-channel file), no text. With `rearPerFront`
// above 0 (a recording without rear pictures in a two-channel file), empty rear chunks follow
// the front pictures at that rate, so that the rear stream keeps its time. progress counts
// from `progressBase` of `progressTotal`.
void CopyPackets(VMediaParser& parser, bool dual, double rearPerFront, std::atomic<int>& exporting, void* user,
                 ConvertProgress progress, int progressBase, int progressTotal, CopyCounts* c)
{
    char tag[8] = {};
    while (exporting.load(std::memory_order_relaxed)) {
        int size = kPacketBufferSize;
        const int r = parser.ParseMedia(tag, g_packet.data(), &size);
        if (!exporting.load(std::memory_order_relaxed))
            break;
        if (r < 0) {
            c->completed = true;
            break;
        }
        if (r == 0)
            continue;  // nothing arrived this time: no packet, no tag
        int slot;
        if (tag[2] == 'd' && tag[3] == 'c') {
            if (tag[0] == '0' && tag[1] == '0') {
                if (!exporting.load(std::memory_order_relaxed))
                    break;
                // An empty packet keeps the place of a picture left out: written as an empty
                // chunk, so that the pictures after it keep their time, but not counted.
                if (size > 0) {
                    if (progress && !progress(user, progressBase + c->frames, progressTotal))
                        exporting.store(0, std::memory_order_relaxed);
                    ++c->frames;  // still written when the callback has just asked to stop
                }
                slot = 0;
            } else {
                if (!dual)
                    continue;
                slot = 1;
            }
        } else if (tag[2] == 'w' && tag[3] == 'b') {
            slot = 2;
        } else {
            continue;  // telemetry text and anything else stays out of the file
        }
        if (AviWriter::AddData(g_packet.data(), size, slot)) {
            ++c->chunks;
            if (slot == 0)
                ++c->frontChunks;
            else if (slot == 1)
                ++c->rearChunks;
            else
                c->soundBytes += size;
        } else if (AviWriter::HadWriteError()) {
            break;  // a full or removed disk: the file cannot be finished, the next one may
        }
        if (slot == 0 && rearPerFront > 0) {
            const int due = static_cast<int>(c->frontChunks * rearPerFront + 1e-9);
            while (c->rearChunks < due && AviWriter::AddData(nullptr, 0, 1)) {
                ++c->rearChunks;
                ++c->chunks;
            }
        }
    }
}

}  // namespace

bool BuildDownloadDestination(const std::string& folder, const std::string& name, std::string* out)
{
    std::string path = folder.empty() ? name : folder + (folder.back() == '/' ? "" : "/") + name;
    if (name.empty() || path.size() >= static_cast<size_t>(kDownloadPathSize))
        return false;
    *out = path;
    return true;
}

ConvertResult ConvertRecording(VMediaParser& parser, const char* name, const char* destination,
                               std::atomic<int>& exporting, void* user, ConvertProgress progress)
{
    ConvertResult result;
    if (!name || !destination || destination[0] == '\0' ||
        std::strlen(destination) >= static_cast<size_t>(kDownloadPathSize) || IsCardRecordingFile(name, destination)) {
        result.refused = true;
        return result;
    }
    std::lock_guard<std::mutex> guard(g_convertLock);
    if (g_packet.size() < static_cast<size_t>(kPacketBufferSize))
        g_packet.resize(kPacketBufferSize);

    _tagMediaInfo info;
    info.nFps0 = info.nFps1 = 0;
    info.nFrameCount0 = info.nFrameCount1 = 0;
    if (!parser.Open(name, &info))
        return result;
    // A parser may open anything and say through its failure query what it found (the card's).
    if (parser.OpenFailure() != RecordingFailure::None) {
        result.reason = parser.FailureText();
        parser.Close();
        return result;
    }
    result.opened = true;
    const int expected = parser.ExpectedFrontFrames();
    result.total = expected >= 0 ? expected : static_cast<int>(info.nFrameCount0);

    AviWriter::Close();  // ends any file still open
    int front[2] = {0, 0}, rear[2] = {0, 0};
    parser.GetVideoSize(front, 0);
    parser.GetVideoSize(rear, 1);
    int bits = 16, rate = 8000;
    parser.GetAudioFormat(&bits, &rate);
    AviWriter::SetVideoSize(0, front[0], front[1]);
    AviWriter::SetVideoSize(1, rear[0], rear[1]);
    AviWriter::SetFps(0, static_cast<int>(info.nFps0));
    AviWriter::SetFps(1, static_cast<int>(info.nFps1));
    AviWriter::SetSampleRate(rate);
    // Two channels when the source declares a rear stream, or holds rear pictures without
    // declaring any stream (no header list). A one-channel file gets no rear packets: its
    // writer would tag them as front pictures.
    const bool dual = info.nFps1 != 0 || info.nFrameCount1 != 0;
    AviWriter::SetDualChannel(dual);
    result.writerOpened = AviWriter::Open(destination);

    CopyCounts counts;
    CopyPackets(parser, dual, 0.0, exporting, user, progress, 0, info.nFrameCount0, &counts);
    result.frames = counts.frames;
    result.chunks = counts.chunks;
    result.completed = counts.completed;

    result.riffSize = AviWriter::Close();
    result.writeError = AviWriter::HadWriteError();  // covers the index and header written by Close
    result.writeErrno = AviWriter::WriteErrorNumber();
    if (result.completed) {
        // Queried before Close: they hold until the next Open.
        // The parser names all that kept the read from being whole (the card's: a failed or
        // changed read, ranges that could not be read, frames passed over, a file cut short).
        result.passedOver = parser.FramesPassedOver();
        result.reason = parser.IncompleteText();
        if (result.reason.empty() && result.frames < result.total)
            result.reason = "the recording ended before all its front frames";
        result.partial = !result.reason.empty();
    }
    parser.Close();
    if (!result.writerOpened || result.riffSize == 0)
        result.writeError = true;
    return result;
}

namespace {

// What the writer's file is made of: the first readable member's pictures and sound; a rear
// stream when any member has one.
struct TripFormat {
    int fps[2] = {0, 0};
    int size[2][2] = {};
    int rate = 0;
    bool dual = false;
};

struct MemberFormat {
    bool opened = false;
    std::string reason;
    int fps[2] = {0, 0};
    int size[2][2] = {};
    int rate = 0;
    bool dual = false;
    int total = 0;
};

std::string PictureText(int w, int h, int fps)
{
    return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(fps) + " fps";
}

MemberFormat ReadMemberFormat(VMediaParser& parser, const std::string& name)
{
    MemberFormat m;
    _tagMediaInfo info;
    info.nFps0 = info.nFps1 = 0;
    info.nFrameCount0 = info.nFrameCount1 = 0;
    if (!parser.Open(name.c_str(), &info)) {
        m.reason = RecordingFailureText(RecordingFailure::NotOpened);
        return m;
    }
    if (parser.OpenFailure() != RecordingFailure::None) {
        m.reason = parser.FailureText();
        parser.Close();
        return m;
    }
    m.opened = true;
    m.fps[0] = static_cast<int>(info.nFps0);
    m.fps[1] = static_cast<int>(info.nFps1);
    parser.GetVideoSize(m.size[0], 0);
    parser.GetVideoSize(m.size[1], 1);
    int bits = 16;
    m.rate = 8000;
    parser.GetAudioFormat(&bits, &m.rate);
    m.dual = info.nFps1 != 0 || info.nFrameCount1 != 0;
    const int expected = parser.ExpectedFrontFrames();
    m.total = expected >= 0 ? expected : static_cast<int>(info.nFrameCount0);
    parser.Close();
    return m;
}

// Why a member's pictures or sound cannot go into the trip's file ("" when they can).
std::string FormatMismatch(const MemberFormat& m, const TripFormat& f)
{
    if (m.size[0][0] != f.size[0][0] || m.size[0][1] != f.size[0][1] || m.fps[0] != f.fps[0])
        return "its front pictures (" + PictureText(m.size[0][0], m.size[0][1], m.fps[0]) + ") differ from the trip's (" +
               PictureText(f.size[0][0], f.size[0][1], f.fps[0]) + ")";
    if (m.dual && (m.size[1][0] != f.size[1][0] || m.size[1][1] != f.size[1][1] || m.fps[1] != f.fps[1]))
        return "its rear pictures (" + PictureText(m.size[1][0], m.size[1][1], m.fps[1]) + ") differ from the trip's (" +
               PictureText(f.size[1][0], f.size[1][1], f.fps[1]) + ")";
    if (m.rate != f.rate)
        return "its sound (" + std::to_string(m.rate) + " Hz) differs from the trip's (" + std::to_string(f.rate) + " Hz)";
    return std::string();
}

// Empty chunks and silence for `frames` front pictures' time: the place of a member that is not
// in the file, so that the members after it keep their time.
bool WritePlace(int frames, const TripFormat& f, int* chunks)
{
    for (int i = 0; i < frames; ++i) {
        if (!AviWriter::AddData(nullptr, 0, 0))
            return false;
        ++*chunks;
    }
    if (f.dual && f.fps[0] > 0) {
        const int rear = static_cast<int>(static_cast<int64_t>(frames) * f.fps[1] / f.fps[0]);
        for (int i = 0; i < rear; ++i) {
            if (!AviWriter::AddData(nullptr, 0, 1))
                return false;
            ++*chunks;
        }
    }
    return true;
}

// Silence in chunks of the writer's usual sound chunk size.
bool WriteSilence(int64_t bytes, int* chunks)
{
    static const std::vector<unsigned char> zeros(2000, 0);
    while (bytes > 0) {
        const int n = static_cast<int>(std::min<int64_t>(bytes, static_cast<int64_t>(zeros.size())));
        if (!AviWriter::AddData(zeros.data(), n, 2))
            return false;
        ++*chunks;
        bytes -= n;
    }
    return true;
}

}  // namespace

bool TripConvertResult::Partial() const
{
    for (const TripMemberResult& m : members)
        if (!m.reason.empty())
            return true;
    return false;
}

TripConvertResult ConvertTrip(VMediaParser& parser, const std::vector<TripSource>& sources, const char* destination,
                              std::atomic<int>& exporting, void* user, ConvertProgress progress)
{
    TripConvertResult result;
    if (!destination || destination[0] == '\0' || std::strlen(destination) >= static_cast<size_t>(kDownloadPathSize)) {
        result.refused = true;
        return result;
    }
    for (const TripSource& s : sources) {
        if (IsCardRecordingFile(s.name, destination)) {
            result.refused = true;
            return result;
        }
    }
    std::lock_guard<std::mutex> guard(g_convertLock);
    if (g_packet.size() < static_cast<size_t>(kPacketBufferSize))
        g_packet.resize(kPacketBufferSize);

    // Every member's pictures and sound first: the file's streams are set before it is opened.
    std::vector<MemberFormat> formats;
    TripFormat f;
    bool haveFront = false, haveRear = false;
    for (const TripSource& s : sources) {
        formats.push_back(ReadMemberFormat(parser, s.name));
        const MemberFormat& m = formats.back();
        if (!m.opened)
            continue;
        result.total += m.total;
        if (!haveFront) {
            haveFront = true;
            f.fps[0] = m.fps[0];
            f.size[0][0] = m.size[0][0];
            f.size[0][1] = m.size[0][1];
            f.rate = m.rate;
        }
        if (m.dual && !haveRear) {
            haveRear = true;
            f.dual = true;
            f.fps[1] = m.fps[1];
            f.size[1][0] = m.size[1][0];
            f.size[1][1] = m.size[1][1];
        }
    }
    result.members.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        result.members[i].name = sources[i].name;
        result.members[i].total = formats[i].total;
        result.members[i].reason = formats[i].opened ? FormatMismatch(formats[i], f) : formats[i].reason;
        result.members[i].opened = formats[i].opened;
    }
    if (!haveFront)
        return result;  // no member can be read: no file
    result.opened = true;

    AviWriter::Close();  // ends any file still open
    AviWriter::SetVideoSize(0, f.size[0][0], f.size[0][1]);
    AviWriter::SetVideoSize(1, f.size[1][0], f.size[1][1]);
    AviWriter::SetFps(0, f.fps[0]);
    AviWriter::SetFps(1, f.fps[1]);
    AviWriter::SetSampleRate(f.rate);
    AviWriter::SetDualChannel(f.dual);
    result.writerOpened = AviWriter::Open(destination);

    const double rearPerFront = f.dual && f.fps[0] > 0 ? static_cast<double>(f.fps[1]) / f.fps[0] : 0.0;
    const double bytesPerFront = f.fps[0] > 0 ? 2.0 * f.rate / f.fps[0] : 0.0;  // 16-bit mono
    bool cancelled = false;
    for (size_t i = 0; i < sources.size() && result.writerOpened && !AviWriter::HadWriteError(); ++i) {
        TripMemberResult& member = result.members[i];
        if (!exporting.load(std::memory_order_relaxed)) {
            cancelled = true;
            break;
        }
        if (!member.reason.empty()) {
            // Not in the file: its length, when the listing knows it, stays as empty time.
            const int frames = static_cast<int>(sources[i].lengthMs * f.fps[0] / 1000);
            if (sources[i].lengthMs > 0 &&
                (!WritePlace(frames, f, &result.chunks) || !WriteSilence(std::llround(frames * bytesPerFront) & ~int64_t{1}, &result.chunks)))
                break;
            continue;
        }
        _tagMediaInfo info;
        info.nFps0 = info.nFps1 = 0;
        info.nFrameCount0 = info.nFrameCount1 = 0;
        if (!parser.Open(sources[i].name.c_str(), &info) || parser.OpenFailure() != RecordingFailure::None) {
            member.reason = parser.FailureText();
            if (member.reason.empty())
                member.reason = RecordingFailureText(RecordingFailure::NotOpened);
            parser.Close();
            continue;
        }
        CopyCounts counts;
        CopyPackets(parser, f.dual, formats[i].dual ? 0.0 : rearPerFront, exporting, user, progress, result.frames,
                    result.total, &counts);
        member.frames = counts.frames;
        result.frames += counts.frames;
        result.chunks += counts.chunks;
        if (!counts.completed) {
            parser.Close();
            cancelled = !AviWriter::HadWriteError();
            break;
        }
        member.reason = parser.IncompleteText();
        if (member.reason.empty() && member.frames < member.total)
            member.reason = "the recording ended before all its front frames";
        parser.Close();
        // The rear stream and the sound of this member end with its front pictures, so that the
        // next member starts in time in all three.
        if (f.dual) {
            const int due = static_cast<int>(counts.frontChunks * rearPerFront + 1e-9);
            for (int k = counts.rearChunks; k < due; ++k)
                if (AviWriter::AddData(nullptr, 0, 1))
                    ++result.chunks;
        }
        const int64_t soundDue = std::llround(counts.frontChunks * bytesPerFront) & ~int64_t{1};
        if (counts.soundBytes < soundDue && !WriteSilence(soundDue - counts.soundBytes, &result.chunks))
            break;
    }
    result.completed = result.writerOpened && !cancelled && !AviWriter::HadWriteError();
    result.riffSize = AviWriter::Close();
    result.writeError = AviWriter::HadWriteError();
    result.writeErrno = AviWriter::WriteErrorNumber();
    if (!result.writerOpened || result.riffSize == 0)
        result.writeError = true;
    return result;
}
