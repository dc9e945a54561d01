#include "media/CTripParser.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The longest sound a boundary makes up for (silence) or cuts: more is not a cut between two
// recordings of one drive but a member whose sound is broken, and is left as it is.
constexpr int64_t kFitLimitMs = 2000;
// Silence is handed on in packets no longer than the media clock's (CMediaSync::kPacketBytes).
constexpr int kSilencePacket = 3840;
// A boundary whose next member is still being opened waits this long per ParseMedia call.
constexpr int kBoundaryWaitMs = 1000;

}  // namespace

CTripParser::CTripParser(VMediaParser& first, VMediaParser* second) : m_parsers{&first, second} {}

CTripParser::~CTripParser() { Stop(); }

bool CTripParser::Start()
{
    if (m_bStarted)
        return true;
    m_parsers[0]->Start();
    if (m_parsers[1]) {
        m_parsers[1]->Start();
        {
            std::lock_guard<std::mutex> lk(m_aheadLock);
            m_bAheadQuit = false;
        }
        m_ahead = std::thread([this] { AheadLoop(); });
    }
    m_bStarted = true;
    return true;
}

void CTripParser::Stop()
{
    if (!m_bStarted)
        return;
    {
        std::lock_guard<std::mutex> lk(m_aheadLock);
        m_bAheadQuit = true;
        m_nAheadRequest = -1;
    }
    m_aheadChanged.notify_all();
    if (m_ahead.joinable())
        m_ahead.join();  // an open under way ends with its card read
    m_parsers[0]->Stop();
    if (m_parsers[1])
        m_parsers[1]->Stop();
    m_bStarted = false;
}

void CTripParser::AheadLoop()
{
    for (;;) {
        std::string path;
        VMediaParser* parser = nullptr;
        {
            std::unique_lock<std::mutex> lk(m_aheadLock);
            m_aheadChanged.wait(lk, [&] { return m_nAheadRequest >= 0 || m_bAheadQuit; });
            if (m_bAheadQuit)
                return;
            m_nAheadMember = m_nAheadRequest;
            m_nAheadRequest = -1;
            m_aheadState = AheadState::kOpening;
            path = m_members[static_cast<size_t>(m_nAheadMember)].path;
            parser = m_parsers[1 - m_nPlaying];
        }
        // The open reads the member's index and starts its reader, which fills its queue: the
        // pre-read that the boundary takes over.
        _tagMediaInfo info;
        parser->Open(path.c_str(), &info);
        {
            std::lock_guard<std::mutex> lk(m_aheadLock);
            m_aheadState = AheadState::kReady;
        }
        m_aheadChanged.notify_all();
    }
}

void CTripParser::RequestAhead(int index)
{
    if (!m_parsers[1])
        return;
    {
        std::lock_guard<std::mutex> lk(m_aheadLock);
        if (index >= 0 && m_nAheadMember == index && m_aheadState != AheadState::kIdle && m_nAheadRequest < 0)
            return;  // open, or being opened
        m_nAheadRequest = index;
    }
    m_aheadChanged.notify_all();
}

bool CTripParser::WaitAhead(std::unique_lock<std::mutex>& lock, int waitMs)
{
    const auto done = [&] { return m_aheadState != AheadState::kOpening && m_nAheadRequest < 0; };
    if (waitMs < 0) {
        m_aheadChanged.wait(lock, done);
        return true;
    }
    return m_aheadChanged.wait_for(lock, std::chrono::milliseconds(waitMs), done);
}

void CTripParser::CancelAhead()
{
    if (!m_parsers[1])
        return;
    std::unique_lock<std::mutex> lk(m_aheadLock);
    m_nAheadRequest = -1;
    WaitAhead(lk, -1);
    m_nAheadMember = -1;
    m_aheadState = AheadState::kIdle;
}

int CTripParser::Open(const char* path, _tagMediaInfo* info)
{
    if (m_bTrip)
        Close();
    m_bTrip = false;
    m_nPlaying = 0;
    return m_parsers[0]->Open(path, info);
}

