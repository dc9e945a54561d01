// The card library over a card folder: finding the card, listing, opening, reading frames in
// file order, seeking by key-frame groups, the settings text, and damaged recordings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/CCardFolder.h"
#include "platform/CCardRecordingFile.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"

namespace {

using cardtest::RecordingShape;

struct Frame {
    int result;
    int channel;
    int kind;
    int size;
    std::vector<uint8_t> bytes;
};

// One library read with a capacity.
Frame Read(HCARDLIB h, int capacity = 1 << 20)
{
    static std::vector<uint8_t> buf(2 << 20);
    uint8_t channel = 255, kind = 255, flag = 255;
    int size = capacity, scratch = 0;
    Frame f;
    f.result = CardLib_ReadFrame(h, &channel, &kind, &flag, &size, buf.data(), &scratch);
    f.channel = channel;
    f.kind = kind;
    f.size = size;
    if (kind != 255)
        f.bytes.assign(buf.begin(), buf.begin() + size);
    return f;
}

struct OpenResult {
    uint8_t header[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char info[kCardInfoSize] = {};
};

OpenResult OpenByName(HCARDLIB h, const char* name)
{
    OpenResult r;
    char buffer[256] = {}, scratch[40] = {};
    CardLib_OpenByName(h, name, r.header, &r.count0, &r.count1, buffer, r.info, scratch);
    return r;
}

int Get16(const uint8_t* p) { return p[0] | p[1] << 8; }

class CardLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        CardLib_SetCardFolder(m_dir);
        m_h = CardLib_Create();
    }
    void TearDown() override
    {
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    std::string Make(const char* folder, const std::string& name, const RecordingShape& shape = RecordingShape())
    {
        cardtest::MakeFolder(m_dir + "/" + folder);
        const std::string path = m_dir + "/" + folder + "/" + name;
        EXPECT_TRUE(cardtest::WriteRecording(path, shape));
        return path;
    }
    char Card()
    {
        char c = 0;
        CardLib_GetCard(m_h, &c);
        return c;
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr;
};

TEST_F(CardLibTest, CardByteFollowsTheCameraFolders)
{
    EXPECT_EQ(Card(), 0);
    EXPECT_EQ(CardLib_GetCardFolder(m_h), "");
    EXPECT_EQ(CardLib_GetCount(m_h, 1, CARD_KIND_REGULAR), 0u);

    // Any one of the camera's folders makes a card, in either case.
    for (const char* folder : {"SETTING", "rec", "Parking"}) {
        cardtest::MakeFolder(m_dir + "/" + folder);
        EXPECT_NE(Card(), 0) << folder;
        EXPECT_EQ(CardLib_GetCardFolder(m_h), m_dir);
        ::rmdir((m_dir + "/" + folder).c_str());
        EXPECT_EQ(Card(), 0) << folder;
    }
    // A plain file of that name is not a folder.
    cardtest::WriteText(m_dir + "/REC", "x");
    EXPECT_EQ(Card(), 0);
}

TEST_F(CardLibTest, ListsEachKindFromItsFolderSortedWithSizes)
{
    Make("REC", "REC_20140301_120000_D.avi");
    Make("REC", "REC_20140301_110000_D.avi");
    Make("EVENT", "EVENT_20140301_115959_S.avi", RecordingShape{24, 30, false});
    Make("PARKING", "PARKING_20140302_010000_D.avi");
    Make("MANUAL", "MANUAL_20140303_010000_D.avi");
    cardtest::WriteText(m_dir + "/REC/notes.txt", "not a recording");
    // 39 characters fit a 40-byte name text; 40 do not and are left out, not cut.
    const std::string name39 = "REC_20140301_130000_D_" + std::string(13, 'x') + ".avi";
    const std::string name40 = "REC_20140301_140000_D_" + std::string(14, 'x') + ".avi";
    ASSERT_EQ(name39.size(), 39u);
    ASSERT_EQ(name40.size(), 40u);
    Make("REC", name39);
    Make("REC", name40);
    // A control character makes no card name either: left out with the long one.
    const std::string newline = "REC_20140301_150000\n_D.avi";
    Make("REC", newline);
    const char card = Card();
    ASSERT_NE(card, 0);
    EXPECT_EQ(CardLib_NamesTooLong(m_h, CARD_KIND_REGULAR), (std::vector<std::string>{name40, newline}));

    const struct {
        int kind;
        std::vector<std::string> names;
    } cases[] = {
        {CARD_KIND_EVENT, {"EVENT_20140301_115959_S.avi"}},
        {CARD_KIND_REGULAR, {"REC_20140301_110000_D.avi", "REC_20140301_120000_D.avi", name39}},
        {CARD_KIND_PARKING, {"PARKING_20140302_010000_D.avi"}},
        {CARD_KIND_MANUAL, {"MANUAL_20140303_010000_D.avi"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        const unsigned count = CardLib_GetCount(m_h, card, c.kind);
        ASSERT_EQ(count, c.names.size()) << c.kind;
        std::vector<char> names(kCardNameSize * (count + 1), 'Z');
        std::vector<uint64_t> sizes(count + 1, 0);
        std::vector<uint32_t> indexes(count + 2, 99);
        ASSERT_EQ(CardLib_GetList(m_h, card, c.kind, count, names.data(), sizes.data(), indexes.data()),
                  static_cast<int>(count));
        for (unsigned i = 0; i < count; ++i) {
            const char* n = names.data() + i * kCardNameSize;
            EXPECT_EQ(std::string(n), c.names[i]);
            EXPECT_EQ(n[kCardNameSize - 1], '\0');
            const std::string folder = CCardFolder::KindFolderName(c.kind);
            EXPECT_EQ(sizes[i], cardtest::ReadAll(m_dir + "/" + folder + "/" + c.names[i]).size());
            EXPECT_EQ(indexes[i], i);
        }
        EXPECT_EQ(names[kCardNameSize * count], 'Z') << "wrote past the names asked for";
    }
    // Fewer entries than there are: only those are filled.
    std::vector<char> one(kCardNameSize, 0);
    uint64_t size = 0;
    uint32_t index = 0;
    EXPECT_EQ(CardLib_GetList(m_h, card, CARD_KIND_REGULAR, 1, one.data(), &size, &index), 1);
    // No card byte: nothing.
    EXPECT_EQ(CardLib_GetCount(m_h, 0, CARD_KIND_REGULAR), 0u);
}

TEST_F(CardLibTest, OpenFillsHeaderCountsAndInfo)
{
    RecordingShape dual;
    dual.frames = 90;
    Make("EVENT", "EVENT_20140301_115959_D.avi", dual);
    RecordingShape single{48, 15, false};
    single.frontWidth = 640;
    single.frontHeight = 360;
    Make("MANUAL", "MANUAL_20140301_115959_S.avi", single);
    ASSERT_NE(Card(), 0);

    // Found by name in any kind folder, with or without a leading slash.
    OpenResult r = OpenByName(m_h, "/EVENT_20140301_115959_D.avi");
    EXPECT_EQ(r.header[3], 30);
    EXPECT_EQ(r.header[4], 30);
    EXPECT_EQ(Get16(r.header + 20), 240);
    EXPECT_EQ(Get16(r.header + 22), 120);
    EXPECT_EQ(Get16(r.header + 52), 320);
    EXPECT_EQ(Get16(r.header + 54), 160);
    EXPECT_EQ(r.count0, 90);
    EXPECT_EQ(r.count1, 90);
    // Audio every 3 frames (30), G-sensor every 3 (30), GPS at frames 1, 31, 61 (3).
    EXPECT_STREQ(r.info, "cntVideo0=90; cntVideo1=90; cntAudio=30; cntACC=30; cntGPS=3; hdrVideo0=90");

    r = OpenByName(m_h, "MANUAL_20140301_115959_S.avi");
    EXPECT_EQ(r.header[3], 15);
    EXPECT_EQ(r.header[4], 0);
    EXPECT_EQ(Get16(r.header + 52), 640);
    EXPECT_EQ(Get16(r.header + 20), 360);
    EXPECT_EQ(Get16(r.header + 54), 0);
    EXPECT_EQ(r.count0, 48);
    EXPECT_EQ(r.count1, 0);
    EXPECT_STREQ(r.info, "cntVideo0=48; cntVideo1=0; cntAudio=16; cntACC=16; cntGPS=2; hdrVideo0=48");

    // Unknown names and names with a path open nothing and leave the info text alone.
    for (const char* bad : {"EVENT_19990101_000000_D.avi", "../EVENT/EVENT_20140301_115959_D.avi", "", ".."}) {
        r = OpenByName(m_h, bad);
        EXPECT_STREQ(r.info, "") << bad;
        EXPECT_EQ(r.count0, 0) << bad;
        EXPECT_EQ(Read(m_h).result, 2) << bad;
    }
}

TEST_F(CardLibTest, OpenByIndexAndPositions)
{
    Make("REC", "REC_20140301_100000_D.avi", RecordingShape{24});
    Make("REC", "REC_20140301_110000_D.avi", RecordingShape{48});
    const char card = Card();
    ASSERT_NE(card, 0);

    OpenResult r;
    char buffer[256] = {}, scratch[40] = {};
    CardLib_OpenByIndex(m_h, "REC_20140301_100000_D.avi", 1, r.header, &r.count0, &r.count1, buffer, r.info, scratch);
    EXPECT_EQ(r.count0, 48) << "the index picks the entry of the name's kind";
    EXPECT_EQ(CardLib_GetPositionByIndex(m_h, CARD_KIND_REGULAR, 1), 1);
    EXPECT_EQ(CardLib_GetPositionByIndex(m_h, CARD_KIND_REGULAR, 2), -1);
    EXPECT_EQ(CardLib_GetPositionByName(m_h, CARD_KIND_REGULAR, "REC_20140301_100000_D.avi"), 0);
    EXPECT_EQ(CardLib_GetPositionByName(m_h, CARD_KIND_EVENT, "REC_20140301_100000_D.avi"), -1);

    // Starting at another listed position switches to that recording.
    CardLib_StartRead(m_h, CARD_KIND_REGULAR, 0, 0);
    int fronts = 0;
    for (Frame f = Read(m_h); f.result != 2; f = Read(m_h))
        fronts += (f.kind == 0 || f.kind == 2) && f.channel == 0;
    EXPECT_EQ(fronts, 24);

    // An index outside the listing falls back to the name.
    CardLib_OpenByIndex(m_h, "REC_20140301_100000_D.avi", 9, r.header, &r.count0, &r.count1, buffer, r.info, scratch);
    EXPECT_EQ(r.count0, 24);
}

TEST_F(CardLibTest, FramesComeInFileOrderWithKinds)
{
    RecordingShape s;
    s.frames = 50;
    Make("REC", "REC_20140301_120000_D.avi", s);
    ASSERT_NE(Card(), 0);
    OpenByName(m_h, "REC_20140301_120000_D.avi");
    CardLib_StartRead(m_h, CARD_KIND_REGULAR, 0, CardLib_GetPositionByName(m_h, CARD_KIND_REGULAR, "REC_20140301_120000_D.avi"));

    const auto packets = cardtest::MakePackets(s);
    size_t i = 0;
    for (Frame f = Read(m_h); f.result != 2; f = Read(m_h), ++i) {
        ASSERT_LT(i, packets.size());
        const auto& p = packets[i];
        EXPECT_EQ(f.bytes, p.bytes) << i;
        switch (p.slot) {
        case 0:
        case 1: {
            const int frame = cardtest::FrameNumber(p.bytes.data(), static_cast<int>(p.bytes.size()));
            EXPECT_EQ(f.channel, p.slot) << i;
            EXPECT_EQ(f.kind, frame % 24 == 0 ? 0 : 2) << i;
            break;
        }
        case 2: EXPECT_EQ(f.kind, 1) << i; break;
        default: EXPECT_EQ(f.kind, 3) << i; break;
        }
    }
    EXPECT_EQ(i, packets.size());
    EXPECT_EQ(Read(m_h).result, 2) << "the end stays the end";
}

TEST_F(CardLibTest, FrameLargerThanTheBufferIsPassedOver)
{
    RecordingShape s{3, 30, false};
    s.gsensorEvery = s.gpsEvery = 0;
    Make("REC", "REC_20140301_120000_S.avi", s);
    ASSERT_NE(Card(), 0);
    OpenByName(m_h, "REC_20140301_120000_S.avi");
    const auto packets = cardtest::MakePackets(s);  // front 0, audio, front 1, front 2
    Frame f = Read(m_h, 10);
    EXPECT_EQ(f.result, CARD_READ_FRAME);
    EXPECT_EQ(f.kind, 255) << "no frame";
    EXPECT_EQ(f.channel, 0) << "a front picture";
    EXPECT_EQ(f.size, static_cast<int>(packets[0].bytes.size())) << "the size says what it needed";
    f = Read(m_h, 1 << 20);
    EXPECT_EQ(f.bytes, packets[1].bytes) << "reading goes on after the frame that did not fit";
}

TEST_F(CardLibTest, FailedReadHasACodeOfItsOwn)
{
    const std::string path = Make("REC", "REC_20140301_120000_D.avi");
    const auto length = static_cast<off_t>(cardtest::ReadAll(path).size());
    ASSERT_NE(Card(), 0);
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncated" : "reads fail");
        ASSERT_TRUE(cardtest::WriteRecording(path, RecordingShape()));
        OpenByName(m_h, "REC_20140301_120000_D.avi");
        ASSERT_EQ(CardLib_GetOpenResult(m_h), CARD_OPEN_OK);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Read(m_h).result, CARD_READ_FRAME);
        if (truncate)
            ASSERT_EQ(::truncate(path.c_str(), length / 2), 0);
        else
            CardLib_SetReadHook([](const char*, uint64_t, size_t) { return false; });
        const int want = truncate ? CARD_READ_CHANGED : CARD_READ_FAILED;
        // A cut shows at the reader's next look at the file (a refill of its window, or the
        // end): the frames of the bytes it read before the cut may come first.
        if (truncate)
            while (Read(m_h).result == CARD_READ_FRAME) {
            }
        for (int i = 0; i < 3; ++i) {
            const Frame f = Read(m_h);
            EXPECT_EQ(f.result, want) << "and it stays: " << i;
            EXPECT_EQ(f.kind, 255);
        }
        CardLib_SetReadHook(nullptr);
    }
    // A file rewritten in place keeps its size but not its modification time.
    ASSERT_TRUE(cardtest::WriteRecording(path, RecordingShape()));
    OpenByName(m_h, "REC_20140301_120000_D.avi");
    ASSERT_EQ(Read(m_h).result, CARD_READ_FRAME);
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Frame f;
    while ((f = Read(m_h)).result == CARD_READ_FRAME) {
    }
    EXPECT_EQ(f.result, CARD_READ_CHANGED);
}

TEST_F(CardLibTest, SeekLandsOnKeyFrameGroups)
{
    RecordingShape s;
    s.frames = 24 * 5 + 10;  // 5 whole groups and part of a sixth
    Make("REC", "REC_20140301_120000_D.avi", s);
    ASSERT_NE(Card(), 0);
    OpenByName(m_h, "REC_20140301_120000_D.avi");

    // Read into the recording to make the key-frame count non-zero, as a reader would have.
    int keys = 0;
    for (int i = 0; i < 200; ++i)
        keys += Read(m_h).kind == 0;
    ASSERT_GT(keys, 0);
    const int groups = s.frames / 24;

    const struct {
        int group;     // asked for
        int expected;  // front frame reading resumes at
    } cases[] = {{0, 0}, {2, 48}, {4, 96}, {5, 96}, {40, 96}, {-3, 0}};
    for (const auto& c : cases) {
        CardLib_Seek(m_h, keys + c.group + 1, keys + groups + 1);
        const Frame f = Read(m_h);
        EXPECT_EQ(f.channel, 0) << c.group;
        EXPECT_EQ(f.kind, 0) << c.group << ": resumes at a key frame";
        EXPECT_EQ(cardtest::FrameNumber(f.bytes.data(), f.size), c.expected) << c.group;
        keys += f.kind == 0;
        // The next frame is the rear key frame of the same group.
        const Frame r = Read(m_h);
        EXPECT_EQ(r.channel, 1);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(cardtest::FrameNumber(r.bytes.data(), r.size), c.expected);
        keys += r.kind == 0;
    }
}

TEST_F(CardLibTest, SettingsTextFromTheCameraStoreOrFactory)
{
    cardtest::MakeFolder(m_dir + "/SETTING");
    ASSERT_NE(Card(), 0);
    char buf[kCardSettingsMax + 1];
    int length = kCardSettingsMax;
    ASSERT_NE(CardLib_GetSettingsText(m_h, buf, &length), 0);
    const std::string factory(buf, static_cast<size_t>(length));
    EXPECT_EQ(factory, CardLib_FactorySettingsText());
    for (const char* key : {"[blackbox]", "morv_update=0", "power_off_vlt=", "mic_in=", "mic_volume=", "voice_out=",
                            "voice_volume=", "acc_level=", "motion_level=", "version=", "model=", "[capacity]",
                            "const=", "park=", "event=", "manual=", "[time]", "set=0"})
        EXPECT_NE(factory.find(key), std::string::npos) << key;
    int sum = 0;
    for (const char* key : {"\nconst=", "\npark=", "\nevent=", "\nmanual="})
        sum += std::atoi(factory.c_str() + factory.find(key) + std::strlen(key));
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(factory.find("\n\n"), std::string::npos);
    EXPECT_EQ(factory.find('\n'), factory.find("\r\n") + 1) << "CRLF line ends";

    const std::string store = "[blackbox]\r\nmorv_update=0\r\nmic_in=0\r\n";
    cardtest::WriteText(m_dir + "/SETTING/CAMERA.DAT", store);
    length = kCardSettingsMax;
    ASSERT_NE(CardLib_GetSettingsText(m_h, buf, &length), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), store);
    // A store longer than the caller's buffer is never cut: the call fails.
    length = 5;
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(CardLib_GetSettingsText(m_h, buf, &length), 0);
    EXPECT_EQ(length, 5);
    cardtest::WriteText(m_dir + "/SETTING/CAMERA.DAT", std::string(kCardSettingsMax + 1, 'x'));
    length = kCardSettingsMax;
    EXPECT_EQ(CardLib_GetSettingsText(m_h, buf, &length), 0);
    cardtest::WriteText(m_dir + "/SETTING/CAMERA.DAT", std::string(kCardSettingsMax, 'x'));
    length = kCardSettingsMax;
    EXPECT_NE(CardLib_GetSettingsText(m_h, buf, &length), 0);
    EXPECT_EQ(length, kCardSettingsMax);
    // A store that cannot be read (a folder in its place) fails; it is not the factory text.
    ::unlink((m_dir + "/SETTING/CAMERA.DAT").c_str());
    cardtest::MakeFolder(m_dir + "/SETTING/CAMERA.DAT");
    length = kCardSettingsMax;
    EXPECT_EQ(CardLib_GetSettingsText(m_h, buf, &length), 0);
    length = 0;
    EXPECT_EQ(CardLib_GetSettingsText(m_h, buf, &length), 0);
}

TEST_F(CardLibTest, HandlesInThreadsEachReadTheirRecordingWhole)
{
    // Handles of their own in threads of their own, as the window has them: each open hands out
    // its recording's frames whole and in file order, the end last, whatever the other handles
    // open and read meanwhile (the same recording or another, through the read-ahead window or
    // by copy, with refills), while a card poll and the listings run beside them. One thread
    // reads two handles by turns, so that each of its reads refills the window it shares.
    struct Recording {
        const char* folder;
        const char* name;
        int kind;
        RecordingShape shape;
    };
    std::vector<Recording> recordings(3);
    recordings[0] = {"REC", "REC_20140301_120000_D.avi", CARD_KIND_REGULAR, RecordingShape{96}};
    recordings[1] = {"EVENT", "EVENT_20140301_130000_S.avi", CARD_KIND_EVENT, RecordingShape{72}};
    recordings[1].shape.dual = false;
    recordings[2] = {"MANUAL", "MANUAL_20140301_140000_D.avi", CARD_KIND_MANUAL, RecordingShape{48}};
    recordings[2].shape.frontExtra = 40000;  // larger than the read-ahead window: refills
    for (const Recording& r : recordings)
        Make(r.folder, r.name, r.shape);
    ASSERT_NE(Card(), 0);

    // One open of a handle, read as the playback's parser does; frames are checked as they come.
    struct Open {
        explicit Open(HCARDLIB handle) : h(handle) {}
        HCARDLIB h;
        const std::vector<cardtest::Packet>* want = nullptr;
        size_t next = 0;
        bool ended = false;
        std::string fault;
    };
    const auto start = [&](Open& o, const Recording& r, const std::vector<cardtest::Packet>& want) {
        OpenByName(o.h, r.name);
        CardLib_StartRead(o.h, r.kind, 0, CardLib_GetPositionByName(o.h, r.kind, r.name));
        o.want = &want;
        o.next = 0;
        o.ended = false;
    };
    const auto step = [](Open& o, bool view, std::vector<uint8_t>& buf) {
        uint8_t channel = kCardNoChannel, kind = 255, flag = 0;
        int size = static_cast<int>(buf.size()), scratch = 0;
        const uint8_t* data = buf.data();
        const signed char r = view ? CardLib_ReadFrameView(o.h, &channel, &kind, &size, buf.data(), &data)
                                   : CardLib_ReadFrame(o.h, &channel, &kind, &flag, &size, buf.data(), &scratch);
        if (r != CARD_READ_FRAME || kind == 255) {
            o.ended = true;
            if (r != CARD_READ_END || o.next != o.want->size())
                o.fault = "read " + std::to_string(r) + " after " + std::to_string(o.next) + " of " +
                          std::to_string(o.want->size()) + " frames";
            return;
        }
        if (o.next >= o.want->size() || size != static_cast<int>((*o.want)[o.next].bytes.size()) ||
            std::memcmp(data, (*o.want)[o.next].bytes.data(), static_cast<size_t>(size)) != 0) {
            o.ended = true;
            o.fault = "frame " + std::to_string(o.next) + " differs (" + std::to_string(size) + " bytes, kind " +
                      std::to_string(kind) + ", channel " + std::to_string(channel) + ", picture " +
                      std::to_string(cardtest::FrameNumber(data, size)) + " of channel " +
                      std::to_string(cardtest::Channel(data, size)) + ")";
            return;
        }
        ++o.next;
    };

    // A single handle first: the frames the threads must each get.
    std::vector<std::vector<cardtest::Packet>> want;
    for (const Recording& r : recordings) {
        std::vector<cardtest::Packet> made = cardtest::MakePackets(r.shape);
        Open o(m_h);
        std::vector<uint8_t> buf(2 << 20);
        start(o, r, made);
        while (!o.ended)
            step(o, false, buf);
        ASSERT_EQ(o.fault, "") << r.name;
        want.push_back(std::move(made));
    }

    // Readers 0 to 4 read one handle each, the odd ones through the window's view; reader 5
    // reads two handles by turns. Reader t opens recording (t + round) % 3 in each round, so
    // that two readers always share a recording.
    constexpr int kReaders = 6;
    constexpr int kRounds = 20;
    std::atomic<int> running{kReaders};
    std::vector<std::string> faults(kReaders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> buf(2 << 20), other(2 << 20);
            Open a(CardLib_Create()), b(t == kReaders - 1 ? CardLib_Create() : nullptr);
            for (int round = 0; round < kRounds && faults[t].empty(); ++round) {
                const size_t which = static_cast<size_t>(t + round) % recordings.size();
                start(a, recordings[which], want[which]);
                if (b.h) {
                    const size_t second = (which + 1) % recordings.size();
                    start(b, recordings[second], want[second]);
                }
                while (!a.ended || (b.h && !b.ended)) {
                    if (!a.ended)
                        step(a, t % 2 == 1 || b.h, buf);
                    if (b.h && !b.ended)
                        step(b, true, other);
                }
                for (const Open* o : {&a, &b})
                    if (!o->fault.empty())
                        faults[t] = std::string(recordings[which].name) + ", round " + std::to_string(round) +
                                    (o == &a ? ", first handle: " : ", second handle: ") + o->fault;
            }
            CardLib_Destroy(a.h);
            if (b.h)
                CardLib_Destroy(b.h);
            running.fetch_sub(1);
        });
    }
    // The window's part meanwhile: card polls and listings on a handle of its own.
    HCARDLIB window = CardLib_Create();
    int polls = 0;
    while (running.load() > 0) {
        char card = 0;
        CardLib_GetCard(window, &card);
        for (const Recording& r : recordings) {
            const unsigned n = CardLib_GetCount(window, card, r.kind);
            std::vector<char> names(kCardNameSize * std::max(n, 1u));
            EXPECT_EQ(CardLib_GetList(window, card, r.kind, n, names.data(), nullptr, nullptr), 1) << r.name;
            EXPECT_STREQ(names.data(), r.name);
        }
        ++polls;
    }
    for (std::thread& th : threads)
        th.join();
    CardLib_Destroy(window);
    EXPECT_GT(polls, 0);
    for (int t = 0; t < kReaders; ++t)
        EXPECT_EQ(faults[t], "") << "reader " << t;
}

