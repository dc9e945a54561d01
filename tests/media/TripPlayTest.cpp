// A trip played as one run: the trip source's stream (members in order, member packets, the
// sound kept whole across a cut) and the engine over two card parsers (positions, seeks and
// member notices across boundaries, a damaged member, the sound's bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "media/CTripParser.h"
#include "media/VAudio.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/media/PlayerFakes.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/RecordingDamage.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The trip source over scripted recordings

// A recording source that plays the script of the path opened (no script: nothing to play).
class PathParser : public VMediaParser {
public:
    std::map<std::string, std::vector<fakes::Packet>> scripts;
    int fps = 30;

    bool Start() override { return true; }
    void Stop() override {}
    int Open(const char* path, _tagMediaInfo* info) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = scripts.find(path);
        m_script = it == scripts.end() ? nullptr : &it->second;
        m_pos = 0;
        int frames = 0;
        if (m_script)
            for (const auto& p : *m_script)
                frames += p.front >= 0;
        if (info) {
            info->nFps0 = frames ? fps : 0;
            info->nFps1 = 0;
            info->nFrameCount0 = frames;
        }
        return 1;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_script = nullptr;
    }
    int ReadFrame(unsigned char*, int* size) override { return *size = 0, PT_END; }
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_script || m_pos >= m_script->size())
            return -1;
        const fakes::Packet& p = (*m_script)[m_pos++];
        std::memcpy(tag, p.tag.data(), 4);
        tag[4] = '\0';
        *size = static_cast<int>(p.bytes.size());
        std::memcpy(buffer, p.bytes.data(), p.bytes.size());
        return 4;
    }
    bool LoadIndex(const char*, _tagMediaInfo*) override { return false; }
    void SetReserved(int) override {}
    int* GetVideoSize(int out[2], int) override { return out[0] = 64, out[1] = 36, out; }
    int GetFps(int channel) override { return channel == 0 ? fps : 0; }
    void GetAudioFormat(int* b, int* r) override { *b = 16, *r = 8000; }
    int Read(void*, int) override { return 0; }
    int Seek(long, int) override { return 0; }
    int Tell() override { return 0; }
    int GetTotalFrames() override { return 0; }
    // Lands on the key frame at or before the frame asked for.
    int SeekToTime(float seconds) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const int frame = static_cast<int>(seconds * fps + 0.5f) / 24 * 24;
        m_landing = -1;
        for (size_t i = 0; m_script && i < m_script->size(); ++i)
            if ((*m_script)[i].front == frame) {
                m_pos = i;
                m_landing = frame;
                break;
            }
        return frame / fps;
    }
    bool SeekReportsTime() override { return true; }
    int SeekLandingFrame() override { return m_landing; }

private:
    std::mutex m_mutex;  // guards the position (the ahead thread opens, the reader reads)
    const std::vector<fakes::Packet>* m_script = nullptr;
    size_t m_pos = 0;
    int m_landing = -1;
};

// One recording's script: per front frame i (key every 24), then a sound packet of `soundBytes`
// every `soundEvery` frames; the last sound packet `lastSound` bytes long when not 0. The front
// payload carries `id` in its frame number's high byte, so that members can be told apart.
std::vector<fakes::Packet> Script(int id, int frames, int soundEvery, int soundBytes, int lastSound = 0)
{
    std::vector<fakes::Packet> out;
    for (int i = 0; i < frames; ++i) {
        fakes::Packet f = fakes::Front(i, i % 24 == 0);
        f.bytes = fakes::VideoBytes(i % 24 == 0, static_cast<uint32_t>(id << 16 | i));
        out.push_back(std::move(f));
        if (i % soundEvery == 0) {
            const bool last = i + soundEvery >= frames;
            fakes::Packet s{"02wb", std::vector<uint8_t>(static_cast<size_t>(last && lastSound ? lastSound : soundBytes))};
            for (size_t b = 0; b < s.bytes.size(); ++b)
                s.bytes[b] = static_cast<uint8_t>(id * 50 + i + b);
            out.push_back(std::move(s));
        }
    }
    return out;
}

