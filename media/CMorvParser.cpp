#include "media/CMorvParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/CCardRecordingReader.h"
#include "platform/CardLib.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

CMorvParser::CMorvParser() = default;

CMorvParser::~CMorvParser() { Stop(); }

bool CMorvParser::Start()
{
    if (m_thread.IsRunning())
        return true;
    m_packet.assign(kPacketBufferSize, 0);
    m_queue.Init(kPacketBufferSize);
    {
        std::lock_guard<std::mutex> lk(m_state);
        m_bQuit = false;
    }
    m_thread.BeginThread(&CMorvParser::ReaderStep, this);
    return true;
}

void CMorvParser::Stop()
{
    {
        std::lock_guard<std::mutex> lk(m_state);
        m_bRunning.store(false);
        m_bQuit = true;
    }
    m_stateChanged.notify_all();
    m_queue.WakeWaiters();  // a reader waiting for room sees running false
    m_thread.StopThread();
    std::vector<unsigned char>().swap(m_packet);
}

bool CMorvParser::PauseReader()
{
    std::unique_lock<std::mutex> lk(m_state);
    const bool was = m_bRunning.exchange(false);
    lk.unlock();
    m_queue.WakeWaiters();  // a reader waiting for room sees running false
    lk.lock();
    // The reader says it is idle only from a step that has seen running false, so after the
    // wait no read is in progress. Without a reader thread nothing reads (m_bIdle stays true).
    m_stateChanged.wait(lk, [&] { return m_bIdle || !m_thread.IsRunning(); });
    return was;
}

void CMorvParser::ResumeReader(bool running)
{
    {
        std::lock_guard<std::mutex> lk(m_state);
        m_bRunning.store(running);
    }
    if (running)
        m_stateChanged.notify_all();
}

void CMorvParser::SplitName(const char* text, std::string* name, bool* hasIndex, int* index)
{
    if (!text)
        text = "";
    if (*text == '/')
        ++text;
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == ' ' || *p == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    *name = words.empty() ? std::string() : words[0];
    *hasIndex = words.size() > 1;
    *index = *hasIndex ? std::atoi(words[1].c_str()) : 0;
}

int CMorvParser::LibraryKind() const
{
    static const int kLibraryKind[4] = {CARD_KIND_REGULAR, CARD_KIND_EVENT, CARD_KIND_MANUAL, CARD_KIND_PARKING};
    return kLibraryKind[m_nKind & 3];
}