TEST_F(CardLibTest, DamagedRecordingsEndCleanly)
{
    RecordingShape s;
    s.frames = 60;
    const std::string good = Make("REC", "REC_20140301_120000_D.avi", s);
    const std::vector<uint8_t> bytes = cardtest::ReadAll(good);
    const size_t total = cardtest::MakePackets(s).size();
    ASSERT_NE(Card(), 0);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool someFrames;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the middle of the data", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2), true});
    cases.push_back({"cut inside the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300), false});
    cases.push_back({"cut inside the index", std::vector<uint8_t>(bytes.begin(), bytes.end() - 100), true});
    {
        std::vector<uint8_t> b = bytes;  // index offsets pointing far beyond the file
        const size_t idx = b.size() - total * 16;
        for (size_t e = 0; e < total; e += 2)
            b[idx + e * 16 + 11] = 0x7F;
        cases.push_back({"index entries past the end", b, true});
    }
    {
        std::vector<uint8_t> b = bytes;  // chunk lengths grown beyond their index sizes
        for (size_t at = 541; at + 8 < b.size() / 2; at += 997)
            b[at] ^= 0xFF;
        cases.push_back({"scribbled data", b, true});
    }
    {
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + 520);  // header only, sizes say more
        cases.push_back({"no chunks at all", b, false});
    }
    cases.push_back({"not a RIFF file", std::vector<uint8_t>(1000, 0x41), false});

    for (const Case& c : cases) {
        cardtest::WriteText(good, std::string(c.file.begin(), c.file.end()));
        OpenByName(m_h, "REC_20140301_120000_D.avi");
        int frames = 0;
        Frame f = Read(m_h);
        for (; f.result != 2 && frames < 10000; f = Read(m_h))
            frames += f.kind != 255;
        EXPECT_EQ(f.result, 2) << c.what;
        EXPECT_LE(static_cast<size_t>(frames), total) << c.what;
        if (c.someFrames)
            EXPECT_GT(frames, 0) << c.what;
        else
            EXPECT_EQ(frames, 0) << c.what;
        CardLib_Seek(m_h, 5, 10);
        EXPECT_LE(Read(m_h).size, 1 << 20) << c.what;
    }
}

// Reads of recording files made since the last reset; reads fail once there were kReadCap of
// them, so that a reader that would read a whole large file stops soon.
std::atomic<long> g_reads{0};
constexpr long kReadCap = 100000;
bool CountRead(const char*, uint64_t, size_t) { return ++g_reads <= kReadCap; }

size_t FindTag(const std::vector<uint8_t>& b, const char* tag, size_t from = 0)
{
    const std::string s(b.begin(), b.end());
    return s.find(tag, from);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The same recording as the camera leaves it when it never finished: no index, "0000" where
// the RIFF and data-list sizes go.
std::vector<uint8_t> Unfinished(std::vector<uint8_t> b)
{
    b.resize(FindTag(b, "idx1"));
    std::memcpy(&b[4], "0000", 4);
    std::memcpy(&b[FindTag(b, "movi") - 4], "0000", 4);
    return b;
}

class CardRecordingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        m_path = m_dir + "/REC_20140301_120000_D.avi";
    }
    void TearDown() override
    {
        CCardRecordingFile::SetReadHook(nullptr);
        cardtest::RemoveTree(m_dir);
    }
    void Write(const std::vector<uint8_t>& b) { cardtest::WriteText(m_path, std::string(b.begin(), b.end())); }
    // Opens m_path counting the reads the open makes.
    long OpenCounting(CCardRecordingFile& r)
    {
        g_reads = 0;
        CCardRecordingFile::SetReadHook(&CountRead);
        const bool ok = r.Open(m_path);
        CCardRecordingFile::SetReadHook(nullptr);
        EXPECT_TRUE(ok);
        return g_reads.load();
    }
    // Every frame from the current position: {front, rear, audio, text}.
    static std::vector<int> ReadAllFrames(CCardRecordingFile& r)
    {
        std::vector<int> n(4, 0);
        std::vector<uint8_t> buf(1 << 20);
        CCardRecordingFile::Frame f;
        while (r.ReadNext(buf.data(), int(buf.size()), &f) == CCardRecordingFile::READ_FRAME) {
            if (f.kind == CCardRecordingFile::FRAME_KEY || f.kind == CCardRecordingFile::FRAME_VIDEO)
                ++n[f.channel];
            else
                ++n[f.kind == CCardRecordingFile::FRAME_AUDIO ? 2 : 3];
        }
        return n;
    }
    std::string m_dir, m_path;
};