struct Read {
    std::string tag;
    std::vector<uint8_t> bytes;
    int kind;
};

std::vector<Read> ReadAll(VMediaParser& p, size_t limit = 100000)
{
    std::vector<Read> out;
    std::vector<unsigned char> buffer(kPacketBufferSize);
    for (size_t n = 0; n < limit; ++n) {
        char tag[5] = {};
        int size = kPacketBufferSize;
        const int r = p.ParseMedia(tag, buffer.data(), &size);
        if (r < 0)
            break;
        if (r == 0)
            continue;
        out.push_back({tag, std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), ClassifyTag(tag)});
    }
    return out;
}

TripMemberPacket MemberOf(const Read& r)
{
    TripMemberPacket p;
    std::memcpy(&p, r.bytes.data(), sizeof p);
    return p;
}

std::string FailureOf(const Read& r)
{
    return std::string(r.bytes.begin() + sizeof(TripMemberPacket), r.bytes.end());
}

uint32_t FrontId(const Read& r) { return fakes::PacketId(r.bytes.data(), static_cast<int>(r.bytes.size()), 5); }

class TripSourceTest : public ::testing::Test {
protected:
    void SetUp() override { trip.Start(); }
    void TearDown() override { trip.Stop(); }
    PathParser first, second;
    CTripParser trip{first, &second};
};

// Both parsers play every script, so that the member ahead can be opened on either.
void Give(PathParser& a, PathParser& b, const std::string& path, std::vector<fakes::Packet> script)
{
    a.scripts[path] = script;
    b.scripts[path] = std::move(script);
}

TEST_F(TripSourceTest, HandsOutTheMembersInOrderAfterTheirMemberPackets)
{
    Give(first, second, "A", Script(1, 48, 6, 3200));
    Give(first, second, "B", Script(2, 30, 6, 3200));
    Give(first, second, "C", Script(3, 24, 6, 3200));
    _tagMediaInfo info;
    ASSERT_NE(trip.OpenTrip({"A", "B", "C"}, &info), 0);
    EXPECT_EQ(info.nFrameCount0, 48 + 30 + 24);
    EXPECT_EQ(info.nFps0, 30u);
    EXPECT_EQ(trip.TripMemberFrames(), (std::vector<int>{0, 48, 78}));

    const std::vector<Read> got = ReadAll(trip);
    std::vector<uint32_t> fronts;
    std::vector<TripMemberPacket> members;
    for (const Read& r : got) {
        if (r.kind == PT_VIDEO_FRONT)
            fronts.push_back(FrontId(r));
        if (r.kind == PT_MEMBER) {
            members.push_back(MemberOf(r));
            // Each member's packet comes before its first picture.
            EXPECT_EQ(fronts.size(), static_cast<size_t>(members.back().baseFrame));
        }
    }
    std::vector<uint32_t> want;
    const int lengths[] = {48, 30, 24};
    for (int id = 1; id <= 3; ++id)
        for (int i = 0; i < lengths[id - 1]; ++i)
            want.push_back(static_cast<uint32_t>(id << 16 | i) & 0xFFFFFF);
    for (auto& f : fronts)
        f &= 0xFFFFFF;
    EXPECT_EQ(fronts, want);
    ASSERT_EQ(members.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(members[k].index, k);
        EXPECT_EQ(members[k].begins, 1);
        EXPECT_EQ(members[k].rebase, k > 0 ? 1 : 0) << "the first member is where the run starts";
    }
    EXPECT_EQ(trip.ReadProblem(), "");
}

struct SeekCase {
    const char* name;
    float seconds;
    int member;       // the member the seek lands in
    int landing;      // the trip's front frame reading resumes at
    uint32_t front;   // the first front picture handed out (member id << 16 | its frame)
};

