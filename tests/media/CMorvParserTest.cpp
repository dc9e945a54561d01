// The card recording reader over the card library: packets in file order with the end last,
// seeks by key-frame groups, Close while reading, name parsing.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/CMorvParser.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"

namespace {

using cardtest::RecordingShape;

// Indexed by a packet's slot, so kTags[packet.slot] is the chunk tag the parser has to hand out:
// slot 0 is the front picture, slot 1 the rear one. The thread test also searches it the other
// way, from tag to slot.
const char* const kTags[4] = {"00dc", "01dc", "02wb", "03tx"};

// What one ParseMedia call gave. The bytes stay empty unless the result is positive, so a 0
// (nothing this time) or a -1 (the end) cannot carry data left over from an earlier packet.
struct Got {
    int result;
    std::string tag;
    std::vector<uint8_t> bytes;
};

// Makes one ParseMedia call and copies its packet out. The buffer is static and shared by every
// call, so only the test's own thread may use this helper; the thread test keeps a buffer per
// thread instead. The capacity must not exceed kPacketBufferSize, because nothing here checks it.
Got Parse(CMorvParser& p, int capacity = kPacketBufferSize)
{
    static std::vector<uint8_t> buf(kPacketBufferSize);
    char tag[5] = {'?', '?', '?', '?', 0};
    // Passed in as the room in the buffer and read back as the length of the packet.
    int size = capacity;
    Got g;
    g.result = p.ParseMedia(tag, buf.data(), &size);
    g.tag = tag;
    if (g.result > 0)
        g.bytes.assign(buf.begin(), buf.begin() + size);
    return g;
}

// Gives each test a card folder of its own, named after the test, and a library handle set as the
// process-wide one. A parser that is given no other handle works on that one. No reader runs until
// a test calls Start.
class CMorvParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("morv_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        CardLib_SetCardFolder(m_dir);
        m_h = CardLib_Create();
        CardLib_SetCurrentHandle(m_h);
    }
    void TearDown() override
    {
        // The parser is a member and outlives this function, so its reader has to be stopped here,
        // before the handle it reads through is destroyed and the folder removed.
        m_parser.Stop();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    // Writes a recording into a card folder and checks that the library then reports a card. It
    // may be called repeatedly for the same folder. A failed ASSERT ends only this helper, not the
    // test that called it.
    void Make(const char* folder, const std::string& name, const RecordingShape& shape)
    {
        cardtest::MakeFolder(m_dir + "/" + folder);
        ASSERT_TRUE(cardtest::WriteRecording(m_dir + "/" + folder + "/" + name, shape));
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr;
    CMorvParser m_parser;
};

TEST_F(CMorvParserTest, DeliversEveryPacketInFileOrderWithTheEndLast)
{
    // The shape's defaults supply the rest of what is checked below: two channels, 30 fps, a
    // 320x240 front and a 160x120 rear picture.
    RecordingShape s;
    s.frames = 240;
    Make("REC", "REC_20140301_120000_D.avi", s);
    ASSERT_TRUE(m_parser.Start());
    _tagMediaInfo info;
    ASSERT_EQ(m_parser.Open("REC_20140301_120000_D.avi", &info), 1);
    EXPECT_EQ(info.nFps0, 30u);
    EXPECT_EQ(info.nFps1, 30u);
    EXPECT_EQ(info.nFrameCount0, 240);
    EXPECT_EQ(info.nFrameCount1, 240u);
    int size[2];
    EXPECT_EQ(m_parser.GetVideoSize(size, 0)[0], 320);
    EXPECT_EQ(size[1], 240);
    m_parser.GetVideoSize(size, 1);
    EXPECT_EQ(size[0], 160);
    EXPECT_EQ(size[1], 120);
    int bits = 0, rate = 0;
    m_parser.GetAudioFormat(&bits, &rate);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(rate, 8000);
    EXPECT_TRUE(m_parser.SeekReportsTime());

    const auto packets = cardtest::MakePackets(s);
    size_t i = 0;
    // The reference packets come from the same shape that wrote the file, so order, tag and
    // content can be compared one by one. The bound is asserted before indexing, so a surplus
    // packet fails the test instead of reading past the end. A result of 0 fails here as well.
    for (Got g = Parse(m_parser); g.result != -1; g = Parse(m_parser)) {
        ASSERT_EQ(g.result, 4);
        ASSERT_LT(i, packets.size());
        EXPECT_EQ(g.tag, kTags[packets[i].slot]) << i;
        EXPECT_EQ(g.bytes, packets[i].bytes) << i;
        ++i;
    }
    EXPECT_EQ(i, packets.size());
    // Key frames stand 24 frames apart: 240 / 24 = 10 groups for each of the two channels, 20
    // together.
    EXPECT_EQ(m_parser.GroupCount(), 20) << "10 key frames per channel";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Parse(m_parser).result, -1) << "the end stays the end";
}

TEST_F(CMorvParserTest, AParserOnAHandleOfItsOwnReadsBesideTheProcessWideOne)
{
    // Two readers at once, as playback and a clip export are: each hands out its own
    // recording's packets whole, whatever the other opens or reads meanwhile.
    RecordingShape a, b;
    a.frames = 96;
    b.frames = 72;
    b.dual = false;
    Make("REC", "REC_20140301_120000_D.avi", a);
    Make("EVENT", "EVENT_20140301_130000_S.avi", b);
    HCARDLIB own = CardLib_Create();
    CMorvParser second;
    second.UseCardHandle(own);
    ASSERT_TRUE(m_parser.Start());
    ASSERT_TRUE(second.Start());
    _tagMediaInfo info;
    ASSERT_EQ(m_parser.Open("REC_20140301_120000_D.avi", &info), 1);
    ASSERT_EQ(second.Open("EVENT_20140301_130000_S.avi", &info), 1);
    EXPECT_EQ(info.nFrameCount0, 72);
    const auto wantA = cardtest::MakePackets(a), wantB = cardtest::MakePackets(b);
    size_t i = 0, j = 0;
    bool endA = false, endB = false;
    // The readers take turns, one packet each, so both recordings stay open and partly read at the
    // same time. A reader that has reported its end is not asked again while the other finishes.
    while (!endA || !endB) {
        if (!endA) {
            const Got g = Parse(m_parser);
            if (g.result == -1) {
                endA = true;
            } else if (g.result == 4) {  // 0: nothing for a second, ask again
                ASSERT_LT(i, wantA.size());
                EXPECT_EQ(g.bytes, wantA[i].bytes) << "first reader, packet " << i;
                ++i;
            }
        }
        if (!endB) {
            const Got g = Parse(second);
            if (g.result == -1) {
                endB = true;
            } else if (g.result == 4) {  // 0: nothing for a second, ask again
                ASSERT_LT(j, wantB.size());
                EXPECT_EQ(g.bytes, wantB[j].bytes) << "second reader, packet " << j;
                ++j;
            }
        }
    }
    EXPECT_EQ(i, wantA.size());
    EXPECT_EQ(j, wantB.size());
    // The second parser is destroyed only when the test returns, which is after its handle is
    // gone. It must therefore be stopped before the handle is destroyed.
    second.Stop();
    CardLib_Destroy(own);
}

TEST_F(CMorvParserTest, ParsersOnHandlesOfTheirOwnInThreadsEachGetEveryPacket)
{
    // The window reads with several handles at once (playback, a clip export, the list probe,
    // the telemetry scan, a trip's second parser), each from a thread of its own: every reader
    // of every round hands out each packet of its recording whole and in order, the end last,
    // whatever the others open and read meanwhile: different recordings and the same one,
    // with readers of their own thread and readers on the caller's. All the threads share one
    // processor, so that each is put aside at any point of its reads, also between a look into
    // its queue and the look at whether its reader still runs.
    struct Recording {
        const char* folder;
        const char* name;
        RecordingShape shape;
    };
    std::vector<Recording> recordings(3);
    recordings[0] = {"REC", "REC_20140301_120000_D.avi", RecordingShape{96}};
    recordings[1] = {"EVENT", "EVENT_20140301_130000_S.avi", RecordingShape{72}};
    recordings[1].shape.dual = false;
    recordings[2] = {"MANUAL", "MANUAL_20140301_140000_D.avi", RecordingShape{48}};
    recordings[2].shape.frontExtra = 40000;  // larger than the read-ahead window: refills
    for (const Recording& r : recordings)
        Make(r.folder, r.name, r.shape);

    // A single reader first: the packets the threads must each get.
    std::vector<std::vector<cardtest::Packet>> want;
    for (const Recording& r : recordings) {
        CMorvParser alone;
        // With caller reads the recording is read on the thread that calls ParseMedia, so no Start
        // is needed and no second thread has a part in this reference pass.
        alone.SetCallerReads(true);
        alone.Open(r.name, nullptr);
        std::vector<cardtest::Packet> got;
        for (Got g = Parse(alone); g.result != -1; g = Parse(alone)) {
            ASSERT_EQ(g.result, 4);
            // A tag that is not in kTags becomes slot 4, which no made packet has, so the slot
            // comparison below reports it.
            got.push_back({static_cast<int>(std::find(kTags, kTags + 4, g.tag) - kTags), g.bytes});
        }
        const auto made = cardtest::MakePackets(r.shape);
        ASSERT_EQ(got.size(), made.size()) << r.name;
        for (size_t i = 0; i < made.size(); ++i) {
            ASSERT_EQ(got[i].slot, made[i].slot) << r.name << " packet " << i;
            ASSERT_EQ(got[i].bytes, made[i].bytes) << r.name << " packet " << i;
        }
        want.push_back(std::move(got));
    }

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    // Takes the first processor this process may run on. Processor 0 may be excluded by the
    // affinity mask, and pinning to an excluded one would fail.
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);