TEST_F(CardRecordingFileTest, ZeroFilledTailEndsTheWalk)
{
    RecordingShape s;
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> good = cardtest::ReadAll(m_path);
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "with index" : "never finished");
        Write(finished ? good : Unfinished(good));
        // A 4 GiB file: the recording, then zeros (sparse, so it costs no disk).
        ASSERT_EQ(::truncate(m_path.c_str(), off_t(4) << 30), 0);
        CCardRecordingFile r;
        EXPECT_LT(OpenCounting(r), 100) << "the open reads headers, not the zeros";
        EXPECT_EQ(r.FrameCount(0), s.frames);
        EXPECT_EQ(r.FrameCount(1), s.frames);
        EXPECT_EQ(ReadAllFrames(r), (std::vector<int>{72, 72, 24, 27}));
    }
}

TEST_F(CardRecordingFileTest, HeaderListOfAWrongSizeStillFindsTheData)
{
    RecordingShape s;
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> good = cardtest::ReadAll(m_path);
    const size_t hdrl = FindTag(good, "hdrl") - 4;  // the header list's size field
    const size_t avih = FindTag(good, "avih") + 4;  // the main header's size field
    const struct {
        const char* what;
        uint32_t hdrlSize;
        uint32_t avihSize;  // 0: as written
        bool sizes;         // picture sizes and rates still known
    } cases[] = {
        {"runs past the file", 0x7FFFFFF0u, 0, true},
        {"larger than any header list", 0x00F00000u, 0, true},
        {"and a chunk inside it lies too", 0xFFFFFFF0u, 0x10000000u, false},
    };
    for (const auto& c : cases) {
        for (const bool finished : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (finished ? ", with index" : ", never finished"));
            std::vector<uint8_t> b = finished ? good : Unfinished(good);
            Put32(b, hdrl, c.hdrlSize);
            if (c.avihSize)
                Put32(b, avih, c.avihSize);
            Write(b);
            CCardRecordingFile r;
            ASSERT_TRUE(r.Open(m_path));
            EXPECT_EQ(ReadAllFrames(r), (std::vector<int>{72, 72, 24, 27}));
            EXPECT_EQ(r.Width(0), c.sizes ? 320 : 0);
            EXPECT_EQ(r.Fps(1), c.sizes ? 30 : 0);
        }
    }
}