class TripSourceSeekTest : public TripSourceTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(TripSourceSeekTest, LandsInTheMemberHoldingTheTime)
{
    const SeekCase& c = GetParam();
    Give(first, second, "A", Script(1, 48, 6, 3200));
    Give(first, second, "B", Script(2, 72, 6, 3200));
    Give(first, second, "C", Script(3, 48, 6, 3200));
    ASSERT_NE(trip.OpenTrip({"A", "B", "C"}, nullptr), 0);
    // Read into the first member, as play would have, then seek.
    ReadAll(trip, 20);
    trip.SeekToTime(c.seconds);
    EXPECT_EQ(trip.SeekLandingFrame(), c.landing);
    const std::vector<Read> got = ReadAll(trip);
    auto member = std::find_if(got.begin(), got.end(), [](const Read& r) { return r.kind == PT_MEMBER; });
    auto front = std::find_if(got.begin(), got.end(), [](const Read& r) { return r.kind == PT_VIDEO_FRONT; });
    ASSERT_NE(member, got.end());
    ASSERT_NE(front, got.end());
    EXPECT_LT(member - got.begin(), front - got.begin());
    EXPECT_EQ(MemberOf(*member).index, c.member);
    EXPECT_EQ(MemberOf(*member).rebase, 0);
    EXPECT_EQ(FrontId(*front) & 0xFFFFFF, c.front);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TripSourceSeekTest,
    ::testing::Values(SeekCase{"WithinTheFirst", 1.0f, 0, 24, 1 << 16 | 24},
                      SeekCase{"IntoTheSecondsStart", 1.6f, 1, 48, 2 << 16 | 0},
                      SeekCase{"IntoTheSecondsMiddle", 2.5f, 1, 48 + 24, 2 << 16 | 24},
                      SeekCase{"IntoTheLast", 4.1f, 2, 120, 3 << 16 | 0},
                      SeekCase{"BackFromAheadToTheFirst", 0.0f, 0, 0, 1 << 16 | 0},
                      SeekCase{"PastTheEndToTheLastsLastGroup", 99.0f, 2, 144, 3 << 16 | 24}),
    [](const ::testing::TestParamInfo<SeekCase>& i) { return std::string(i.param.name); });

TEST_F(TripSourceTest, AShortLastSoundPacketIsCarriedIntoTheNextMembersFirst)
{
    // 32 frames at 30 fps (17066 bytes of sound at 16 a ms), a sound packet every 6 frames
    // (3200 bytes): the sixth and last, of frames 30 and 31, is 1066 bytes.
    Give(first, second, "A", Script(1, 32, 6, 3200, 1066));
    Give(first, second, "B", Script(2, 36, 6, 3200));
    ASSERT_NE(trip.OpenTrip({"A", "B"}, nullptr), 0);
    const std::vector<Read> got = ReadAll(trip);
    std::vector<uint8_t> sound, want;
    std::vector<size_t> sizes;
    for (const Read& r : got)
        if (r.kind == PT_AUDIO) {
            sound.insert(sound.end(), r.bytes.begin(), r.bytes.end());
            sizes.push_back(r.bytes.size());
        }
    for (const char* name : {"A", "B"})
        for (const auto& p : first.scripts[name])
            if (p.tag == "02wb")
                want.insert(want.end(), p.bytes.begin(), p.bytes.end());
    EXPECT_EQ(sound, want);
    ASSERT_GE(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 3200u) << "sound packet " << i << " of " << sizes.size();
    EXPECT_EQ(sizes.back(), (17066u + 19200u) % 3200u);
    // Each packet goes after the front picture of its start and before the next one.
    size_t bytes = 0, fronts = 0;
    for (const Read& r : got) {
        if (r.kind == PT_VIDEO_FRONT)
            ++fronts;
        if (r.kind != PT_AUDIO)
            continue;
        const size_t upTo = static_cast<size_t>(bytes / 16.0 * 30 / 1000) + 1;
        EXPECT_EQ(fronts, upTo) << "sound from byte " << bytes;
        bytes += r.bytes.size();
    }
}

struct FitCase {
    const char* name;
    int lastSound;  // the first member's last sound packet
    int between;    // bytes of silence (> 0) or cut from the second member's start (< 0)
};