    // Reader 0 on the process-wide handle, the others on their own; 4 and 5 read on the
    // caller's thread, as an export does. Reader t opens recording (t + round) % 3 in each
    // round, so that two readers always share a recording.
    constexpr int kReaders = 6;
    constexpr int kRounds = 30;
    // One entry per thread. Each thread writes only its own, and the test reads them after all
    // joins, so no lock is needed.
    std::vector<std::string> faults(kReaders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            // The pinning comes before parser.Start() because a new thread inherits the affinity
            // of the thread that creates it.
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::pthread_setaffinity_np(pthread_self(), sizeof one, &one);  // its reader thread too
            HCARDLIB own = t == 0 ? nullptr : CardLib_Create();
            {
                // The inner block ends the parser's life before its handle is destroyed below.
                CMorvParser parser;
                parser.UseCardHandle(own);
                parser.SetCallerReads(t >= 4);
                if (t < 4)
                    parser.Start();
                std::vector<uint8_t> buf(kPacketBufferSize);
                for (int round = 0; round < kRounds && faults[t].empty(); ++round) {
                    // In round 0 the readers 0 to 5 open recordings 0, 1, 2, 0, 1, 2, so readers t
                    // and t + 3 share one. That pairs a started reader with a caller-side one for
                    // t = 1 and 2, and two started readers for t = 0.
                    const size_t which = static_cast<size_t>(t + round) % recordings.size();
                    const std::vector<cardtest::Packet>& expect = want[which];
                    parser.Open(recordings[which].name, nullptr);
                    size_t i = 0;
                    for (;;) {
                        char tag[5] = {};
                        int size = kPacketBufferSize;
                        const int result = parser.ParseMedia(tag, buf.data(), &size);
                        if (result == 0)
                            continue;  // nothing this time: ask again
                        if (result == -1)
                            break;
                        // The index is tested first, since the other two conditions read
                        // expect[i]. A packet too many is thus reported as a difference too.
                        if (i >= expect.size() || tag != std::string(kTags[expect[i].slot]) ||
                            std::vector<uint8_t>(buf.begin(), buf.begin() + size) != expect[i].bytes) {
                            faults[t] = "packet " + std::to_string(i) + " differs";
                            break;
                        }
                        ++i;
                    }
                    // Catches an end that came too early. A packet that differed has already left
                    // its own message, which this must not replace.
                    if (faults[t].empty() && i != expect.size())
                        faults[t] = "ended after " + std::to_string(i) + " of " + std::to_string(expect.size()) +
                                    " packets";
                    if (!faults[t].empty())
                        faults[t] = std::string(recordings[which].name) + ", round " + std::to_string(round) + ": " +
                                    faults[t];
                }
                parser.Stop();
            }
            if (own)
                CardLib_Destroy(own);
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kReaders; ++t)
        EXPECT_EQ(faults[t], "") << "reader " << t;
}