int CTripParser::OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info)
{
    // The ahead thread leaves both parsers alone from here on until a member is asked for.
    CancelAhead();
    if (m_bTrip)
        m_parsers[m_nPlaying]->Close();
    m_bTrip = true;
    m_nPlaying = 0;
    m_members.clear();
    m_queued.clear();
    m_failures.clear();
    m_bEnded = false;
    m_bPlayingOpen = false;
    m_nWaitingFor = -1;
    m_nMember = -1;
    m_nLandingFrame = -1;
    m_nSoundDebt = 0;
    m_nFps = 0;
    m_nFpsRear = 0;
    m_nFullSound = 0;
    m_nLastFrontMs = 0;
    DropCarry();

    // Every member's header: its length, rate and sound format. The last one read is the first
    // member itself, so that the parser that plays it is open on it already.
    VMediaParser* probe = m_parsers[0];
    std::vector<_tagMediaInfo> infos(paths.size());
    std::vector<int> bits(paths.size(), 16), rates(paths.size(), 8000);
    std::vector<std::string> problems(paths.size());
    m_members.resize(paths.size());
    for (size_t k = paths.size(); k-- > 0;) {
        m_members[k].path = paths[k];
        infos[k].nFps0 = 0;
        infos[k].nFrameCount0 = 0;
        probe->Open(paths[k].c_str(), &infos[k]);
        probe->GetAudioFormat(&bits[k], &rates[k]);
        problems[k] = probe->ReadProblem();
    }
    int first = -1;
    int64_t base = 0;
    for (size_t k = 0; k < paths.size(); ++k) {
        Member& m = m_members[k];
        m.baseFrame = static_cast<int>(std::min<int64_t>(base, INT32_MAX));
        if (infos[k].nFps0 == 0 || infos[k].nFrameCount0 <= 0) {
            m.failure = problems[k].empty() ? "it holds no front picture" : problems[k];
            continue;
        }
        if (first < 0) {
            first = static_cast<int>(k);
            m_nFps = static_cast<int>(infos[k].nFps0);
            m_nBits = bits[k];
            m_nRate = rates[k];
        } else if (static_cast<int>(infos[k].nFps0) != m_nFps || bits[k] != m_nBits || rates[k] != m_nRate) {
            m.failure = "its frame rate or sound format is not that of the trip's first recording";
            continue;
        }
        m.frames = infos[k].nFrameCount0;
        m_nFpsRear = std::max(m_nFpsRear, static_cast<int>(infos[k].nFps1));
        base += m.frames;
    }
    if (info) {
        info->nFps0 = static_cast<uint32_t>(m_nFps);
        info->nFps1 = static_cast<uint32_t>(m_nFpsRear);
        info->nFrameCount0 = static_cast<int32_t>(std::min<int64_t>(base, INT32_MAX));
        info->nFrameCount1 = 0;
    }
    // The members that cannot be played before the first that can are named first; the probe
    // left the parser open on member 0.
    m_bPlayingOpen = !paths.empty();
    m_nMember = paths.empty() ? -1 : 0;
    if (first < 0) {
        for (size_t k = 0; k < paths.size(); ++k)
            QueueMember(static_cast<int>(k), false, false, m_members[k].failure);
        m_bEnded = true;
        return 0;
    }
    for (int k = 0; k < first; ++k)
        QueueMember(k, false, false, m_members[static_cast<size_t>(k)].failure);
    if (first != 0)
        m_bPlayingOpen = false;
    StartMember(first, -1, false, -1);
    return 1;
}

std::vector<int> CTripParser::TripMemberFrames()
{
    std::vector<int> frames;
    if (!m_bTrip)
        return frames;
    for (const Member& m : m_members)
        frames.push_back(m.baseFrame);
    return frames;
}

void CTripParser::Close()
{
    if (!m_bTrip) {
        m_parsers[0]->Close();
        return;
    }
    CancelAhead();
    m_parsers[0]->Close();
    if (m_parsers[1])
        m_parsers[1]->Close();
    m_bTrip = false;
    m_bPlayingOpen = false;
    m_queued.clear();
    m_nPlaying = 0;
}

int CTripParser::NextPlayable(int after) const
{
    for (size_t k = static_cast<size_t>(after + 1); k < m_members.size(); ++k)
        if (m_members[k].failure.empty())
            return static_cast<int>(k);
    return -1;
}

int CTripParser::MemberAt(int64_t frame) const
{
    int found = -1;
    for (size_t k = 0; k < m_members.size(); ++k) {
        const Member& m = m_members[k];
        if (!m.failure.empty())
            continue;
        if (found < 0 || m.baseFrame <= frame)
            found = static_cast<int>(k);
        if (frame < static_cast<int64_t>(m.baseFrame) + m.frames)
            break;
    }
    return found;
}