class TripSourceFitTest : public TripSourceTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TripSourceFitTest, EachMembersSoundLastsAsLongAsItsPictures)
{
    const FitCase& c = GetParam();
    // 24 frames (0.8 s, 12800 bytes) with sound packets every 6 frames (3200 bytes).
    Give(first, second, "A", Script(1, 24, 6, 3200, c.lastSound));
    Give(first, second, "B", Script(2, 24, 6, 3200));
    ASSERT_NE(trip.OpenTrip({"A", "B"}, nullptr), 0);
    std::vector<uint8_t> sound, a, b;
    for (const Read& r : ReadAll(trip))
        if (r.kind == PT_AUDIO)
            sound.insert(sound.end(), r.bytes.begin(), r.bytes.end());
    for (const auto& p : first.scripts["A"])
        if (p.tag == "02wb")
            a.insert(a.end(), p.bytes.begin(), p.bytes.end());
    for (const auto& p : first.scripts["B"])
        if (p.tag == "02wb")
            b.insert(b.end(), p.bytes.begin(), p.bytes.end());
    std::vector<uint8_t> want = a;
    if (c.between > 0)
        want.insert(want.end(), static_cast<size_t>(c.between), 0);
    want.insert(want.end(), b.begin() + (c.between < 0 ? -c.between : 0), b.end());
    ASSERT_EQ(sound.size(), want.size());
    for (size_t i = 0; i < sound.size(); ++i)
        ASSERT_EQ(sound[i], want[i]) << "byte " << i << " of " << sound.size();
}

INSTANTIATE_TEST_SUITE_P(Cases, TripSourceFitTest,
                         ::testing::Values(FitCase{"Whole", 0, 0}, FitCase{"Short", 2000, 1200},
                                           FitCase{"Long", 4000, -800}),
                         [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST_F(TripSourceTest, AMemberThatCannotBePlayedIsNamedAndPassedOver)
{
    Give(first, second, "A", Script(1, 30, 6, 3200));
    Give(first, second, "C", Script(3, 30, 6, 3200));
    ASSERT_NE(trip.OpenTrip({"A", "B", "C"}, nullptr), 0);
    EXPECT_EQ(trip.TripMemberFrames(), (std::vector<int>{0, 30, 30}));
    std::vector<TripMemberPacket> members;
    std::vector<std::string> failures;
    size_t fronts = 0;
    for (const Read& r : ReadAll(trip)) {
        fronts += r.kind == PT_VIDEO_FRONT;
        if (r.kind == PT_MEMBER) {
            members.push_back(MemberOf(r));
            failures.push_back(FailureOf(r));
        }
    }
    EXPECT_EQ(fronts, 60u);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].index, 0);
    EXPECT_EQ(members[1].index, 1);
    EXPECT_EQ(members[1].begins, 0);
    EXPECT_NE(failures[1], "");
    EXPECT_EQ(members[2].index, 2);
    EXPECT_EQ(members[2].begins, 1);
    EXPECT_NE(trip.ReadProblem().find("B: "), std::string::npos) << trip.ReadProblem();
}

// ---------------------------------------------------------------------------------------------
// The engine over two card parsers

constexpr int kFrames = 48;  // 1.6 s at 30 fps: key frames at 0 and 24

// A sound output that keeps every byte it is given and plays at once.
class KeepingAudio : public VAudio {
public:
    std::vector<uint8_t> Bytes()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_bytes;
    }
    bool Open(int, int) override { return true; }
    int Close() override { return 1; }
    int Reopen() override { return 0; }
    void Play(const unsigned char* data, unsigned length) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_bytes.insert(m_bytes.end(), data, data + length);
    }
    int CheckResult(int code) override { return code; }
    void Pause() override {}
    void Restart() override {}
    void Discard() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_bytes.clear();
    }
    void SetTempo(double) override {}

private:
    std::mutex m_mutex;  // guards m_bytes
    std::vector<uint8_t> m_bytes;
};