TEST_F(CMorvParserTest, SeekLandsOnKeyFrameGroups)
{
    RecordingShape s;
    s.frames = 24 * 20;  // 16 s at 30 fps
    // Large enough frames that the queue cannot take the rest of the recording, so each seek
    // finds the reader still reading.
    s.frontExtra = 16000;
    Make("REC", "REC_20140301_120000_D.avi", s);
    ASSERT_TRUE(m_parser.Start());
    ASSERT_EQ(m_parser.Open("REC_20140301_120000_D.avi", nullptr), 1);
    // Moves reading away from the start, so the first seek interrupts a recording that is partly
    // consumed, with packets still queued that must not come out afterwards.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(Parse(m_parser).result, 4);

    // For 10 s, 30 / 24 x 10 = 12.5 gives group 12 and frame 288, and 288 / 30 = 9.6 is returned
    // as 9. For 40 s the group would be 50, but 480 frames have only 20 groups, so reading resumes
    // at 19 x 24 = 456. The returned 40 matches the unclamped frame, 1200 / 30, so the landing
    // frame has to be taken from SeekLandingFrame.
    const struct {
        float seconds;
        int returned;
        int frame;  // front frame reading resumes at: 24 x trunc(30 / 24 x seconds), clamped
    } cases[] = {{10.0f, 9, 288}, {0.0f, 0, 0}, {3.3f, 3, 96}, {12.0f, 12, 360}, {40.0f, 40, 456}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_parser.SeekToTime(c.seconds), c.returned) << c.seconds;
        EXPECT_EQ(m_parser.SeekLandingFrame(), c.frame) << c.seconds << ": the frame it tells";
        const Got g = Parse(m_parser);
        ASSERT_EQ(g.result, 4);
        EXPECT_EQ(g.tag, "00dc") << c.seconds << ": resumes at a front frame";
        EXPECT_EQ(g.bytes[4], 0x65) << c.seconds << ": a key frame";
        EXPECT_EQ(cardtest::FrameNumber(g.bytes.data(), static_cast<int>(g.bytes.size())), c.frame) << c.seconds;
        // Takes some packets after each landing, so the next seek does not start from a group's
        // first packet.
        for (int k = 0; k < 7; ++k)
            Parse(m_parser);
    }
}

