#include "device/ConvertRecording.h"

#include <sys/stat.h>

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

    char tag[8] = {};
    while (exporting.load(std::memory_order_relaxed)) {
        int size = kPacketBufferSize;
        const int r = parser.ParseMedia(tag, g_packet.data(), &size);
        if (!exporting.load(std::memory_order_relaxed))
            break;
        if (r < 0) {
            result.completed = true;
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
                    if (progress && !progress(user, result.frames, info.nFrameCount0))
                        exporting.store(0, std::memory_order_relaxed);
                    ++result.frames;  // still written when the callback has just asked to stop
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
        if (AviWriter::AddData(g_packet.data(), size, slot))
            ++result.chunks;
        else if (AviWriter::HadWriteError())
            break;  // a full or removed disk: the file cannot be finished, the next one may
    }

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