// Forwards to a source and counts the front packets the engine has read from it.
class CountingParser : public VMediaParser {
public:
    explicit CountingParser(VMediaParser& inner) : m_inner(inner) {}
    std::atomic<int> frontsRead{0};

    bool Start() override { return m_inner.Start(); }
    void Stop() override { m_inner.Stop(); }
    int Open(const char* path, _tagMediaInfo* info) override { return m_inner.Open(path, info); }
    int OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info) override
    {
        return m_inner.OpenTrip(paths, info);
    }
    std::vector<int> TripMemberFrames() override { return m_inner.TripMemberFrames(); }
    void Close() override { m_inner.Close(); }
    int ReadFrame(unsigned char* buffer, int* size) override { return m_inner.ReadFrame(buffer, size); }
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override
    {
        const int r = m_inner.ParseMedia(tag, buffer, size);
        if (r > 0 && ClassifyTag(tag) == PT_VIDEO_FRONT)
            ++frontsRead;
        return r;
    }
    bool LoadIndex(const char* path, _tagMediaInfo* info) override { return m_inner.LoadIndex(path, info); }
    void SetReserved(int v) override { m_inner.SetReserved(v); }
    int* GetVideoSize(int out[2], int channel) override { return m_inner.GetVideoSize(out, channel); }
    int GetFps(int channel) override { return m_inner.GetFps(channel); }
    void GetAudioFormat(int* bits, int* rate) override { m_inner.GetAudioFormat(bits, rate); }
    int Read(void* buffer, int n) override { return m_inner.Read(buffer, n); }
    int Seek(long offset, int origin) override { return m_inner.Seek(offset, origin); }
    int Tell() override { return m_inner.Tell(); }
    int GetTotalFrames() override { return m_inner.GetTotalFrames(); }
    int SeekToTime(float seconds) override { return m_inner.SeekToTime(seconds); }
    bool SeekReportsTime() override { return m_inner.SeekReportsTime(); }
    int SeekLandingFrame() override { return m_inner.SeekLandingFrame(); }

private:
    VMediaParser& m_inner;
};

// A decoder that notes, at each front picture shown, how many front pictures have been read.
class LeadDecoder : public fakes::RecordingDecoder {
public:
    LeadDecoder(CKWOMediaPlayer* engine, CountingParser& parser) : RecordingDecoder(engine), m_parser(parser) {}
    bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length, bool show) override
    {
        if (channel == 0 && show) {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_leads.push_back(m_parser.frontsRead.load() - static_cast<int>(m_leads.size()) - 1);
        }
        return RecordingDecoder::DecodeAndShow(channel, window, data, length, show);
    }
    std::vector<int> Leads()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_leads;
    }

private:
    CountingParser& m_parser;
    std::mutex m_mutex;  // guards m_leads
    std::vector<int> m_leads;
};

class TripPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("trip_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        cardtest::MakeFolder(m_dir + "/REC");
        CardLib_SetCardFolder(m_dir);
        m_h = CardLib_Create();
        m_own = CardLib_Create();
        CardLib_SetCurrentHandle(m_h);
        second.UseCardHandle(m_own);
    }
    void TearDown() override
    {
        engine.Shutdown();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_Destroy(m_own);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    // Writes the members (one-channel where `single`), then starts the engine on the card.
    void Make(const std::vector<std::string>& names, const std::vector<bool>& single = {})
    {
        for (size_t k = 0; k < names.size(); ++k) {
            cardtest::RecordingShape s;
            s.frames = kFrames;
            s.dual = !(k < single.size() && single[k]);
            ASSERT_TRUE(cardtest::WriteRecording(m_dir + "/REC/" + names[k], s));
        }
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
        CardLib_GetCard(m_own, &card);
        engine.m_pParser = &counting;
        engine.m_pDecoder = &decoder;
        engine.m_pAudio = &audio;
        engine.SetStatusCallback(&OnStatus, this);
        engine.SetMemberCallback(&OnMember, this);
        engine.SetOpenedCallback([](void* user, uint64_t serial) { static_cast<TripPlayTest*>(user)->opened.store(serial); },
                                 this);
        ASSERT_TRUE(engine.Startup(&front, &rear));
    }
    static void OnStatus(void* user, int code, int, int)
    {
        if (code == 1)
            ++static_cast<TripPlayTest*>(user)->endNotices;
    }
    static void OnMember(void* user, uint64_t, int index)
    {
        auto* t = static_cast<TripPlayTest*>(user);
        std::lock_guard<std::mutex> lk(t->noticeLock);
        t->notices.push_back({index, t->engine.GetMemberFailure(index), t->engine.m_nCurFrame.load(),
                              t->decoder.CallCount()});
    }
    struct Notice {
        int index;
        std::string failure;
        int curFrame;
        size_t calls;  // the decoder's calls before it: the member's first picture comes after
    };
    std::vector<Notice> Notices()
    {
        std::lock_guard<std::mutex> lk(noticeLock);
        return notices;
    }
    // The front pictures shown: (the card's frame number, the engine's count at the call).
    std::vector<std::pair<int, int>> FrontsShown(size_t from = 0)
    {
        std::vector<std::pair<int, int>> out;
        const auto calls = decoder.Calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].channel == 0 && calls[i].show)
                out.emplace_back(static_cast<int>(calls[i].id >> 8), calls[i].curFrame);
        return out;
    }
    bool WaitEnd() { return WaitUntil([&] { return endNotices.load() > 0; }, std::chrono::seconds(20)); }
    std::vector<uint8_t> SoundOf(const std::string& name)
    {
        // The recording's sound as written (CardFixture's packets).
        cardtest::RecordingShape s;
        s.frames = kFrames;
        std::vector<uint8_t> bytes;
        for (const auto& p : cardtest::MakePackets(s))
            if (p.slot == 2)
                bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
        (void)name;
        return bytes;
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr, m_own = nullptr;
    CMorvParser first, second;
    CTripParser trip{first, &second};
    CountingParser counting{trip};
    CKWOMediaPlayer engine;
    LeadDecoder decoder{&engine, counting};
    KeepingAudio audio;
    VideoPane front{64, 36}, rear{32, 18};
    std::atomic<int> endNotices{0};
    std::atomic<uint64_t> opened{0};
    std::mutex noticeLock;  // guards notices (the member callback runs on the playback thread)
    std::vector<Notice> notices;
};

const std::vector<std::string> kTrip = {"REC_20140301_120000_D.avi", "REC_20140301_120001_S.avi",
                                        "REC_20140301_120003_D.avi"};

TEST_F(TripPlayTest, PlaysEveryMembersPicturesAsOneRunCountedFromTheTripsStart)
{
    Make(kTrip, {false, true, false});
    ASSERT_TRUE(engine.OpenTrip(kTrip));
    EXPECT_EQ(engine.GetFrameCount(), 3 * kFrames);
    EXPECT_EQ(engine.m_nDurationMs.load(), 3 * kFrames * 1000 / 30);
    EXPECT_EQ(engine.GetTripMemberCount(), 3);
    EXPECT_EQ(engine.GetMemberStartMs(1), kFrames * 1000 / 30);
    EXPECT_EQ(engine.GetMemberStartMs(2), 2 * kFrames * 1000 / 30);
    ASSERT_TRUE(WaitEnd());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(endNotices.load(), 1) << "one end notice, at the trip's end";

    const auto shown = FrontsShown();
    ASSERT_EQ(shown.size(), static_cast<size_t>(3 * kFrames));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, static_cast<int>(i) % kFrames) << "picture " << i;
        EXPECT_EQ(shown[i].second, static_cast<int>(i) + 1) << "picture " << i;
    }
    const auto n = Notices();
    ASSERT_EQ(n.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(n[k].index, k);
        EXPECT_EQ(n[k].failure, "");
        // Given as the member's first picture is about to be shown.
        EXPECT_EQ(n[k].curFrame, k * kFrames);
    }
    EXPECT_EQ(engine.GetTripMember(), 2);
    EXPECT_EQ(engine.GetPlayTimeMs(), 3 * kFrames * 1000 / 30);

    // The sound runs on without a gap: every member's sound in order, the bytes a member holds
    // beyond its pictures' time cut from the next one's start (CardFixture's packets hold one
    // byte more every other packet: the first member ends 8 bytes late, the second, cut by as
    // much, on time), no silence between.
    std::vector<uint8_t> want;
    const std::vector<uint8_t> one = SoundOf("");
    const size_t perMember = kFrames * 16000 / 30;
    const size_t excess = one.size() - perMember;
    ASSERT_EQ(excess, 8u);
    for (int k = 0; k < 3; ++k)
        want.insert(want.end(), one.begin() + (k == 1 ? excess : 0), one.end());
    const std::vector<uint8_t> played = audio.Bytes();
    ASSERT_EQ(played.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(played[i], want[i]) << "byte " << i << " of " << want.size();
}