TEST_F(CMorvParserTest, SeekAfterTheEndHasBeenHandedOutReadsOn)
{
    // The consumer still shows the pictures it read ahead when it is given the end: a seek then
    // goes to the new place.
    Make("REC", "REC_20140301_120000_S.avi", RecordingShape{48, 30, false});
    ASSERT_TRUE(m_parser.Start());
    m_parser.Open("REC_20140301_120000_S.avi", nullptr);
    while (Parse(m_parser).result != -1) {
    }
    EXPECT_EQ(m_parser.SeekToTime(0.0f), 0);
    const Got g = Parse(m_parser);
    ASSERT_EQ(g.result, 4);
    EXPECT_EQ(cardtest::FrameNumber(g.bytes.data(), static_cast<int>(g.bytes.size())), 0);
    // Counts the packet already taken. Packets of all kinds are counted, so the 48 front frames
    // are only the lower bound.
    int n = 1;
    while (Parse(m_parser).result == 4)
        ++n;
    EXPECT_GE(n, 48) << "the whole recording again, then the end";
}

TEST_F(CMorvParserTest, SeekAfterCloseLeavesTheReaderIdle)
{
    Make("REC", "REC_20140301_120000_S.avi", RecordingShape{48, 30, false});
    ASSERT_TRUE(m_parser.Start());
    // Closes once after the end was handed out and once in the middle of reading. In both states a
    // later seek must return 0 and must not bring the closed recording back.
    for (bool toTheEnd : {true, false}) {
        m_parser.Open("REC_20140301_120000_S.avi", nullptr);
        ASSERT_EQ(Parse(m_parser).result, 4);
        while (toTheEnd && Parse(m_parser).result != -1) {
        }
        m_parser.Close();
        // Close leaves queued packets to be handed out, so they are drained up to the end before
        // the seek is tried.
        while (Parse(m_parser).result != -1) {
        }
        EXPECT_EQ(m_parser.SeekToTime(0.0f), 0);
        EXPECT_EQ(Parse(m_parser).result, -1) << (toTheEnd ? "closed at the end" : "closed while reading");
    }
}