bool CTripParser::StartMember(int index, int frame, bool rebase, int waitMs)
{
    const Member& m = m_members[static_cast<size_t>(index)];
    const bool open = m_bPlayingOpen && m_nMember == index;
    bool taken = false;
    if (m_parsers[1] && !open) {
        std::unique_lock<std::mutex> lk(m_aheadLock);
        if (m_nAheadMember == index || m_nAheadRequest == index) {
            if (!WaitAhead(lk, waitMs))
                return false;  // still opening: the caller asks again
            if (m_nAheadMember == index && m_aheadState == AheadState::kReady) {
                // The member ahead is open and pre-read: it plays from here on, and the parser
                // that played takes the next member ahead.
                m_nPlaying = 1 - m_nPlaying;
                m_nAheadMember = -1;
                m_aheadState = AheadState::kIdle;
                taken = true;
            }
        }
    }
    VMediaParser* parser = m_parsers[m_nPlaying];
    if (taken) {
        // The parser that played stops reading (a seek may leave it in the middle).
        m_parsers[1 - m_nPlaying]->Close();
    } else if (!open) {
        _tagMediaInfo info;
        parser->Open(m.path.c_str(), &info);
    }
    m_bPlayingOpen = true;
    m_nMember = index;
    m_nWaitingFor = -1;
    m_nLandingFrame = -1;
    m_nMemberFront = 0;
    m_nMemberSound = 0;
    // Only a member read from its start has its sound fitted to its pictures at its end.
    m_bFitSound = frame < 0;
    if (frame >= 0) {
        // Sought to: the source's own landing frame, counted from the trip's start.
        parser->SeekToTime(static_cast<float>(static_cast<double>(frame) / std::max(1, m_nFps)));
        const int landing = parser->SeekLandingFrame();
        m_nLandingFrame = landing >= 0 ? m.baseFrame + landing : -1;
        m_nMemberFront = landing >= 0 ? landing : frame;
        m_nSoundDebt = 0;
    }
    QueueMember(index, true, rebase, std::string());
    RequestAhead(NextPlayable(index));
    return true;
}

void CTripParser::QueueMember(int index, bool begins, bool rebase, const std::string& failure)
{
    if (!begins && !failure.empty())
        m_failures.push_back(m_members[static_cast<size_t>(index)].path + ": " + failure);
    TripMemberPacket p;
    p.index = index;
    p.begins = begins ? 1 : 0;
    p.baseFrame = m_members[static_cast<size_t>(index)].baseFrame;
    p.rebase = rebase ? 1 : 0;
    Queued q;
    std::memcpy(q.tag, "00mb", 5);
    q.bytes.resize(sizeof p + failure.size());
    std::memcpy(q.bytes.data(), &p, sizeof p);
    if (!failure.empty())
        std::memcpy(q.bytes.data() + sizeof p, failure.data(), failure.size());
    Feed(std::move(q), PT_MEMBER, 0);
}

void CTripParser::Feed(Queued q, int kind, int64_t frontFrame)
{
    const double frameMs = 1000.0 / std::max(1, m_nFps);
    if (kind == PT_AUDIO) {
        const int size = static_cast<int>(q.bytes.size());
        m_nFullSound = std::max(m_nFullSound, std::min(size, kSilencePacket));
        if (m_carry.empty() && !IsShortSound(size)) {
            m_queued.push_back(std::move(q));
            return;
        }
        if (m_carry.empty()) {
            // A short packet (a recording's last, or the silence of a fit): its sound is handed
            // on with the next packet's, so that the sound packets stay whole across the cut.
            // The pictures read from here on wait for it.
            m_carry = std::move(q.bytes);
            m_nCarryStartMs = m_nLastFrontMs;
            m_bStaging = true;
            return;
        }
        m_carry.insert(m_carry.end(), q.bytes.begin(), q.bytes.end());
        const int bytesPerSample = std::max(1, m_nBits / 8);
        const int whole = std::max(bytesPerSample, m_nFullSound / bytesPerSample * bytesPerSample);
        while (static_cast<int>(m_carry.size()) >= whole) {
            // A whole packet of the carried sound goes on before the pictures of its time.
            Queued out;
            std::memcpy(out.tag, "02wb", 5);
            out.bytes.assign(m_carry.begin(), m_carry.begin() + whole);
            m_carry.erase(m_carry.begin(), m_carry.begin() + whole);
            m_queued.push_back(std::move(out));
            m_nCarryStartMs += whole * 1000.0 / (static_cast<double>(std::max(1, m_nRate)) * bytesPerSample);
            for (Queued& held : m_staged)
                m_queued.push_back(std::move(held));
            m_staged.clear();
            m_bStaging = false;
        }
        return;
    }
    if (kind == PT_VIDEO_FRONT) {
        m_nLastFrontMs = static_cast<double>(frontFrame) * frameMs;
        // A picture later than the carried sound's start waits for it (and all after it).
        if (!m_carry.empty() && m_nLastFrontMs > m_nCarryStartMs + 0.5)
            m_bStaging = true;
    }
    if (m_bStaging && !m_carry.empty())
        m_staged.push_back(std::move(q));
    else
        m_queued.push_back(std::move(q));
}