TEST_F(TripPlayTest, ThePicturesReadAheadStayThePreRollsFromOneChannelToTwoAndBack)
{
    // The sound's pace brakes the picture read last: the pictures shown keep their time against
    // it only while as many front pictures wait as the pre-roll read (21 at 30 fps), whichever
    // recording they come from.
    const std::vector<std::string> names = {"REC_20140301_120000_S.avi", "REC_20140301_120001_D.avi",
                                            "REC_20140301_120003_S.avi"};
    Make(names, {true, false, true});
    ASSERT_TRUE(engine.OpenTrip(names));
    ASSERT_TRUE(WaitEnd());
    const std::vector<int> leads = decoder.Leads();
    ASSERT_EQ(leads.size(), static_cast<size_t>(3 * kFrames));
    // Until the reading has reached the trip's end.
    for (size_t i = 0; i + 21 < leads.size(); ++i)
        EXPECT_NEAR(leads[i], 20, 1) << "front picture " << i;
}

struct EngineSeekCase {
    const char* name;
    int ms;
    int member;
    int cardFrame;  // the first front picture shown: this frame of the member
};

class TripPlaySeekTest : public TripPlayTest, public ::testing::WithParamInterface<EngineSeekCase> {};

TEST_P(TripPlaySeekTest, LandsInTheRightMemberAtTheRightFrame)
{
    const EngineSeekCase& c = GetParam();
    Make(kTrip);
    ASSERT_TRUE(engine.OpenTrip(kTrip));
    ASSERT_TRUE(WaitUntil([&] { return engine.m_nCurFrame.load() >= 5; }, std::chrono::seconds(10)));
    const size_t before = Notices().size();
    engine.SeekTo(c.ms);
    const int frame = c.member * kFrames + c.cardFrame;
    // The seek's notice of the member it lands in, given at the frame asked for (play itself
    // notes a member only at its first frame), and a front picture shown after it: the first
    // from the new place. Play may pass the frame asked for before the seek is taken.
    auto seekNotice = [&]() -> std::optional<Notice> {
        const auto n = Notices();
        for (size_t i = before; i < n.size(); ++i)
            if (n[i].index == c.member && n[i].curFrame == frame)
                return n[i];
        return std::nullopt;
    };
    ASSERT_TRUE(WaitUntil([&] {
        const auto x = seekNotice();
        return x && !FrontsShown(x->calls).empty();
    }, std::chrono::seconds(10))) << "no notice of member " << c.member << " at frame " << frame;
    const auto shown = FrontsShown(seekNotice()->calls);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, c.cardFrame) << "the picture shown from the new place";
    EXPECT_EQ(shown.front().second, frame + 1) << "counted in the trip";
    EXPECT_EQ(engine.GetTripMember(), c.member);
}