TEST_F(CMorvParserTest, SeekWhileTheEndIsStillQueuedReadsOn)
{
    Make("REC", "REC_20140301_120000_S.avi", RecordingShape{48, 30, false});
    ASSERT_TRUE(m_parser.Start());
    m_parser.Open("REC_20140301_120000_S.avi", nullptr);
    ASSERT_EQ(Parse(m_parser).result, 4);
    // The whole recording fits the queue: let the reader run to the end before seeking.
    for (int i = 0; i < 500 && m_parser.GroupCount() < 2; ++i)
        usleep(2000);
    usleep(20000);
    // 30 / 24 x 1.0 = 1.25 gives group 1, frame 24. That frame lies at 0.8 s, which is returned as
    // 0 whole seconds.
    EXPECT_EQ(m_parser.SeekToTime(1.0f), 0);
    const Got g = Parse(m_parser);
    ASSERT_EQ(g.result, 4);
    EXPECT_EQ(g.tag, "00dc");
    EXPECT_EQ(cardtest::FrameNumber(g.bytes.data(), static_cast<int>(g.bytes.size())), 24);
    int n = 1;
    while (Parse(m_parser).result == 4)
        ++n;
    EXPECT_GT(n, 24) << "the rest of the recording from frame 24, then the end";
}

TEST_F(CMorvParserTest, CloseDuringReadingHandsOutWhatIsQueuedThenEnds)
{
    RecordingShape s;
    s.frames = 240;
    Make("REC", "REC_20140301_120000_D.avi", s);
    ASSERT_TRUE(m_parser.Start());
    m_parser.Open("REC_20140301_120000_D.avi", nullptr);
    const auto packets = cardtest::MakePackets(s);
    size_t i = 0;
    for (; i < 5; ++i)
        ASSERT_EQ(Parse(m_parser).bytes, packets[i].bytes);
    m_parser.Close();
    Got g = Parse(m_parser);
    for (; g.result == 4; g = Parse(m_parser), ++i) {
        ASSERT_LT(i, packets.size());
        EXPECT_EQ(g.bytes, packets[i].bytes) << "queued packets keep their order";
    }
    EXPECT_EQ(g.result, -1);
    // The reader may already have queued everything when Close came, so the full count is allowed.
    // Only more packets than the recording has would be wrong.
    EXPECT_LT(i, packets.size() + 1);
    EXPECT_EQ(Parse(m_parser).result, -1);

    // The next Open starts afresh.
    m_parser.Open("REC_20140301_120000_D.avi", nullptr);
    EXPECT_EQ(Parse(m_parser).bytes, packets[0].bytes);
}