TEST_F(CardRecordingFileTest, IndexCutShortGivesEveryChunkThatIsThere)
{
    // A copy that stopped inside the index: the data is whole, the index lacks the last
    // chunks' entries. Taking it as it stands would lose those chunks without a word.
    RecordingShape s;
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> good = cardtest::ReadAll(m_path);
    const size_t idx = FindTag(good, "idx1");
    const struct {
        const char* what;
        size_t length;
    } cases[] = {
        {"after five entries and a bit", idx + 8 + 16 * 5 + 3},
        {"in the last entry", good.size() - 1},
        {"at the index's size field", idx + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.length)));
        CCardRecordingFile r;
        ASSERT_TRUE(r.Open(m_path));
        EXPECT_EQ(r.FrameCount(0), s.frames);
        EXPECT_EQ(r.FrameCount(1), s.frames);
        EXPECT_EQ(ReadAllFrames(r), (std::vector<int>{72, 72, 24, 27}));
    }
}

// Reads that touch [g_badFrom, g_badTo) fail, as on a card with a bad region.
std::atomic<uint64_t> g_badFrom{0}, g_badTo{0};
bool FailInBadRegion(const char*, uint64_t offset, size_t length)
{
    return offset + length <= g_badFrom.load() || offset >= g_badTo.load();
}