int CMorvParser::Open(const char* path, _tagMediaInfo* info)
{
    PauseReader();
    HCARDLIB h = Handle();

    const char* text = path ? path : "";
    if (*text == '/')
        ++text;
    switch (*text) {
    case 'R': m_nKind = 0; break;
    case 'E': m_nKind = 1; break;
    case 'M': m_nKind = 2; break;
    case 'P': m_nKind = 3; break;
    default: break;  // keeps the previous recording's kind
    }
    const int kind = LibraryKind();
    m_nGroupCount.store(0);

    std::string name;
    bool hasIndex = false;
    int index = 0;
    SplitName(path, &name, &hasIndex, &index);

    // Playback and export have no use for text past the last picture and sound: a long run of
    // it would only keep the reader (and the end) waiting.
    CardLib_SetEndWithPictures(h, true);
    uint8_t header[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char buffer[256] = {};
    char text256[kCardInfoSize] = {};
    char scratch[kCardNameSize] = {};
    if (hasIndex)
        CardLib_OpenByIndex(h, name.c_str(), index, header, &count0, &count1, buffer, text256, scratch);
    else
        CardLib_OpenByName(h, name.c_str(), header, &count0, &count1, buffer, text256, scratch);

    RecordingInfo ri;
    ri.fps[0] = header[3];
    ri.fps[1] = header[4];
    ri.height[0] = Get16(header + 20);
    ri.height[1] = Get16(header + 22);
    ri.width[0] = Get16(header + 52);
    ri.width[1] = Get16(header + 54);
    ri.count[0] = count0;
    ri.count[1] = count1;
    text256[kCardInfoSize - 1] = '\0';
    int v0 = 0, v1 = 0, audio = 0, acc = 0, gps = 0;
    const int got = std::sscanf(text256, "cntVideo0=%d; cntVideo1=%d; cntAudio=%d; cntACC=%d; cntGPS=%d",
                                &v0, &v1, &audio, &acc, &gps);
    if (got >= 1) ri.count[0] = v0;
    if (got >= 2) ri.count[1] = v1;
    if (got >= 3) ri.audioCount = audio;
    if (got >= 4) ri.accCount = acc;
    if (got >= 5) ri.gpsCount = gps;
    m_info = ri;
    int announced = 0;
    if (const char* at = std::strstr(text256, "hdrVideo0="))
        announced = std::atoi(at + 10);

    const int position = hasIndex ? CardLib_GetPositionByIndex(h, kind, index)
                                  : CardLib_GetPositionByName(h, kind, name.c_str());
    CardLib_StartRead(h, kind, 0, position);

    const RecordingFailure failure = h ? RecordingFailureOfOpen(CardLib_GetOpenResult(h)) : RecordingFailure::NotFound;
    m_openFailure.store(failure);
    m_endFailure.store(RecordingFailure::None);
    m_nPassedOver.store(0);
    m_nListedFront.store(m_info.count[0]);
    m_nAnnouncedFront.store(announced);
    m_nExpectedFront.store(std::max(m_info.count[0], announced));
    {
        std::lock_guard<std::mutex> g(m_rangesLock);
        m_ranges.clear();
    }
    m_bWaitKey[0] = m_bWaitKey[1] = false;
    m_nLastSoundLength = 0;

    if (info) {
        info->nFps0 = static_cast<uint32_t>(m_info.fps[0]);
        info->nFps1 = static_cast<uint32_t>(m_info.fps[1]);
        info->nFrameCount0 = m_info.count[0];
        info->nFrameCount1 = static_cast<uint32_t>(m_info.count[1]);
    }

    m_bEndReached.store(false);
    m_bClosed = false;
    m_queue.Clear();
    ResumeReader(true);
    return 1;
}

void CMorvParser::Close()
{
    // Stops delivering; the queue keeps its packets until the next Open.
    PauseReader();
    m_bClosed = true;
}

int CMorvParser::ReadFrame(unsigned char* buffer, int* size)
{
    return ReadPacket(buffer, size, nullptr);
}

int CMorvParser::ReadPacket(unsigned char* buffer, int* size, const unsigned char** data)
{
    if (data)
        *data = buffer;
    if (m_bEndReached.load()) {
        *size = 0;
        return PT_END;
    }
    const int capacity = *size;
    const CardFrame f = data ? CCardRecordingReader::ViewFrom(Handle(), buffer, capacity)
                             : CCardRecordingReader::ReadFrom(Handle(), buffer, capacity);
    *size = f.size;
    if (data)
        *data = f.data;
    const uint8_t channel = f.channel;
    const CardReadResult r = f.result;
    const CardFrameKind kind = f.kind;
    int type = PT_NONE;
    switch (kind) {
    case CardFrameKind::Key:
        m_nGroupCount.fetch_add(1);
        type = channel == 0 ? PT_VIDEO_FRONT : PT_VIDEO_REAR;
        break;
    case CardFrameKind::Picture:
        type = channel == 0 ? PT_VIDEO_FRONT : PT_VIDEO_REAR;
        break;
    case CardFrameKind::Sound:
        type = PT_AUDIO;
        break;
    case CardFrameKind::Text:
        type = PT_TEXT;
        break;
    default:
        break;
    }
    if (type != PT_NONE) {
        const bool video = type == PT_VIDEO_FRONT || type == PT_VIDEO_REAR;
        const int ch = type == PT_VIDEO_FRONT ? 0 : 1;
        // The queue refuses a packet of its whole capacity even when empty: pushing it would
        // never succeed.
        if (m_queue.m_nCapacity > 0 && *size >= m_queue.m_nCapacity) {
            PassOver(video ? ch : -1);
            return LeftOut(video || type == PT_AUDIO ? type : PT_NONE, buffer, size, capacity, data);
        }
        if (video && m_bWaitKey[ch]) {
            if (kind != CardFrameKind::Key)
                return LeftOut(type, buffer, size, capacity, data);  // refers to a picture that was passed over
            m_bWaitKey[ch] = false;
        }
        if (type == PT_AUDIO)
            m_nLastSoundLength = *size;
        return type;
    }
    if (r == CARD_READ_NOTHING)
        return PT_NONE;
    if (r == CARD_READ_END || r == 3 || r == CARD_READ_FAILED || r == CARD_READ_CHANGED) {
        if (const RecordingFailure failed = RecordingFailureOfRead(r); failed != RecordingFailure::None)
            m_endFailure.store(failed);
        {
            ByteRanges ranges = CardLib_GetUnreadableRanges(Handle());
            std::lock_guard<std::mutex> g(m_rangesLock);
            m_ranges = std::move(ranges);
        }
        m_bEndReached.store(true);
        *size = 1;
        return PT_END;
    }
    if (*size == capacity)
        return PT_NONE;
    // No frame, but the size changed: the library passed over a frame too large for the buffer
    // or damaged, and wrote its channel when it was a picture or sound.
    PassOver(channel == 0 || channel == 1 ? channel : -1);
    return LeftOut(channel == 0                   ? PT_VIDEO_FRONT
                   : channel == 1                 ? PT_VIDEO_REAR
                   : channel == kCardSoundChannel ? PT_AUDIO
                                                  : PT_NONE,
                   buffer, size, capacity, data);
}

int CMorvParser::LeftOut(int type, unsigned char* buffer, int* size, int capacity, const unsigned char** data)
{
    if (data)
        *data = buffer;  // the silence, if any, is written there
    if (type == PT_VIDEO_FRONT || type == PT_VIDEO_REAR) {
        *size = 0;
        return type;
    }
    // Sound left out becomes silence as long as the sound packet before it (the camera writes
    // packets of one length), so that the sound after it, and the clock it drives, keep their
    // time. Before any sound packet there is no length to go by: left out.
    if (type == PT_AUDIO && m_nLastSoundLength > 0 && m_nLastSoundLength <= capacity) {
        std::memset(buffer, m_info.bits == 8 ? 0x80 : 0, static_cast<size_t>(m_nLastSoundLength));
        *size = m_nLastSoundLength;
        return PT_AUDIO;
    }
    *size = capacity;
    return PT_NONE;
}

void CMorvParser::PassOver(int channel)
{
    m_nPassedOver.fetch_add(1);
    if (channel == 0 || channel == 1)
        m_bWaitKey[channel] = true;
}

bool CMorvParser::ReaderStep(void* self)
{
    static_cast<CMorvParser*>(self)->Step();
    return true;
}

void CMorvParser::Step()
{
    {
        std::unique_lock<std::mutex> lk(m_state);
        if (!m_bRunning.load()) {
            // Idle until the controller sets running (or Stop): nothing to read meanwhile.
            m_bIdle = true;
            m_stateChanged.notify_all();
            m_stateChanged.wait(lk, [&] { return m_bRunning.load() || m_bQuit; });
            if (!m_bRunning.load())
                return;  // stopping
        }
        m_bIdle = false;
    }
    int size = kPacketBufferSize;
    // The frame where the library's window holds it (this thread's: it stays until this
    // thread's next read), else in m_packet: the queue's copy is the only one.
    const unsigned char* data = nullptr;
    const int t = ReadPacket(m_packet.data(), &size, &data);
    if (t == PT_NONE)
        return;
    // A full queue: sleep until the consumer makes room, or until running goes false.
    while (m_bRunning.load()) {
        if (m_queue.Push(data, size, t) || !m_queue.WaitForRoom(size, m_bRunning))
            break;
    }
    if (t == PT_END) {
        DiagnosticNote("Media End Recv [%d]\n", PT_END);
        std::lock_guard<std::mutex> lk(m_state);
        m_bRunning.store(false);
    }
}

int CMorvParser::ParseMediaDirect(char* tag, unsigned char* buffer, int* size)
{
    // The frames the reader thread would queue, read on the caller's thread: the same frames,
    // passed over by the same rule (the queue's capacity), without the queue's copies and a
    // hand-over between two threads per packet.
    if (m_queue.m_nCapacity == 0)
        m_queue.Init(kPacketBufferSize);
    const int capacity = *size;
    const bool direct = capacity >= m_queue.m_nCapacity;
    if (!direct && m_stage.size() < static_cast<size_t>(m_queue.m_nCapacity))
        m_stage.resize(static_cast<size_t>(m_queue.m_nCapacity));
    for (;;) {
        if (!m_bRunning.load() && !m_bEndReached.load())
            return -1;  // closed
        int length = m_queue.m_nCapacity;
        unsigned char* into = direct ? buffer : m_stage.data();
        const int type = ReadPacket(into, &length, nullptr);
        if (type == PT_NONE)
            continue;
        if (type == PT_END)
            return -1;
        if (!direct) {
            if (length > capacity)
                continue;
            std::memcpy(buffer, into, static_cast<size_t>(length));
        }
        static const char* const kTags[4] = {"00dc", "01dc", "02wb", "03tx"};
        std::memcpy(tag, kTags[type], 5);
        *size = length;
        return 4;
    }
}

int CMorvParser::ParseMedia(char* tag, unsigned char* buffer, int* size)
{
    if (m_bCallerReads)
        return ParseMediaDirect(tag, buffer, size);
    const int capacity = *size;
    // The queue writes up to its capacity into the destination; a caller with less room gets
    // its packets through a buffer of full size, and a packet too large for it is passed over.
    const bool direct = capacity >= m_queue.m_nCapacity;
    if (!direct && m_stage.size() < static_cast<size_t>(m_queue.m_nCapacity))
        m_stage.resize(static_cast<size_t>(m_queue.m_nCapacity));
    int length = 0, type = PT_NONE;
    bool got = false;
    for (int i = 0; i < kPopTries && !got; ++i) {
        // Whether the reader runs is looked at before the queue: the reader stops only after
        // it has queued the end, so a queue found empty after a look that saw it stopped stays
        // empty. Looked at after, the reader could have queued the rest of the recording and its
        // end and stopped in between, and those packets would be lost.
        const bool running = m_bRunning.load();
        if (m_queue.Pop(direct ? buffer : m_stage.data(), &length, &type)) {
            if (!direct) {
                if (length > capacity)
                    continue;
                std::memcpy(buffer, m_stage.data(), static_cast<size_t>(length));
            }
            got = true;
            break;
        }
        if (!running)
            return -1;  // PT_STOPPED
        m_queue.WaitForData(kPopWaitMs);
    }
    if (!got) {
        // The reader is still running but nothing came for a second: no packet this time.
        tag[0] = '\0';
        *size = 0;
        return 0;
    }
    static const char* const kTags[4] = {"00dc", "01dc", "02wb", "03tx"};
    if (type >= PT_VIDEO_FRONT && type <= PT_TEXT) {
        std::memcpy(tag, kTags[type], 5);
        *size = length;
        return 4;
    }
    if (type == PT_NONE) {
        *size = length;
        return 4;
    }
    return -1;
}

CMorvParser::ByteRanges CMorvParser::UnreadableRanges() const
{
    std::lock_guard<std::mutex> g(m_rangesLock);
    return m_ranges;
}

std::string CMorvParser::RangesText(const ByteRanges& ranges)
{
    if (ranges.empty())
        return std::string();
    constexpr size_t kNamed = 8;
    std::string text = "bytes ";
    for (size_t i = 0; i < ranges.size() && i < kNamed; ++i) {
        if (i)
            text += ", ";
        text += std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].second - 1);
    }
    if (ranges.size() > kNamed)
        text += " and " + std::to_string(ranges.size() - kNamed) + " more ranges";
    return text + " could not be read";
}