// A front frame too large for the queue must not stall reading or end it. It and the front frames
// that depend on it come out as empty packets with result 4, so the consumer still sees one packet
// for each frame. Only the large frame itself is counted by FramesPassedOver.
TEST_F(CMorvParserTest, FrameThatCannotPassTheQueueIsPassedOverAndItsChannelWaitsForAKeyFrame)
{
    const struct {
        const char* what;
        int bigFrame;
        int bytes;       // exact payload length of that front frame; 0: a little over 1 MiB
        int passedOver;  // 0: delivered as it is
    } cases[] = {
        {"one byte less than the queue holds", 2, kPacketBufferSize - 1, 0},
        {"exactly the queue's capacity", 2, kPacketBufferSize, 1},
        {"larger than the reader's buffer", 2, 0, 1},
        {"a key frame larger than the buffer", 24, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingShape s{60, 30, true};
        s.bigFrame = c.bigFrame;
        s.bigFrameBytes = c.bytes;
        Make("REC", "REC_20140301_120000_D.avi", s);
        ASSERT_TRUE(m_parser.Start());
        m_parser.Open("REC_20140301_120000_D.avi", nullptr);

        // What should come out: everything, the big front frame and the front frames after it up
        // to the next key frame (they refer to it) as empty front packets that keep their place.
        std::vector<cardtest::Packet> want;
        int front = -1;
        // The variable front is the number of the latest front frame. For bigFrame 2 the dropped
        // range is 2 to 23, as (2 / 24 + 1) x 24 = 24 in integer division; for bigFrame 24 it is
        // 24 to 47. Rear, audio and text packets in between are expected unchanged.
        for (const auto& p : cardtest::MakePackets(s)) {
            front += p.slot == 0;
            const bool dropped = c.passedOver && p.slot == 0 && front >= c.bigFrame && front < (c.bigFrame / 24 + 1) * 24;
            want.push_back(dropped ? cardtest::Packet{0, {}} : p);
        }
        size_t i = 0;
        Got g = Parse(m_parser);
        // The limit lets the loop run one packet past the expected number, so that the ASSERT
        // inside reports a surplus.
        for (; g.result == 4 && i < want.size() + 1; g = Parse(m_parser), ++i) {
            ASSERT_LT(i, want.size());
            ASSERT_EQ(g.tag, kTags[want[i].slot]) << i;
            ASSERT_EQ(g.bytes, want[i].bytes) << i;
        }
        EXPECT_EQ(g.result, -1) << "the end, not a stall";
        EXPECT_EQ(i, want.size()) << "reading went on to the end";
        EXPECT_EQ(m_parser.FramesPassedOver(), c.passedOver);
        EXPECT_EQ(m_parser.EndFailure(), RecordingFailure::None);
        EXPECT_EQ(m_parser.ExpectedFrontFrames(), 60);
        m_parser.Stop();
    }
}

TEST_F(CMorvParserTest, OpenTellsWhyARecordingCannotBePlayed)
{
    RecordingShape s{48, 30, false};
    const std::string name = "REC_20140301_120000_S.avi";
    Make("REC", name, s);
    const std::string path = m_dir + "/REC/" + name;
    const std::vector<uint8_t> good = cardtest::ReadAll(path);
    std::vector<uint8_t> brokenFront = good;  // every front chunk header claims 4 GiB
    // The last "idx1" marks where the index begins. Index entries carry the same "00dc" tags, so
    // the loop below stops ahead of it and damages only the chunk headers, leaving the index
    // intact.
    const size_t idx = std::string(good.begin(), good.end()).rfind("idx1");
    ASSERT_NE(idx, std::string::npos);
    std::vector<uint8_t> renamedFront = good;  // every front chunk header names the rear camera
    for (size_t at = 0; at + 8 < idx; ++at) {
        if (std::memcmp(&brokenFront[at], "00dc", 4) == 0) {
            std::memset(&brokenFront[at + 4], 0xFF, 4);
            renamedFront[at + 1] = '1';
        }
    }
    const struct {
        const char* what;
        const char* open;  // name handed to Open
        std::vector<uint8_t> file;
        bool failReads;
        RecordingFailure failure;
    } cases[] = {
        {"intact", name.c_str(), good, false, RecordingFailure::None},
        {"no such name", "REC_19990101_000000_S.avi", good, false, RecordingFailure::NotFound},
        {"zero length", name.c_str(), {}, false, RecordingFailure::Empty},
        {"not RIFF", name.c_str(), std::vector<uint8_t>(600, 'A'), false, RecordingFailure::NotRecording},
        {"RIFF but not AVI", name.c_str(), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false,
         RecordingFailure::NotRecording},
        {"header only", name.c_str(), std::vector<uint8_t>(good.begin(), good.begin() + 408), false,
         RecordingFailure::NoFrontFrame},
        {"front chunks broken", name.c_str(), brokenFront, false, RecordingFailure::NoFrontFrame},
        {"front chunks renamed", name.c_str(), renamedFront, false, RecordingFailure::NoFrontFrame},
        {"reads fail", name.c_str(), good, true, RecordingFailure::Unreadable},
    };
    ASSERT_TRUE(m_parser.Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cardtest::WriteText(path, std::string(c.file.begin(), c.file.end()));
        // The unary plus turns the lambda into a plain function pointer, which the conditional
        // needs to share a type with nullptr. The hook is removed right after Open, so only the
        // reads made by then can fail.
        CardLib_SetReadHook(c.failReads ? +[](const char*, uint64_t, size_t) { return false; } : nullptr);
        _tagMediaInfo info;
        EXPECT_EQ(m_parser.Open(c.open, &info), 1) << "the engine's open always succeeds";
        CardLib_SetReadHook(nullptr);
        EXPECT_EQ(m_parser.OpenFailure(), c.failure);
        EXPECT_EQ(m_parser.FailureText(), RecordingFailureText(c.failure));
        if (c.failure == RecordingFailure::None) {
            EXPECT_EQ(m_parser.FailureText(), "");
            EXPECT_EQ(m_parser.ExpectedFrontFrames(), 48);
            EXPECT_EQ(Parse(m_parser).result, 4);
        } else {
            EXPECT_NE(m_parser.FailureText(), "");
            EXPECT_EQ(m_parser.ExpectedFrontFrames(), 0);
            EXPECT_EQ(Parse(m_parser).result, -1) << "nothing to play: the end at once";
        }
    }
}

// A hook without captures can reach the limit only through a global. It is atomic because the
// parser's reader thread reads it while the test changes it. The value ~0 lets every real offset
// pass.
std::atomic<uint64_t> g_failFrom{~0ull};  // reads at or past this offset fail

TEST_F(CMorvParserTest, ReadingThatStopsOnAFailureSaysWhy)
{
    RecordingShape s;
    s.frames = 240;
    s.frontExtra = 16000;  // about 3.9 MB: the queue holds a quarter of it
    const std::string name = "REC_20140301_120000_D.avi";
    Make("REC", name, s);
    const std::string path = m_dir + "/REC/" + name;
    const off_t length = static_cast<off_t>(cardtest::ReadAll(path).size());
    const size_t total = cardtest::MakePackets(s).size();

    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated while read" : "reads start failing");
        ASSERT_TRUE(cardtest::WriteRecording(path, s));
        ASSERT_TRUE(m_parser.Start());
        m_parser.Open(name.c_str(), nullptr);
        ASSERT_EQ(m_parser.OpenFailure(), RecordingFailure::None);
        // One packet is taken first to show that reading is under way. As the queue holds only
        // about a quarter of the recording, the reader cannot yet have reached the 60 percent mark
        // where the failure is placed.
        ASSERT_EQ(Parse(m_parser).result, 4);
        if (truncate) {
            ASSERT_EQ(::truncate(path.c_str(), length * 6 / 10), 0);
        } else {
            g_failFrom = static_cast<uint64_t>(length) * 6 / 10;
            CardLib_SetReadHook([](const char*, uint64_t offset, size_t) { return offset < g_failFrom.load(); });
        }
        size_t n = 1;
        while (Parse(m_parser).result == 4 && n < total + 1)
            ++n;
        CardLib_SetReadHook(nullptr);
        g_failFrom = ~0ull;
        // The failure is placed by bytes but the check counts packets, so the limits of 70 and 50
        // percent leave room around the 60 percent mark.
        EXPECT_LT(n, total * 7 / 10) << "the end came at the failure";
        if (!truncate)
            EXPECT_GT(n, total / 2) << "what was read before the failure was delivered";
        EXPECT_EQ(m_parser.OpenFailure(), RecordingFailure::None);
        EXPECT_EQ(m_parser.EndFailure(), truncate ? RecordingFailure::Changed : RecordingFailure::ReadError);
        EXPECT_EQ(m_parser.FailureText(), RecordingFailureText(m_parser.EndFailure()));
        EXPECT_EQ(Parse(m_parser).result, -1) << "the end stays the end";
        m_parser.Stop();
    }
}