TEST_F(CardRecordingFileTest, WalkThatMeetsAFailedReadEndsOnThatFailure)
{
    // A recording that has to be walked (no index, or one cut short) over a card region that
    // fails to read: the chunks before it are read, and the reading ends on a failed read, not
    // on the end of a recording that looked whole. The region reads again after the open (a
    // card that failed once), so that only the walk's part is tried.
    RecordingShape s;
    s.frames = 240;
    s.frontExtra = 2000;  // about 500 KB: several blocks of the walk
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> good = cardtest::ReadAll(m_path);
    const size_t idx = FindTag(good, "idx1");
    const uint64_t bad = good.size() / 2;  // to three quarters
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"never finished", Unfinished(good)},
        {"index cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idx + 8 + 16 * 5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        CCardRecordingFile r;
        g_badFrom = bad;
        g_badTo = bad + good.size() / 4;
        CCardRecordingFile::SetReadHook(&FailInBadRegion);
        const bool opened = r.Open(m_path);
        CCardRecordingFile::SetReadHook(nullptr);
        ASSERT_TRUE(opened) << "the front frames before the bad region can be read";
        EXPECT_GT(r.FrameCount(0), 0);
        EXPECT_LT(r.FrameCount(0), s.frames);
        std::vector<uint8_t> buf(1 << 20);
        CCardRecordingFile::Frame f;
        int frames = 0;
        CCardRecordingFile::ReadResult last;
        while ((last = r.ReadNext(buf.data(), int(buf.size()), &f)) == CCardRecordingFile::READ_FRAME)
            ++frames;
        EXPECT_EQ(frames, r.ChunkCount()) << "every chunk walked is read";
        EXPECT_EQ(last, CCardRecordingFile::READ_FAILED);
        EXPECT_EQ(r.ReadNext(buf.data(), int(buf.size()), &f), CCardRecordingFile::READ_FAILED) << "and it stays";
        // Read again from the start, the same: the end of what could be walked is no end.
        r.Rewind();
        EXPECT_EQ(r.ReadNext(buf.data(), int(buf.size()), &f), CCardRecordingFile::READ_FAILED);
    }

    // The region starts where the chunks do: nothing is known of the recording but that it
    // cannot be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", from the first chunk");
        Write(c.file);
        CCardRecordingFile r;
        g_badFrom = FindTag(c.file, "movi") + 4;
        g_badTo = c.file.size() - 200;
        CCardRecordingFile::SetReadHook(&FailInBadRegion);
        EXPECT_FALSE(r.Open(m_path));
        CCardRecordingFile::SetReadHook(nullptr);
        EXPECT_EQ(r.LastOpenResult(), CCardRecordingFile::OPEN_UNREADABLE);
    }

    // The same files with nothing failing: walked to their end.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", no failure");
        Write(c.file);
        CCardRecordingFile r;
        ASSERT_TRUE(r.Open(m_path));
        EXPECT_EQ(r.FrameCount(0), s.frames);
        std::vector<uint8_t> buf(1 << 20);
        CCardRecordingFile::Frame f;
        CCardRecordingFile::ReadResult last;
        while ((last = r.ReadNext(buf.data(), int(buf.size()), &f)) == CCardRecordingFile::READ_FRAME) {
        }
        EXPECT_EQ(last, CCardRecordingFile::READ_END);
    }
}