std::string CMorvParser::CutShortText() const
{
    // Frames whose headers lay in a region that could not be read are missing from the listed
    // ones too: the ranges say why then, not a cut.
    const int listed = ListedFrontFrames(), announced = AnnouncedFrontFrames();
    if (announced <= listed || !UnreadableRanges().empty())
        return std::string();
    return "cut short: " + std::to_string(listed) + " of " + std::to_string(announced) + " front frames";
}

std::string CMorvParser::IncompleteText() const
{
    std::string text;
    const auto add = [&](const std::string& part) {
        if (!part.empty())
            text += (text.empty() ? "" : "; ") + part;
    };
    if (OpenFailure() != RecordingFailure::None)
        return FailureText();
    add(RecordingFailureText(EndFailure()));
    const ByteRanges ranges = UnreadableRanges();
    add(RangesText(ranges));
    const int passed = FramesPassedOver();
    if (!ranges.empty() && passed > 0)
        add(std::to_string(passed) + (passed == 1 ? " frame was" : " frames were") + " passed over");
    else
        add(PassedOverText(passed));
    add(CutShortText());
    return text;
}

std::string CMorvParser::PassedOverText(int frames)
{
    if (frames <= 0)
        return std::string();
    return std::to_string(frames) + (frames == 1 ? " frame was" : " frames were") +
           " passed over (too large to be handed on, or damaged)";
}