TEST_F(CMorvParserTest, CallerWithLessRoomGetsOnlyWhatFits)
{
    Make("REC", "REC_20140301_120000_D.avi", RecordingShape{48});
    ASSERT_TRUE(m_parser.Start());
    m_parser.Open("REC_20140301_120000_D.avi", nullptr);
    int n = 0;
    for (Got g = Parse(m_parser, 100); g.result != -1; g = Parse(m_parser, 100), ++n) {
        EXPECT_LE(g.bytes.size(), 100u);
        EXPECT_NE(g.tag, "02wb") << "audio blocks are larger than the buffer";
    }
    // 48 frames on two channels are 96 pictures. The count must be higher, so leaving out the
    // audio blocks costs neither pictures nor every other packet.
    EXPECT_GT(n, 96);
}

TEST_F(CMorvParserTest, StalledReaderGivesNoPacket)
{
    Make("REC", "REC_20140301_120000_D.avi", RecordingShape{24});
    // Without Start no reader fills the queue, yet the recording is open: one second of tries
    // ends with "nothing this time".
    m_parser.Open("REC_20140301_120000_D.avi", nullptr);
    // Filled with other values beforehand, so the checks below prove that an empty-handed call
    // clears the tag and sets the size to 0.
    char tag[5] = {'x', 'x', 'x', 'x', 0};
    unsigned char buf[64];
    int size = sizeof buf;
    EXPECT_EQ(m_parser.ParseMedia(tag, buf, &size), 0);
    EXPECT_EQ(tag[0], '\0');
    EXPECT_EQ(size, 0);
    m_parser.Close();
    size = sizeof buf;
    EXPECT_EQ(m_parser.ParseMedia(tag, buf, &size), -1);
}