TEST_F(CardRecordingFileTest, OneChannelFileGivesNoRearPictures)
{
    // A two-channel recording whose header declares the rear stream as something else: the
    // header has one video stream, the data still holds "01dc" chunks.
    RecordingShape s;
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    std::vector<uint8_t> b = cardtest::ReadAll(m_path);
    const size_t rear = FindTag(b, "vids", FindTag(b, "vids") + 4);
    ASSERT_LT(rear, 1000u);
    std::memcpy(&b[rear], "txts", 4);
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "with index" : "never finished");
        Write(finished ? b : Unfinished(b));
        CCardRecordingFile r;
        ASSERT_TRUE(r.Open(m_path));
        EXPECT_EQ(r.FrameCount(1), 0);
        EXPECT_EQ(r.Width(1), 0);
        EXPECT_EQ(ReadAllFrames(r), (std::vector<int>{72, 0, 24, 27})) << "no rear packets, none as front";
        r.SeekToFrontFrame(24);
        EXPECT_EQ(ReadAllFrames(r)[1], 0);
    }
}

TEST_F(CardRecordingFileTest, OpenReadsTextLineKindsInBulk)
{
    RecordingShape s;
    s.frames = 24 * 60;
    s.gsensorEvery = 1;
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> good = cardtest::ReadAll(m_path);
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "with index" : "never finished");
        Write(finished ? good : Unfinished(good));
        CCardRecordingFile r;
        const long reads = OpenCounting(r);
        EXPECT_EQ(r.AccCount(), s.frames);
        EXPECT_EQ(r.GpsCount(), s.frames / 30);
        // About 1.4 MB with 1,488 text lines: a few dozen block reads, not one per line.
        EXPECT_LT(reads, (r.AccCount() + r.GpsCount()) / 10) << reads;
    }
}