TEST_P(TripPlaySeekTest, WhilePausedShowsThePictureAskedForInTheRightMember)
{
    const EngineSeekCase& c = GetParam();
    Make(kTrip);
    ASSERT_TRUE(engine.OpenTrip(kTrip));
    ASSERT_TRUE(WaitUntil([&] { return engine.m_nCurFrame.load() >= 5; }, std::chrono::seconds(10)));
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }));
    const size_t before = decoder.CallCount();
    engine.SeekTo(c.ms);
    const int frame = c.member * kFrames + c.cardFrame;
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle && decoder.CallCount() > before; },
                          std::chrono::seconds(10)));
    EXPECT_EQ(engine.GetPictureFrame(), frame);
    EXPECT_EQ(engine.GetTripMember(), c.member);
    // The last front picture decoded is the one standing: that frame of that member.
    const auto calls = decoder.Calls();
    auto last = std::find_if(calls.rbegin(), calls.rend(), [](const fakes::DecodeCall& d) { return d.channel == 0; });
    ASSERT_NE(last, calls.rend());
    EXPECT_EQ(static_cast<int>(last->id >> 8), c.cardFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, TripPlaySeekTest,
                         ::testing::Values(EngineSeekCase{"WithinTheFirst", 1000, 0, 30},
                                           EngineSeekCase{"IntoTheSecond", 2000, 1, 12},
                                           EngineSeekCase{"IntoTheLastsKeyFrame", 4000, 2, 24},
                                           EngineSeekCase{"IntoTheLastAfterAKeyFrame", 4500, 2, 39}),
                         [](const ::testing::TestParamInfo<EngineSeekCase>& i) { return std::string(i.param.name); });

TEST_F(TripPlayTest, ADamagedMemberIsNamedAndTheTripGoesOnWithTheNext)
{
    Make(kTrip);
    // The second member loses its last third: its reading ends early with the reason.
    const std::string path = m_dir + "/REC/" + kTrip[1];
    const damage::Bytes whole = cardtest::ReadAll(path);
    const damage::Bytes cut = damage::Truncated(whole, whole.size() * 2 / 3);
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(cut.data(), 1, cut.size(), f), cut.size());
        std::fclose(f);
    }
    ASSERT_TRUE(engine.OpenTrip(kTrip));
    ASSERT_TRUE(WaitEnd());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(endNotices.load(), 1);
    const auto n = Notices();
    std::vector<int> order;
    for (const Notice& x : n)
        order.push_back(x.index);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1, 2}));
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[1].failure, "");
    EXPECT_NE(n[2].failure, "") << "the damaged member's failure is named";
    EXPECT_EQ(n[3].failure, "");
    EXPECT_NE(engine.GetMemberFailure(1), "");
    EXPECT_NE(trip.ReadProblem().find(kTrip[1]), std::string::npos) << trip.ReadProblem();
    // Every picture of the members after it is shown, counted from where it starts in the trip:
    // the damaged member lasts what its open found of it.
    const int base = trip.TripMemberFrames().at(2);
    EXPECT_GT(base, kFrames);
    EXPECT_LT(base, 2 * kFrames);
    EXPECT_EQ(engine.GetFrameCount(), base + kFrames);
    const auto shown = FrontsShown();
    std::vector<std::pair<int, int>> last(shown.end() - std::min<size_t>(shown.size(), kFrames), shown.end());
    ASSERT_EQ(last.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(last[static_cast<size_t>(i)].first, i);
        EXPECT_EQ(last[static_cast<size_t>(i)].second, base + i + 1);
    }
}

TEST_F(TripPlayTest, AnAsynchronousTripOpenCallsBackWithItsSerial)
{
    Make(kTrip);
    const uint64_t serial = engine.OpenTripAsync(kTrip);
    ASSERT_TRUE(WaitUntil([&] { return opened.load() == serial; }, std::chrono::seconds(10)));
    EXPECT_EQ(engine.GetTripMemberCount(), 3);
    EXPECT_EQ(engine.GetFrameCount(), 3 * kFrames);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetTripMember() == 1; }, std::chrono::seconds(10)));
    engine.StopPlayAsync();
    engine.WaitControlIdle();
    EXPECT_EQ(engine.GetTripMember(), -1);
    EXPECT_EQ(engine.GetTripMemberCount(), 0);
}

}  // namespace