void CTripParser::FlushCarry()
{
    if (!m_carry.empty()) {
        Queued rest;
        std::memcpy(rest.tag, "02wb", 5);
        rest.bytes = std::move(m_carry);
        m_carry.clear();
        m_queued.push_back(std::move(rest));
    }
    for (Queued& held : m_staged)
        m_queued.push_back(std::move(held));
    m_staged.clear();
    m_bStaging = false;
}

void CTripParser::DropCarry()
{
    m_carry.clear();
    m_staged.clear();
    m_bStaging = false;
}

bool CTripParser::TakeQueued(char* tag, unsigned char* buffer, int* size)
{
    if (m_queued.empty())
        return false;
    Queued& q = m_queued.front();
    const int n = static_cast<int>(std::min<size_t>(q.bytes.size(), static_cast<size_t>(std::max(0, *size))));
    std::memcpy(tag, q.tag, 5);
    if (n > 0)
        std::memcpy(buffer, q.bytes.data(), static_cast<size_t>(n));
    *size = n;
    m_queued.pop_front();
    return true;
}

void CTripParser::EndMember(bool last)
{
    const Member& m = m_members[static_cast<size_t>(m_nMember)];
    std::string failure = m_parsers[m_nPlaying]->ReadProblem();
    if (failure.empty() && m_nMemberFront < m.frames)
        failure = "its reading ended after " + std::to_string(m_nMemberFront) + " of " + std::to_string(m.frames) +
                  " front frames";
    if (!failure.empty())
        QueueMember(m_nMember, false, false, failure);
    if (!m_bFitSound || last)
        return;  // after a seek the sound read is not counted from the member's start
    // The member's sound brought to the length of its pictures, so that the next member's
    // sound starts with its first picture.
    const int bytesPerSample = std::max(1, m_nBits / 8);
    const int64_t perSecond = static_cast<int64_t>(std::max(1, m_nRate)) * bytesPerSample;
    const int64_t expected = m_nMemberFront * perSecond / std::max(1, m_nFps) / bytesPerSample * bytesPerSample;
    const int64_t limit = perSecond * kFitLimitMs / 1000;
    const int64_t diff = expected - m_nMemberSound;
    if (diff > 0 && diff <= limit) {
        const unsigned char silence = m_nBits == 8 ? 0x80 : 0;
        for (int64_t left = diff; left > 0;) {
            const int n = static_cast<int>(std::min<int64_t>(left, kSilencePacket / bytesPerSample * bytesPerSample));
            Queued q;
            std::memcpy(q.tag, "02wb", 5);
            q.bytes.assign(static_cast<size_t>(n), silence);
            Feed(std::move(q), PT_AUDIO, 0);
            left -= n;
        }
    } else if (diff < 0 && -diff <= limit) {
        m_nSoundDebt = -diff;
    }
}