TEST(CardRecordingFileIdr, IdrPictureDetection)
{
    const struct {
        std::vector<uint8_t> bytes;
        bool idr;
    } cases[] = {
        {{0, 0, 0, 1, 0x65, 1, 2}, true},
        {{0, 0, 1, 0x65, 1}, true},
        {{0, 0, 0, 1, 0x41, 1, 2}, false},
        {{0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 1, 0x65, 9}, true},
        {{0, 0, 0, 1, 0x06, 5, 0, 0, 1, 0x21, 0, 0, 1, 0x65}, false},  // the first slice decides
        {{0x65, 0x65, 0x65}, false},
        {{}, false},
        {{0, 0, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCardRecordingFile::HoldsIdrPicture(c.bytes.data(), static_cast<int>(c.bytes.size())), c.idr);
}

TEST(CardFolderTest, ConfiguredFolderWinsOverRemovableVolumes)
{
    const std::string dir = cardtest::TempDir("locate");
    EXPECT_EQ(CCardFolder::Locate(dir), "");
    cardtest::MakeFolder(dir + "/MANUAL");
    EXPECT_EQ(CCardFolder::Locate(dir), dir);
    EXPECT_EQ(CCardFolder::Locate(dir + "/missing"), "");
    // The scan of removable volumes runs on any machine (usually finding none).
    for (const std::string& m : CCardFolder::RemovableMountPoints())
        EXPECT_FALSE(m.empty());
    cardtest::RemoveTree(dir);
}

}  // namespace