int* CMorvParser::GetVideoSize(int out[2], int channel)
{
    if (channel == 0 || channel == 1) {
        out[0] = m_info.width[channel];
        out[1] = m_info.height[channel];
    } else {
        out[0] = out[1] = 0;
    }
    return out;
}

int CMorvParser::GetFps(int channel)
{
    return (channel == 0 || channel == 1) ? m_info.fps[channel] : 0;
}

void CMorvParser::GetAudioFormat(int* bits, int* rate)
{
    if (bits)
        *bits = m_info.bits;
    if (rate)
        *rate = m_info.rate;
}

int CMorvParser::SeekToTime(float seconds)
{
    const double f = m_info.fps[0] ? m_info.fps[0] : 30;
    bool wasRunning = PauseReader();
    m_queue.Clear();
    if (m_bEndReached.load() && !m_bClosed) {
        // The reader stopped at the end, not at a Close: the consumer is still playing what it
        // read ahead (the end may even still be queued), so read on from the new position.
        m_bEndReached.store(false);
        wasRunning = true;
    }
    const int d = static_cast<int>(f / 24.0 * static_cast<double>(seconds));
    const int g = m_nGroupCount.load();
    const int groups = m_info.count[0] / 24;
    CardLib_Seek(Handle(), g + d + 1, g + groups + 1);
    // The library goes to the first front frame of that group, within the whole groups.
    m_nLandingFrame = std::clamp(d, 0, std::max(0, groups - 1)) * 24;
    ResumeReader(wasRunning);
    return static_cast<int>(24.0 / f * d);
}