TEST_F(CMorvParserTest, KindComesFromTheFirstLetter)
{
    Make("EVENT", "EVENT_20140301_120000_D.avi", RecordingShape{24});
    ASSERT_TRUE(m_parser.Start());
    // The order of the rows matters: one parser opens them in turn, and a name with an unknown
    // first letter keeps the kind of the row before. So "XYZ.avi" stays at 1 and "/zz" at 3. The
    // kind is set even when no such recording exists.
    const struct {
        const char* name;
        int kind;
        int library;
    } cases[] = {
        {"/EVENT_20140301_120000_D.avi", 1, CARD_KIND_EVENT},
        {"XYZ.avi", 1, CARD_KIND_EVENT},  // keeps the previous kind
        {"REC_1.avi", 0, CARD_KIND_REGULAR},
        {"MANUAL_1.avi", 2, CARD_KIND_MANUAL},
        {"PARKING_1.avi", 3, CARD_KIND_PARKING},
        {"/zz", 3, CARD_KIND_PARKING},
    };
    for (const auto& c : cases) {
        m_parser.Open(c.name, nullptr);
        EXPECT_EQ(m_parser.Kind(), c.kind) << c.name;
        EXPECT_EQ(m_parser.LibraryKind(), c.library) << c.name;
    }
}

TEST_F(CMorvParserTest, NameIsCutAtACommaOrSpaceWithAnIndexAfter)
{
    // Only one leading slash is removed, and the first comma or space ends the name. The index is
    // the number at the start of the rest, after any spaces: "12abc" gives 12, and text without a
    // leading number gives 0 while still counting as an index.
    const struct {
        const char* text;
        const char* name;
        bool hasIndex;
        int index;
    } cases[] = {
        {"REC_a.avi", "REC_a.avi", false, 0},
        {"/REC_a.avi", "REC_a.avi", false, 0},
        {"//REC_a.avi", "/REC_a.avi", false, 0},
        {"REC_a.avi,3", "REC_a.avi", true, 3},
        {"REC_a.avi 12abc", "REC_a.avi", true, 12},
        {"REC_a.avi,x", "REC_a.avi", true, 0},
        {"REC_a.avi, 7", "REC_a.avi", true, 7},
        {"REC a.avi", "REC", true, 0},
        {"", "", false, 0},
    };
    for (const auto& c : cases) {
        std::string name;
        // Both start with values no row without an index expects, so SplitName has to write them
        // in that case too.
        bool hasIndex = true;
        int index = -1;
        CMorvParser::SplitName(c.text, &name, &hasIndex, &index);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(hasIndex, c.hasIndex) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }

    // With an index the library opens that entry of the name's kind.
    Make("REC", "REC_20140301_100000_D.avi", RecordingShape{24});
    Make("REC", "REC_20140301_110000_D.avi", RecordingShape{48});
    ASSERT_TRUE(m_parser.Start());
    _tagMediaInfo info;
    // The index wins over the name: the name is that of the 24-frame recording, but entry 1 is the
    // other one, with 48 frames.
    m_parser.Open("REC_20140301_100000_D.avi,1", &info);
    EXPECT_EQ(info.nFrameCount0, 48);
    m_parser.Open("REC_20140301_100000_D.avi", &info);
    EXPECT_EQ(info.nFrameCount0, 24);
}

TEST_F(CMorvParserTest, UnknownRecordingEndsAtOnce)
{
    Make("REC", "REC_20140301_100000_D.avi", RecordingShape{24});
    ASSERT_TRUE(m_parser.Start());
    _tagMediaInfo info;
    // Open returns 1 even here. The caller can tell from the zeroed media info and from the end
    // that comes with the first ParseMedia.
    EXPECT_EQ(m_parser.Open("REC_19990101_000000_D.avi", &info), 1);
    EXPECT_EQ(info.nFps0, 0u);
    EXPECT_EQ(info.nFrameCount0, 0);
    EXPECT_EQ(Parse(m_parser).result, -1);
}

}  // namespace