int CTripParser::ParseMedia(char* tag, unsigned char* buffer, int* size)
{
    if (!m_bTrip)
        return m_parsers[0]->ParseMedia(tag, buffer, size);
    for (;;) {
        if (TakeQueued(tag, buffer, size))
            return 4;
        if (m_bEnded)
            return -1;
        if (m_nWaitingFor >= 0) {
            // A boundary waits for the next member's open.
            const int next = m_nWaitingFor;
            if (!StartMember(next, -1, true, kBoundaryWaitMs)) {
                tag[0] = '\0';
                *size = 0;
                return 0;
            }
            continue;
        }
        const int capacity = *size;
        const int r = m_parsers[m_nPlaying]->ParseMedia(tag, buffer, size);
        if (r > 0) {
            const int kind = ClassifyTag(tag);
            const int64_t frontFrame = m_members[static_cast<size_t>(m_nMember)].baseFrame + m_nMemberFront;
            if (kind == PT_VIDEO_FRONT) {
                ++m_nMemberFront;
            } else if (kind == PT_AUDIO && *size > 0) {
                if (m_nSoundDebt > 0) {
                    // The member before left more sound than pictures: as much is cut here.
                    const int cut = static_cast<int>(std::min<int64_t>(m_nSoundDebt, *size));
                    std::memmove(buffer, buffer + cut, static_cast<size_t>(*size - cut));
                    *size -= cut;
                    m_nSoundDebt -= cut;
                    if (*size == 0) {
                        *size = capacity;
                        continue;
                    }
                }
                m_nMemberSound += *size;
            }
            if (kind == PT_AUDIO && *size > 0)
                m_nFullSound = std::max(m_nFullSound, std::min(*size, kSilencePacket));
            if (m_carry.empty() && !(kind == PT_AUDIO && *size > 0 && IsShortSound(*size))) {
                if (kind == PT_VIDEO_FRONT)
                    m_nLastFrontMs = static_cast<double>(frontFrame) * 1000.0 / std::max(1, m_nFps);
                return r;  // handed on as read
            }
            Queued q;
            std::memcpy(q.tag, tag, 4);
            q.tag[4] = '\0';
            q.bytes.assign(buffer, buffer + std::max(0, *size));
            Feed(std::move(q), kind, frontFrame);
            *size = capacity;
            continue;
        }
        if (r == 0)
            return 0;
        // The member's end: its failure named, the next that can be played started.
        const int next = NextPlayable(m_nMember);
        EndMember(next < 0);
        m_bPlayingOpen = false;
        for (int k = m_nMember + 1; k < (next < 0 ? static_cast<int>(m_members.size()) : next); ++k)
            QueueMember(k, false, false, m_members[static_cast<size_t>(k)].failure);
        *size = capacity;
        if (next < 0) {
            FlushCarry();
            m_bEnded = true;
            continue;
        }
        m_nWaitingFor = next;
    }
}

int CTripParser::SeekToTime(float seconds)
{
    if (!m_bTrip)
        return m_parsers[0]->SeekToTime(seconds);
    const int fps = std::max(1, m_nFps);
    const int64_t frame = std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(seconds) * fps + 0.5));
    const int index = MemberAt(frame);
    if (index < 0)
        return 0;
    // What was queued for the place left stays only where it names a failure.
    m_queued.erase(std::remove_if(m_queued.begin(), m_queued.end(),
                                  [](const Queued& q) {
                                      if (std::strcmp(q.tag, "00mb") != 0 || q.bytes.size() < sizeof(TripMemberPacket))
                                          return true;
                                      TripMemberPacket p;
                                      std::memcpy(&p, q.bytes.data(), sizeof p);
                                      return p.begins != 0;
                                  }),
                   m_queued.end());
    m_bEnded = false;
    DropCarry();
    const Member& m = m_members[static_cast<size_t>(index)];
    const int local = static_cast<int>(std::clamp<int64_t>(frame - m.baseFrame, 0, std::max(0, m.frames - 1)));
    StartMember(index, local, false, -1);
    const int landing = m_nLandingFrame >= 0 ? m_nLandingFrame : m.baseFrame + local;
    return landing / fps;
}

bool CTripParser::SeekReportsTime()
{
    return m_bTrip ? true : m_parsers[0]->SeekReportsTime();
}

int CTripParser::SeekLandingFrame()
{
    return m_bTrip ? m_nLandingFrame : m_parsers[0]->SeekLandingFrame();
}

std::string CTripParser::ReadProblem()
{
    if (!m_bTrip)
        return m_parsers[0]->ReadProblem();
    std::string text;
    for (const std::string& f : m_failures)
        text += (text.empty() ? "" : "; ") + f;
    return text;
}

int CTripParser::ReadFrame(unsigned char* buffer, int* size)
{
    return m_parsers[m_bTrip ? m_nPlaying : 0]->ReadFrame(buffer, size);
}

int* CTripParser::GetVideoSize(int out[2], int channel)
{
    return m_parsers[m_bTrip ? m_nPlaying : 0]->GetVideoSize(out, channel);
}

int CTripParser::GetFps(int channel)
{
    if (!m_bTrip)
        return m_parsers[0]->GetFps(channel);
    return channel == 0 ? m_nFps : m_nFpsRear;
}

void CTripParser::GetAudioFormat(int* bits, int* rate)
{
    if (!m_bTrip) {
        m_parsers[0]->GetAudioFormat(bits, rate);
        return;
    }
    *bits = m_nBits;
    *rate = m_nRate;
}
