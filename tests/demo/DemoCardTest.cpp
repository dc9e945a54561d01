// The demo card generator: card layout and names, the camera's settings store, and generated
// recordings read back chunk by chunk (key frames, NAL layout, sound packets, telemetry lines,
// interleaving by time), decoded pictures, and what ffprobe sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "media/CAVIExtractor.h"
#include "platform/CardLib.h"
#include "output/BitmapFont.h"
#include "media/CivilTime.h"
#include "media/Trips.h"
#include "demo/DemoCard.h"
#include "demo/DemoDrive.h"
#include "media/RmcSentence.h"

namespace fs = std::filesystem;

namespace {

// 524288 bytes. The small-card test holds every generated AVI to at least this size.
constexpr int kMinListed = 512 * 1024;

// mkdtemp replaces the six X characters in place, so the template is copied into a writable buffer
// with its own terminating NUL. An empty string means the folder could not be created; callers
// that care assert on it before use.
std::string MakeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset, otherwise the template would land in the
    // root folder.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/democard_test_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char* dir = ::mkdtemp(buf.data());
    return dir ? dir : "";
}

// Owns one temporary folder for the length of a scope. Keep a single owner: a copy would hold the
// same path, and whichever object died first would delete the folder under the other.
class TempDir {
public:
    TempDir() : m_path(MakeTempDir()) {}
    ~TempDir()
    {
        // The error_code overload of remove_all reports failure through ec instead of throwing,
        // which matters because this runs in a destructor. An empty path, left by a failed
        // mkdtemp, is skipped.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Gives a valid spec with small pictures for a test to alter one field at a time; fields not set
// here keep the defaults of DemoRecordingSpec. The ffprobe test spells out 320x180 and 160x96 as
// text, so a change of size here has to be made there too.
DemoRecordingSpec SmallSpec(int kind, const char* stamp, bool dual, int seconds)
{
    DemoRecordingSpec s;
    s.kind = kind;
    s.stamp = stamp;
    s.dual = dual;
    s.seconds = seconds;
    s.frontWidth = 320;
    s.frontHeight = 180;
    s.rearWidth = 160;
    s.rearHeight = 96;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Names and time stamps.

TEST(DemoCardNames, FileNamesAndFolders)
{
    // The kind number selects both the file name's first word and the folder, while dual decides
    // the final letter: D for two channels, S for one.
    struct Case {
        int kind;
        bool dual;
        const char* name;
        const char* folder;
    } cases[] = {
        {0, true, "EVENT_20140301_120000_D.avi", "EVENT"},
        {1, true, "REC_20140301_120000_D.avi", "REC"},
        {2, false, "PARKING_20140301_120000_S.avi", "PARKING"},
        {3, false, "MANUAL_20140301_120000_S.avi", "MANUAL"},
    };
    for (const auto& c : cases) {
        DemoRecordingSpec s;
        s.kind = c.kind;
        s.dual = c.dual;
        s.stamp = "20140301_120000";
        EXPECT_EQ(DemoRecordingFileName(s), c.name);
        EXPECT_EQ(DemoKindFolder(c.kind), c.folder);
    }
    // Kinds outside 0 to 3 have no folder and give an empty string, checked on both sides of the
    // range.
    EXPECT_EQ(DemoKindFolder(4), "");
    EXPECT_EQ(DemoKindFolder(-1), "");
}

// The trips each card holds, by the names and lengths it is made with: the full card's morning
// drive of five one-minute recordings with its event inside, a short second trip the same
// evening, and one more the next morning; the small card's two-recording drive.
TEST(DemoCardNames, TripsOfTheCards)
{
    // Each trip is written as one string: every member name followed by a space, then "|", then a
    // space before each mark. A trip without marks therefore ends in "|", as the single recording
    // of the next morning does.
    const struct {
        bool small;
        std::vector<std::string> trips;  // members, then the marks
    } cases[] = {
        {false,
         {"REC_20261225_091500_D.avi REC_20261225_091600_D.avi REC_20261225_091700_D.avi "
          "REC_20261225_091800_D.avi REC_20261225_091900_D.avi | EVENT_20261225_091722_D.avi",
          "REC_20261225_174210_S.avi REC_20261225_174230_D.avi |", "REC_20261226_083000_D.avi |"}},
        {true, {"REC_20261225_091500_D.avi REC_20261225_091504_S.avi |", "REC_20261226_083000_D.avi |"}},
    };
    for (const auto& c : cases) {
        std::vector<TripRecording> listing;
        // Maps a file name to the stamp at which its drive began. An empty driveStart means the
        // recording begins a drive itself, so its own stamp stands in. Members of one trip must
        // agree on this value.
        std::map<std::string, std::string> driveOf;
        for (const DemoRecordingSpec& spec : DemoCardSpecs(c.small)) {
            TripRecording r = TripRecording::FromName(DemoRecordingFileName(spec));
            // No file is written in this test, so the length comes from the spec, turned into
            // milliseconds, and is marked as known for the trip computation.
            r.lengthMs = spec.seconds * 1000;
            r.lengthKnown = true;
            listing.push_back(r);
            driveOf[r.name] = spec.driveStart.empty() ? spec.stamp : spec.driveStart;
        }
        std::vector<std::string> got;
        for (const Trip& t : ComputeTrips(listing)) {
            std::string text;
            for (const TripRecording& m : t.members) {
                text += m.name + " ";
                // Every member after the first goes on with the first one's drive.
                EXPECT_EQ(driveOf[m.name], driveOf[t.members.front().name]) << m.name;
            }
            text += "|";
            for (const TripMark& m : t.marks)
                text += " " + m.name;
            got.push_back(text);
        }
        // Comparing the whole list checks the number and order of trips as well as what each one
        // holds.
        EXPECT_EQ(got, c.trips) << (c.small ? "small card" : "full card");
    }
}

// Each case spoils one field of a spec that is otherwise valid, so a refusal can be put down to
// that field. The checks cover three things: the call fails, it sets an error text, and nothing
// stays in the folder.
TEST(DemoCardNames, RejectsBadSpecsWithoutLeavingFiles)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The drive start cases sit around the stamp 12:00:00. 12:00:01 is one second after the
    // recording begins, and 10:59:59 is one hour and one second before it; both must be refused.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(DemoRecordingSpec&);
    } cases[] = {
        {"kind", [](DemoRecordingSpec& s) { s.kind = 7; }},
        {"stamp", [](DemoRecordingSpec& s) { s.stamp = "2014-03-01"; }},
        {"seconds", [](DemoRecordingSpec& s) { s.seconds = 0; }},
        {"fps", [](DemoRecordingSpec& s) { s.fps = 0; }},
        {"odd width", [](DemoRecordingSpec& s) { s.frontWidth = 321; }},
        {"rear size", [](DemoRecordingSpec& s) { s.rearHeight = 8; }},
        {"drive start form", [](DemoRecordingSpec& s) { s.driveStart = "yesterday"; }},
        {"drive start later", [](DemoRecordingSpec& s) { s.driveStart = "20140301_120001"; }},
        {"drive start too early", [](DemoRecordingSpec& s) { s.driveStart = "20140301_105959"; }},
    };
    for (const auto& c : cases) {
        DemoRecordingSpec s = SmallSpec(1, "20140301_120000", true, 1);
        c.change(s);
        std::string error;
        EXPECT_FALSE(WriteDemoRecording(dir.path() + "/x.avi", s, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A folder that does not exist.
    std::string error;
    // The parent folder is missing and the writer must not create it; a folder made on the way
    // would also fail the emptiness check below.
    EXPECT_FALSE(WriteDemoRecording(dir.path() + "/missing/x.avi", SmallSpec(1, "20140301_120000", true, 1), &error));
    EXPECT_FALSE(error.empty());
    // Runs after all the refused calls, so a partial file left by any one of them under any name
    // is caught here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// ---------------------------------------------------------------------------------------------
// The small card as a whole.

class SmallCardTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so both tests read the same generated card and
    // must not change it. GoogleTest gives each test a new fixture object, which is why the shared
    // state is static. A failure is only recorded here; each test starts by asserting s_ok and
    // prints s_error.
    static void SetUpTestSuite()
    {
        av_log_set_level(AV_LOG_ERROR);
        s_dir = new TempDir;
        s_progress = new std::vector<std::string>;
        std::string error;
        // The true argument asks for the small card. The callback stores one line per reported
        // step, and needs no capture because s_progress is static.
        s_ok = MakeDemoCard(s_dir->path() + "/card", true, &error,
                            [](const DemoCardStep& step) { s_progress->push_back(step.line); });
        s_error = error;
    }
    // Runs after the last test of the suite. Deleting the TempDir removes the card from disk here
    // instead of leaving that to the end of the process.
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_progress;
        s_dir = nullptr;
        s_progress = nullptr;
    }
    static std::string Card() { return s_dir->path() + "/card"; }

    // Held by pointer so that the folder is made in SetUpTestSuite and not during static
    // initialisation, when it would be created even if these tests were filtered out.
    static TempDir* s_dir;
    static std::vector<std::string>* s_progress;
    static bool s_ok;
    static std::string s_error;
};

TempDir* SmallCardTest::s_dir = nullptr;
std::vector<std::string>* SmallCardTest::s_progress = nullptr;
bool SmallCardTest::s_ok = false;
std::string SmallCardTest::s_error;

TEST_F(SmallCardTest, FoldersNamesAndKinds)
{
    ASSERT_TRUE(s_ok) << s_error;
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        EXPECT_TRUE(fs::is_directory(Card() + "/" + sub)) << sub;

    std::map<std::string, int> perKind;
    std::set<std::string> days;
    // Stamps have the form YYYYMMDD_HHMMSS with fixed width and leading zeros, so comparing them
    // as strings puts them in time order.
    std::string newest, oldest;
    int dual = 0, single = 0, total = 0;
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL"}) {
        for (const auto& e : fs::directory_iterator(Card() + "/" + sub)) {
            const std::string name = e.path().filename().string();
            ++total;
            // KIND_YYYYMMDD_HHMMSS_D.avi / _S.avi, the kind word matching the folder.
            ASSERT_EQ(name.rfind(std::string(sub) + "_", 0), 0u) << name;
            // What follows the kind word: 15 characters of stamp and 6 of ending. For
            // REC_20261225_091500_D.avi this is "20261225_091500_D.avi", 21 characters, with the
            // channel letter at index 16. The length is asserted first so that the fixed positions
            // used below exist.
            const std::string rest = name.substr(std::strlen(sub) + 1);
            ASSERT_EQ(rest.size(), 21u) << name;
            CivilTime t;
            EXPECT_TRUE(CivilTime::FromStamp(rest.substr(0, 15), &t)) << name;
            EXPECT_TRUE(rest.substr(15) == "_D.avi" || rest.substr(15) == "_S.avi") << name;
            (rest[16] == 'D' ? dual : single)++;
            ++perKind[sub];
            days.insert(rest.substr(0, 8));
            const std::string stamp = rest.substr(0, 15);
            if (newest.empty() || stamp > newest)
                newest = stamp;
            if (oldest.empty() || stamp < oldest)
                oldest = stamp;
            EXPECT_GE(static_cast<long long>(fs::file_size(e.path())), kMinListed) << name;
        }
    }
    EXPECT_GE(total, 8);
    // An entry is added when a folder's first file is met, so four entries mean that none of the
    // four folders is empty.
    EXPECT_EQ(perKind.size(), 4u);
    for (const auto& k : perKind)
        EXPECT_GE(k.second, 1) << k.first;
    EXPECT_GT(dual, single);
    EXPECT_GE(single, 1);
    // The first eight characters are the date, so the card must reach over at least two calendar
    // days.
    EXPECT_NE(newest.substr(0, 8), oldest.substr(0, 8));
    // The progress callback must report once for each recording, with no extra step for the
    // folders or the settings file.
    EXPECT_EQ(s_progress->size(), static_cast<size_t>(total));
    // No temporary files left behind.
    for (const auto& e : fs::recursive_directory_iterator(Card()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Checks the stored settings as raw bytes first (size limit, line ends), then by structure against
// the factory text, and last by the sum of the storage shares.
TEST_F(SmallCardTest, CameraSettingsStore)
{
    ASSERT_TRUE(s_ok) << s_error;
    FILE* f = std::fopen((Card() + "/SETTING/CAMERA.DAT").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    ASSERT_FALSE(text.empty());
    // The store must fit in kCardSettingsMax bytes; the count includes the CR and LF of each line.
    ASSERT_LE(text.size(), static_cast<size_t>(kCardSettingsMax));
    // Every line ends in CRLF; no bare LF or CR.
    for (size_t i = 0; i < text.size(); ++i) {
        // Checked in both directions: an LF needs a CR before it, and a CR needs an LF after it.
        // The index tests keep the look back and the look ahead inside the text.
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::string factory = CardLib_FactorySettingsText();
    EXPECT_NE(text, factory);  // a user changed some values
    // Same sections and keys as the factory text, in the same order; the storage shares
    // still add up to 100.
    auto keys = [](const std::string& t) {
        // Reduces a text to one entry per line. If the last line has no LF, nl is npos, the
        // oversized count in substr is cut off at the end of the text, and pos then moves to the
        // end and stops the loop.
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < t.size()) {
            size_t nl = t.find('\n', pos);
            std::string line = t.substr(pos, nl - pos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Keeps the part before '='. A line without one gives npos and is kept whole, so
            // section headings are compared too, while changed values are ignored.
            out.push_back(line.substr(0, line.find('=')));
            pos = nl == std::string::npos ? t.size() : nl + 1;
        }
        return out;
    };
    EXPECT_EQ(keys(text), keys(factory));
    int shares = 0;
    // The leading LF ties each key to the start of a line, so a longer key that merely ends in the
    // same word cannot match. atoi then reads the digits and stops at the CR.
    for (const char* k : {"\nconst=", "\npark=", "\nevent=", "\nmanual="}) {
        size_t p = text.find(k);
        ASSERT_NE(p, std::string::npos) << k;
        shares += std::atoi(text.c_str() + p + std::strlen(k));
    }
    EXPECT_EQ(shares, 100);
}

// ---------------------------------------------------------------------------------------------
// One recording read back chunk by chunk.

struct ChunkRecord {
    // The four-character chunk tag: two digits for the stream number and two letters for the
    // content, such as "00dc" for front pictures, "wb" for sound and "tx" for telemetry text.
    std::string tag;
    std::vector<uint8_t> data;
};

// Reads a recording's chunks in file order. If the file does not open, the result is empty, so
// callers assert on the content. info may be null when the caller has no use for it. The extractor
// belongs to the caller because the read-back test still asks it for picture size and sound format
// after Close.
std::vector<ChunkRecord> ReadAllChunks(const std::string& path, _tagMediaInfo* info, CAVIExtractor& avi)
{
    std::vector<ChunkRecord> out;
    if (avi.Open(path.c_str(), info) == 0)
        return out;
    std::vector<unsigned char> buf(kPacketBufferSize);
    for (;;) {
        // Five zeroed bytes for a tag of four, so it stays NUL-terminated.
        char tag[5] = {};
        // size goes in as the capacity of the buffer and comes back as the length of the chunk, so
        // it has to be set again for each call. Left alone, one short chunk would shrink the room
        // offered to the next.
        int size = static_cast<int>(buf.size());
        // The reader runs on past the data list into the index; the chunks end there.
        if (avi.ParseMedia(tag, buf.data(), &size) <= 0 || std::memcmp(tag, "idx1", 4) == 0)
            break;
        out.push_back(ChunkRecord{std::string(tag, 4), std::vector<uint8_t>(buf.begin(), buf.begin() + size)});
    }
    avi.Close();
    return out;
}

// NAL unit types of an Annex B access unit, checking that every start code is four bytes.
std::vector<int> NalTypes(const std::vector<uint8_t>& au, bool* allLong)
{
    std::vector<int> types;
    *allLong = true;
    // Looks for the pattern 00 00 01. H.264 escapes that pattern inside a NAL unit's payload, so a
    // match is a real start code. The bound i + 3 leaves room for the header byte after it.
    for (size_t i = 0; i + 3 < au.size(); ++i) {
        // A four-byte start code has one more zero in front. A match at index 0, or after a
        // non-zero byte, is therefore the three-byte form. The type is the low five bits of the
        // header byte: 0x67 gives 7, 0x41 gives 1.
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            if (i == 0 || au[i - 1] != 0)
                *allLong = false;
            if (i + 3 < au.size())
                types.push_back(au[i + 3] & 0x1F);
            // Together with the loop's own step this moves on three bytes, from the start code to
            // the header byte.
            i += 2;
        }
    }
    return types;
}

struct GpsFields {
    std::vector<std::string> f;
};

// Empty fields are kept, since the RMC fields are addressed by position: "a,,b" gives three
// entries, the middle one empty. An empty input gives one empty entry.
std::vector<std::string> SplitCommas(const std::string& s)
{
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t c = s.find(',', pos);
        out.push_back(s.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
        if (c == std::string::npos)
            return out;
        pos = c + 1;
    }
}

// ddmm.mmmm to decimal degrees, as the viewer converts it.
double NmeaDegrees(double v)
{
    // Worked example: 3733.9629 becomes 37.339629; the whole part is 37 degrees, and the rest,
    // .339629 * 100 / 60, is 0.5660483, giving 37.5660483. Scaling the fraction by 100 brings back
    // the minutes, and 60 of them make a degree.
    double x = v * 0.01;
    double whole = std::trunc(x);
    return whole + (x - whole) * 100.0 / 60.0;
}

struct TrackCase {
    // Also becomes part of the GoogleTest name through the generator at the instantiation, so it
    // has to be unique in the list and hold no spaces or punctuation.
    const char* what;
    DemoRecordingSpec spec;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const TrackCase& c, std::ostream* os)
{
    *os << c.what;
}

// Runs the one test body below for each TrackCase in the list; the conditions on the spec inside
// that body choose which expectations apply.
class RecordingReadBackTest : public ::testing::TestWithParam<TrackCase> {
protected:
    void SetUp() override { av_log_set_level(AV_LOG_ERROR); }
};

// Writes the recording, reads it back, then walks the chunks once. Each stream's time is worked
// out from how many chunks or samples of it came before, not read from the file, and these times
// are then used to check how the streams are interleaved.
TEST_P(RecordingReadBackTest, ChunksAsTheCameraWritesThem)
{
    const DemoRecordingSpec& spec = GetParam().spec;
    TempDir dir;
    const std::string path = dir.path() + "/" + DemoRecordingFileName(spec);
    std::string error;
    ASSERT_TRUE(WriteDemoRecording(path, spec, &error)) << error;
    EXPECT_GE(static_cast<long long>(fs::file_size(path)), spec.minBytes);

    CAVIExtractor avi;
    _tagMediaInfo info;
    std::vector<ChunkRecord> chunks = ReadAllChunks(path, &info, avi);
    ASSERT_FALSE(chunks.empty());
    // The number of pictures in one channel; front and rear must both have it when the recording
    // is dual.
    const int frames = spec.seconds * spec.fps;
    EXPECT_EQ(info.nFrameCount0, frames);
    EXPECT_EQ(info.nFrameCount1, spec.dual ? static_cast<uint32_t>(frames) : 0u);
    EXPECT_EQ(info.nFps0, static_cast<uint32_t>(spec.fps));
    // Filled as width, then height.
    int size[2];
    avi.GetVideoSize(size, 0);
    EXPECT_EQ(size[0], spec.frontWidth);
    EXPECT_EQ(size[1], spec.frontHeight);
    if (spec.dual) {
        avi.GetVideoSize(size, 1);
        EXPECT_EQ(size[0], spec.rearWidth);
        EXPECT_EQ(size[1], spec.rearHeight);
    }
    int bits = 0, rate = 0;
    avi.GetAudioFormat(&bits, &rate);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(rate, 8000);

    // Stream numbers follow the channels: a rear camera takes 01 and moves sound to 02 and text to
    // 03, while with one camera sound is 01 and text 02.
    const std::string front = "00dc", rear = "01dc", audio = spec.dual ? "02wb" : "01wb",
                      text = spec.dual ? "03tx" : "02tx";
    int nFront = 0, nRear = 0, nG = 0, nGps = 0, nSpikes = 0;
    int spikeRun = 0, longestSpike = 0;  // consecutive G-sensor lines (10 a second) of the jolt
    long long samples = 0;
    double lastTime = -1;
    int maxAbsX = 0;
    int loudSeconds = 0, seconds = 0;  // whole-second instants, and those with a beep's level
    std::vector<size_t> audioSizes;
    std::string parkedAt;
    CivilTime start;
    ASSERT_TRUE(CivilTime::FromStamp(spec.stamp, &start));
    // Playing starts at a front key frame: nothing of the recording comes before the first one.
    EXPECT_EQ(chunks.front().tag, front);
    for (const auto& c : chunks) {
        double t;
        bool side = true;  // sound or text: comes after the pictures of its instant
        if (c.tag == front) {
            side = false;
            // A key frame is due at pictures 0, 24, 48 and so on, counted per channel whatever the
            // frame rate.
            const bool key = nFront % 24 == 0;
            bool allLong = false;
            std::vector<int> types = NalTypes(c.data, &allLong);
            // The header byte follows a four-byte start code at index 4, so at least five bytes
            // must exist before it is read. This one is an ASSERT because going on would read out
            // of bounds.
            ASSERT_GE(c.data.size(), 5u);
            EXPECT_TRUE(allLong) << "front " << nFront;
            if (key) {
                // 7, 8 and 5 are the sequence parameters, the picture parameters and an IDR slice:
                // all a decoder needs to start at this picture without anything earlier.
                EXPECT_EQ(types, (std::vector<int>{7, 8, 5})) << "front " << nFront;
            } else {
                // 0x41 is the header of a non-IDR slice (type 1) that other pictures may refer to.
                EXPECT_EQ(c.data[4], 0x41) << "front " << nFront;
                EXPECT_EQ(types, (std::vector<int>{1})) << "front " << nFront;
            }
            // The increment comes after the value is used, so picture 0 is at 0 s and nFront
            // afterwards counts the pictures seen so far.
            t = static_cast<double>(nFront++) / spec.fps;
        } else if (spec.dual && c.tag == rear) {
            side = false;
            // nFront has already been raised for this instant, so the rear count must be exactly
            // one behind. A missing rear picture or two fronts in a row break this.
            ASSERT_EQ(nRear + 1, nFront) << "rear frame must follow the front frame of its instant";
            const bool key = nRear % 24 == 0;
            bool allLong = false;
            std::vector<int> types = NalTypes(c.data, &allLong);
            EXPECT_TRUE(allLong);
            if (key)
                EXPECT_EQ(types, (std::vector<int>{7, 8, 5})) << "rear " << nRear;
            else
                EXPECT_EQ(c.data[4], 0x41) << "rear " << nRear;
            t = static_cast<double>(nRear++) / spec.fps;
        } else if (c.tag == audio) {
            audioSizes.push_back(c.data.size());
            EXPECT_EQ(c.data.size() % 2, 0u);
            // The time of the packet's first sample, taken before its samples are added. With 1920
            // samples to a packet, the third one starts at 3840 / 8000 = 0.48 s.
            t = samples / 8000.0;
            // The beep at every whole second (only on a recording for the A/V trace): loud samples
            // within its first 60 ms.
            const size_t n = c.data.size() / 2;
            for (size_t i = 0; i < n; ++i) {
                const long long s = samples + static_cast<long long>(i);
                // Looks 100 samples, 12.5 ms, into each whole second, at samples 100, 8100 and so
                // on. The condition holds once per second of sound, so seconds also proves that no
                // second is missing.
                if (s % 8000 == 100) {
                    int peak = 0;
                    // Takes the peak of up to 16 samples, since a single one could fall near a
                    // zero crossing of the tone. The window is cut short at the end of the packet.
                    for (size_t j = i; j < std::min(n, i + 16); ++j) {
                        // Samples are 16-bit little-endian; the cast brings back the sign after
                        // the two bytes are joined.
                        int16_t v = static_cast<int16_t>(c.data[2 * j] | c.data[2 * j + 1] << 8);
                        peak = std::max(peak, std::abs(static_cast<int>(v)));
                    }
                    ++seconds;
                    if (peak >= 8000)
                        ++loudSeconds;
                }
            }
            samples += static_cast<long long>(n);
        } else if (c.tag == text) {
            ASSERT_FALSE(c.data.empty());
            EXPECT_EQ(std::find(c.data.begin(), c.data.end(), 0), c.data.end()) << "NUL in a text line";
            const std::string line(c.data.begin(), c.data.end());
            if (line[0] == 'M') {
                ASSERT_EQ(line.size(), 4u);
                // The axis is stored as one byte around 128 with its direction reversed: byte 48
                // is x = 80 and byte 208 is x = -80. The cast to uint8_t is needed because char
                // may be signed.
                const int x = 128 - static_cast<uint8_t>(line[1]);
                maxAbsX = std::max(maxAbsX, std::abs(x));
                if (std::abs(x) >= 80)
                    ++nSpikes;
                // The run uses a lower limit than the spike count, 45 against 80, so it measures
                // the whole jolt and not just its peak. One line below 45 sets it back to zero.
                spikeRun = std::abs(x) >= 45 ? spikeRun + 1 : 0;
                longestSpike = std::max(longestSpike, spikeRun);
                // Line n belongs to the middle of its tenth of a second: 0.05 s, 0.15 s and so on.
                t = (nG++ + 0.5) / 10.0;
            } else {
                ASSERT_EQ(line.rfind("G$GPRMC,", 0), 0u) << line;
                // Checksum over the text between '$' and '*'.
                const size_t star = line.rfind('*');
                ASSERT_NE(star, std::string::npos);
                unsigned cs = 0;
                // Starts at 2 because the line opens with the store's own 'G' followed by '$';
                // neither is part of the NMEA checksum.
                for (size_t i = 2; i < star; ++i)
                    cs ^= static_cast<unsigned char>(line[i]);
                EXPECT_EQ(std::strtoul(line.c_str() + star + 1, nullptr, 16), cs) << line;
                const std::vector<std::string> f = SplitCommas(line);
                // Field 9, the date, is the highest one read below. Field 0 is the sentence name,
                // so the time is field 1.
                ASSERT_GE(f.size(), 10u) << line;
                // UTC = local time of that second - 9 hours.
                const CivilTime utc = start.Plus(nGps - 9 * 3600);
                char hms[16], dmy[16];
                std::snprintf(hms, sizeof hms, "%02d%02d%02d.00", utc.hour, utc.minute, utc.second);
                std::snprintf(dmy, sizeof dmy, "%02d%02d%02d", utc.day, utc.month, utc.year % 100);
                EXPECT_EQ(f[1], hms);
                EXPECT_EQ(f[9], dmy);
                // With the flag set, the first three lines carry status V and the position checks
                // are skipped for them. In the three-second event case that covers all of its
                // lines.
                const bool wantValid = !(spec.invalidGpsAtStart && nGps < 3);
                EXPECT_EQ(f[2], wantValid ? "A" : "V") << line;
                if (wantValid) {
                    EXPECT_EQ(f[4], "N");
                    EXPECT_EQ(f[6], "E");
                    // 0.02 degrees of latitude is about 2.2 km, so the drive has to stay near this
                    // point.
                    EXPECT_NEAR(NmeaDegrees(std::atof(f[3].c_str())), 37.5660483, 0.02) << line;
                    EXPECT_NEAR(NmeaDegrees(std::atof(f[5].c_str())), 126.9779299, 0.02) << line;
                    // RMC gives speed in knots; one knot is 1.852 km/h.
                    const double kmh = std::atof(f[7].c_str()) * 1.852;
                    EXPECT_GE(kmh, 0.0);
                    EXPECT_LT(kmh, 130.0);
                    const double course = std::atof(f[8].c_str());
                    EXPECT_GE(course, 0.0);
                    EXPECT_LT(course, 360.0);
                    if (spec.kind == 2) {
                        // A parked car stands still.
                        EXPECT_EQ(kmh, 0.0) << line;
                        // The first fix is remembered as text and later ones are compared as text,
                        // so not even the last printed digit may move while parked.
                        if (parkedAt.empty())
                            parkedAt = f[3] + f[5];
                        EXPECT_EQ(f[3] + f[5], parkedAt) << line;
                    }
                }
                // GPS line n belongs to whole second n.
                t = nGps++;
            }
        } else {
            ADD_FAILURE() << "unexpected tag " << c.tag;
            // An unknown tag gives no time to t, so the order checks below must be skipped.
            continue;
        }
        if (side) {
            // Every front picture up to this instant (and its rear picture) is already written.
            const int due = static_cast<int>(std::floor(t * spec.fps + 1e-6)) + 1;
            EXPECT_GE(nFront, std::min(due, frames)) << c.tag << " at " << t << " s";
            if (spec.dual) {
                EXPECT_EQ(nRear, nFront) << c.tag << " at " << t << " s";
            }
        }
        // Chunks come in media-time order.
        EXPECT_GE(t, lastTime - 1e-9) << c.tag;
        // Keeps the latest time seen, so small steps back within the tolerance cannot add up.
        lastTime = std::max(lastTime, t);
    }
    EXPECT_EQ(nFront, frames);
    EXPECT_EQ(nRear, spec.dual ? frames : 0);
    EXPECT_EQ(samples, spec.seconds * 8000LL);
    // Sound in packets of one sound slot (240 ms, 3840 bytes); only the last may be shorter.
    ASSERT_FALSE(audioSizes.empty());
    // Two seconds of sound are 32000 bytes: eight packets of 3840 and a last one of 1280. Writing
    // i + 1 < size leaves the last one out.
    for (size_t i = 0; i + 1 < audioSizes.size(); ++i)
        EXPECT_EQ(audioSizes[i], 3840u) << "sound packet " << i;
    EXPECT_GT(audioSizes.back(), 0u);
    EXPECT_LE(audioSizes.back(), 3840u);
    // Fixes the number of instants examined first, so the comparison with loudSeconds below cannot
    // pass merely because nothing was sampled.
    ASSERT_EQ(seconds, spec.seconds);
    if (spec.syncFlash)
        EXPECT_EQ(loudSeconds, seconds) << "a whole second without its beep";
    else  // the thump of a hard stop (0.35 s) can reach one whole second, a beep every one
        EXPECT_LE(loudSeconds, 1) << "a beep in a recording that a person listens to";
    EXPECT_EQ(nG, spec.seconds * 10);
    EXPECT_EQ(nGps, spec.gps ? spec.seconds : 0);
    if (spec.hardBraking) {
        EXPECT_GT(nSpikes, 0) << "max |x| " << maxAbsX;
        // At least 1.5 s, so the window's one sample a second always lands in it.
        EXPECT_GE(longestSpike, 15);
    }
    else
        EXPECT_LT(maxAbsX, 40);
}

// A case that differs from SmallSpec in more than its arguments is built by a lambda called on the
// spot, which lets the changed fields stand inside the list.
INSTANTIATE_TEST_SUITE_P(
    Specs, RecordingReadBackTest,
    ::testing::Values(
        TrackCase{"EventTwoChannels", [] {
                      // Starts at 23:30:58 on the last day of the year, so its three GPS lines run
                      // over a minute: 14:30:58, 14:30:59 and 14:31:00 in UTC.
                      DemoRecordingSpec s = SmallSpec(0, "20261231_233058", true, 3);
                      s.hardBraking = true;
                      s.invalidGpsAtStart = true;
                      return s;
                  }()},
        TrackCase{"RegularOneChannel", SmallSpec(1, "20140301_120000", false, 2)},
        TrackCase{"OneChannelWithoutGps", [] {
                      DemoRecordingSpec s = SmallSpec(1, "20140301_130000", false, 2);
                      s.gps = false;
                      return s;
                  }()},
        TrackCase{"ParkingTwoChannels", SmallSpec(2, "20140301_020000", true, 2)},
        TrackCase{"ForTheAvTrace", [] {
                      DemoRecordingSpec s = SmallSpec(1, "20140301_140000", true, 2);
                      s.syncFlash = true;
                      return s;
                  }()},
        TrackCase{"LargeMinimum", [] {
                      // The plain scene does not reach this size: detail and bits are raised.
                      DemoRecordingSpec s = SmallSpec(3, "20140301_120000", false, 2);
                      // 921600 bytes for two seconds. The read-back test compares the file size
                      // with this same field.
                      s.minBytes = 900 * 1024;
                      return s;
                  }()}),
    [](const ::testing::TestParamInfo<TrackCase>& p) { return std::string(p.param.what); });

// ---------------------------------------------------------------------------------------------
// Captions.

TEST(DemoCardFont, CaptionCharactersAndDrawing)
{
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz/:.-%"))
        EXPECT_NE(BitmapFont::Glyph(c), nullptr) << c;
    // A null glyph has two meanings here: '~' has no drawing, and a space has none either but is a
    // valid caption character.
    EXPECT_EQ(BitmapFont::Glyph('~'), nullptr);
    EXPECT_EQ(BitmapFont::Glyph(' '), nullptr);  // drawn as a blank

    // "1" at scale 2 at (10, 10) on mid grey: its lit pixels only inside the glyph box, the
    // outline dark, nothing touched outside box + outline.
    const int w = 40, h = 40;
    // The chroma planes start at 100 and 150, away from the neutral 128, so that a write by Draw
    // can be told from an untouched plane. They have half the width and height of the luma plane.
    std::vector<uint8_t> y(w * h, 128), u(w / 2 * h / 2, 100), v(w / 2 * h / 2, 150);
    YuvPicture pic(y.data(), w, u.data(), w / 2, v.data(), w / 2, w, h);
    BitmapFont::Draw(pic, 10, 10, "1", 2, 235);
    // Seven rows of five pixels, with bit 0x10 as the leftmost column. At scale 2 the glyph covers
    // 10 by 14 pixels, x from 10 to 19 and y from 10 to 23.
    const uint8_t* rows = BitmapFont::Glyph('1');
    for (int yy = 0; yy < h; ++yy) {
        for (int xx = 0; xx < w; ++xx) {
            const int gx = (xx - 10) / 2, gy = (yy - 10) / 2;
            // The comparison with 10 is needed besides the limits on gx and gy: integer division
            // rounds toward zero, so pixel 9 would give (9 - 10) / 2 = 0 and pass for the first
            // column.
            const bool inBox = xx >= 10 && yy >= 10 && gx < 5 && gy < 7;
            const bool lit = inBox && (rows[gy] & (0x10 >> gx));
            // The box widened by the outline, one scaled pixel or 2 real ones on each side: x from
            // 8 to 21 and y from 8 to 25. Inside it an unlit pixel may be outline (16) or
            // untouched (128).
            const bool nearBox = xx >= 8 && yy >= 8 && xx < 10 + 10 + 2 && yy < 10 + 14 + 2;
            if (lit)
                EXPECT_EQ(y[yy * w + xx], 235) << xx << "," << yy;
            else if (!nearBox)
                EXPECT_EQ(y[yy * w + xx], 128) << xx << "," << yy;
            else
                EXPECT_TRUE(y[yy * w + xx] == 16 || y[yy * w + xx] == 128) << xx << "," << yy;
        }
    }
    // Text pixels are neutral in colour.
    EXPECT_EQ(u[(11 / 2) * (w / 2) + 14 / 2], 128);
}

// ---------------------------------------------------------------------------------------------
// A recording that continues the drive of the one before it.

struct Fix {
    // Latitude and longitude in decimal degrees, speed in km/h.
    double lat, lon, kmh;
};

// Picks GPS lines by their opening text, not by chunk tag, because the text stream's number
// depends on the channels. Lines without a valid fix are dropped, so an index equals the second
// only if all lines are valid; the caller checks the count for that reason.
std::vector<Fix> GpsFixes(const std::string& path)
{
    CAVIExtractor avi;
    std::vector<Fix> out;
    for (const auto& c : ReadAllChunks(path, nullptr, avi)) {
        const std::string line(c.data.begin(), c.data.end());
        if (line.rfind("G$GPRMC,", 0) != 0)
            continue;
        const std::vector<std::string> f = SplitCommas(line);
        if (f.size() >= 10 && f[2] == "A")
            out.push_back(Fix{NmeaDegrees(std::atof(f[3].c_str())), NmeaDegrees(std::atof(f[5].c_str())),
                              std::atof(f[7].c_str()) * 1.852});
    }
    return out;
}

// Compares three recordings: a, then b that continues a's drive, and c that has b's start time but
// begins a drive of its own. Only driveStart differs between b and c, so any difference in
// position comes from it.
TEST(DemoRecordingDrive, ContinuedDriveCarriesOnWhereTheLastEnded)
{
    av_log_set_level(AV_LOG_ERROR);
    TempDir dir;
    DemoRecordingSpec first = SmallSpec(1, "20140301_120000", false, 2);
    // Starts two seconds after the first one, exactly where that recording ends.
    DemoRecordingSpec next = SmallSpec(1, "20140301_120002", false, 2);
    next.driveStart = first.stamp;
    DemoRecordingSpec other = SmallSpec(1, "20140301_120002", false, 2);
    std::string error;
    ASSERT_TRUE(WriteDemoRecording(dir.path() + "/a.avi", first, &error)) << error;
    ASSERT_TRUE(WriteDemoRecording(dir.path() + "/b.avi", next, &error)) << error;
    ASSERT_TRUE(WriteDemoRecording(dir.path() + "/c.avi", other, &error)) << error;
    const std::vector<Fix> a = GpsFixes(dir.path() + "/a.avi"), b = GpsFixes(dir.path() + "/b.avi"),
                           c = GpsFixes(dir.path() + "/c.avi");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    ASSERT_EQ(c.size(), 2u);
    auto metres = [](const Fix& p, const Fix& q) {
        // A flat approximation that is good enough over a few metres: a degree of latitude is
        // about 111320 m, and a degree of longitude shrinks with the cosine of the latitude.
        const double dy = (p.lat - q.lat) * 111320.0;
        const double dx = (p.lon - q.lon) * 111320.0 * std::cos(p.lat * 3.14159265358979 / 180.0);
        return std::hypot(dx, dy);
    };
    // One second of driving between the last fix of a and the first of b.
    const double step = metres(a[1], b[0]);
    EXPECT_GT(step, 0.0);
    // Dividing km/h by 3.6 gives metres per second, the distance covered in the one second between
    // the fixes. At 60 km/h the limit is 16.7 * 1.2 + 1, about 21 m, which leaves room for
    // rounding in the sentences.
    EXPECT_LT(step, std::max(a[1].kmh, b[0].kmh) / 3.6 * 1.2 + 1.0);
    EXPECT_NEAR(a[1].kmh, b[0].kmh, 15.0);
    // A drive of its own starting at the same moment is somewhere else.
    EXPECT_GT(metres(c[0], b[0]), 1.0);
}

// A drive cut in two: the sound (noise, engine phase) and every telemetry line of the two
// recordings are those of the same drive made as one recording.
TEST(DemoRecordingDrive, ADriveCutInTwoSoundsAndReadsAsOne)
{
    av_log_set_level(AV_LOG_ERROR);
    TempDir dir;
    // Four seconds in one piece, against two recordings of two seconds with the same start and the
    // cut at 12:00:02.
    DemoRecordingSpec whole = SmallSpec(1, "20140301_120000", false, 4);
    DemoRecordingSpec first = SmallSpec(1, "20140301_120000", false, 2);
    DemoRecordingSpec next = SmallSpec(1, "20140301_120002", false, 2);
    next.driveStart = first.stamp;
    std::string error;
    // Naming std::pair in the first element fixes the type of the list, so the other two can be
    // plain braces.
    for (const auto& [spec, file] : {std::pair{whole, "/whole.avi"}, {first, "/a.avi"}, {next, "/b.avi"}})
        ASSERT_TRUE(WriteDemoRecording(dir.path() + file, spec, &error)) << error;
    struct Streams {
        std::vector<uint8_t> sound;
        std::vector<std::string> lines;
    };
    // Appends to the Streams it is given, so reading two files into the same one joins them. Only
    // the last two letters of the tag are compared, which leaves the stream number out of it.
    auto read = [&](const char* file, Streams* s) {
        CAVIExtractor avi;
        for (const auto& c : ReadAllChunks(dir.path() + file, nullptr, avi)) {
            if (c.tag.compare(2, 2, "wb") == 0)
                s->sound.insert(s->sound.end(), c.data.begin(), c.data.end());
            else if (c.tag.compare(2, 2, "tx") == 0)
                s->lines.emplace_back(c.data.begin(), c.data.end());
        }
    };
    Streams one, cut;
    read("/whole.avi", &one);
    read("/a.avi", &cut);
    // Must be taken before the second file is added, as it marks where the cut lies.
    const size_t firstBytes = cut.sound.size();
    read("/b.avi", &cut);
    // Four seconds of 8000 samples at two bytes each, 64000 bytes. Joined bytes are compared
    // instead of packets because two seconds, 16000 samples, are not a whole number of 1920-sample
    // packets, so packets fall differently after the cut.
    ASSERT_EQ(one.sound.size(), size_t(4 * 8000 * 2));
    ASSERT_EQ(firstBytes, one.sound.size() / 2);
    // Gives the first place where the two differ; the byte offset halved is the sample number
    // shown in the message.
    const auto differs = std::mismatch(one.sound.begin(), one.sound.end(), cut.sound.begin(), cut.sound.end());
    EXPECT_TRUE(differs.first == one.sound.end())
        << "the sound does not run on across the cut: first difference at sample "
        << (differs.first - one.sound.begin()) / 2;
    EXPECT_EQ(one.lines, cut.lines);
}

// ---------------------------------------------------------------------------------------------
// Decoded pictures: the flash of every whole second, the picture sizes.

double BorderMean(const AVFrame* f)
{
    // Average brightness of the outermost pixels. The rows and columns both include the corners,
    // so n is twice the width plus the height: 1000 for a picture of 320 by 180.
    long long sum = 0, n = 0;
    for (int x = 0; x < f->width; ++x) {
        // Rows are stepped by linesize, not width, because a decoder may pad its rows.
        sum += f->data[0][x] + f->data[0][(f->height - 1) * f->linesize[0] + x];
        n += 2;
    }
    for (int y = 0; y < f->height; ++y) {
        sum += f->data[0][y * f->linesize[0]] + f->data[0][y * f->linesize[0] + f->width - 1];
        n += 2;
    }
    return static_cast<double>(sum) / static_cast<double>(n);
}

// Decodes both channels of a recording made with and without the flash, and uses the brightness of
// the border to tell flash pictures from ordinary ones.
TEST(DemoRecordingPictures, DecodeWithFlashOnEveryWholeSecondOnlyWhenAsked)
{
    av_log_set_level(AV_LOG_ERROR);
    for (const bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "sync flash" : "no sync flash (the demo card's pictures)");
        TempDir dir;
        DemoRecordingSpec spec = SmallSpec(1, "20140301_120000", true, 3);
        spec.syncFlash = flash;
        const std::string path = dir.path() + "/r.avi";
        std::string error;
        ASSERT_TRUE(WriteDemoRecording(path, spec, &error)) << error;
        CAVIExtractor avi;
        _tagMediaInfo info;
        std::vector<ChunkRecord> chunks = ReadAllChunks(path, &info, avi);

        // Front and rear are separate H.264 streams of different sizes, so each gets a decoder of
        // its own.
        for (const char* tag : {"00dc", "01dc"}) {
            const bool isFront = std::strcmp(tag, "00dc") == 0;
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            ASSERT_NE(codec, nullptr);
            AVCodecContext* ctx = avcodec_alloc_context3(codec);
            ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
            AVPacket* pkt = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            int decoded = 0;
            // Takes the pictures that are ready and stops when the decoder wants more input or has
            // reached the end. decoded carries on across calls, so it is the picture's index in
            // the whole stream.
            auto take = [&]() {
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    EXPECT_EQ(frame->width, isFront ? spec.frontWidth : spec.rearWidth);
                    EXPECT_EQ(frame->height, isFront ? spec.frontHeight : spec.rearHeight);
                    const double border = BorderMean(frame);
                    // At 30 frames a second the flash falls on pictures 0, 30 and 60. The gap
                    // between the two limits, 200 and 180, keeps a borderline picture from passing
                    // as either.
                    if (flash && decoded % spec.fps == 0)
                        EXPECT_GT(border, 200.0) << tag << " frame " << decoded;
                    else
                        EXPECT_LT(border, 180.0) << tag << " frame " << decoded;
                    ++decoded;
                }
            };
            for (const auto& c : chunks) {
                if (c.tag != tag)
                    continue;
                // av_new_packet allocates the data with the padding that the decoder may read past
                // its end, which the chunk's vector does not have. The unref after sending frees
                // it, so the same packet can be filled again.
                ASSERT_EQ(av_new_packet(pkt, static_cast<int>(c.data.size())), 0);
                std::memcpy(pkt->data, c.data.data(), c.data.size());
                ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
                av_packet_unref(pkt);
                take();
            }
            // A null packet marks the end of the stream and makes the decoder hand out pictures it
            // still holds; without it the count below could come up short.
            avcodec_send_packet(ctx, nullptr);
            take();
            EXPECT_EQ(decoded, spec.seconds * spec.fps) << tag;
            av_frame_free(&frame);
            av_packet_free(&pkt);
            avcodec_free_context(&ctx);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// An outside reader's view of a generated file.

std::string RunCapture(const std::string& command)
{
    // Returns what the command printed on standard output, or an empty string if it could not be
    // started. Error output is captured only when the command redirects it itself.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(DemoRecordingFfprobe, StreamsAndSizes)
{
    // The shell's exit status tells whether ffprobe is on the path; anything but 0 skips the test
    // instead of failing it.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe not installed";
    av_log_set_level(AV_LOG_ERROR);
    TempDir dir;
    DemoRecordingSpec spec = SmallSpec(1, "20140301_120000", true, 2);
    // The folder name is our own mkdtemp result: letters, digits, '/', '_' only.
    const std::string path = dir.path() + "/probe.avi";
    std::string error;
    ASSERT_TRUE(WriteDemoRecording(path, spec, &error)) << error;
    // Prints one line per stream as key=value pairs joined by '|'. ffprobe uses its own field
    // order, not the order asked for here, which is why the expected texts begin with codec_name.
    const std::string out = RunCapture(
        "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,sample_rate,channels,nb_frames "
        "-of compact=p=0:nk=0 '" + path + "' 2>&1");
    EXPECT_NE(out.find("codec_name=h264|codec_type=video|width=320|height=180"), std::string::npos) << out;
    EXPECT_NE(out.find("codec_name=h264|codec_type=video|width=160|height=96"), std::string::npos) << out;
    EXPECT_NE(out.find("codec_name=pcm_s16le|codec_type=audio|sample_rate=8000|channels=1"), std::string::npos)
        << out;
    // Two seconds at the spec's default frame rate, which therefore has to be 30 for this to hold.
    EXPECT_NE(out.find("nb_frames=60"), std::string::npos) << out;
}

// The window makes the demo card after the toolkit has set the user's locale: in a decimal-comma
// one its GPS sentences read "3733,9629", every one a damaged line and no fix on the map.
TEST(DemoCard, GpsSentencesAreSoundInADecimalCommaLocale)
{
    // Puts the number format back for the tests that follow, on the skip path as well. It must be
    // built before the locale is switched, and it copies the name because a later setlocale call
    // may overwrite the string that was returned.
    struct Restore {
        std::string locale = std::setlocale(LC_NUMERIC, nullptr);
        ~Restore() { std::setlocale(LC_NUMERIC, locale.c_str()); }
    } restore;
    // The same locale goes by two spellings on different systems; the second is tried only when
    // the first is refused.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    // No file is needed here: the drive's sentences for seconds 0 to 4 go straight to the sentence
    // check, whose reason is printed if one is refused.
    DemoDrive drive(DemoDrive::Params{});
    for (int s = 0; s < 5; ++s) {
        const std::string line = drive.GpsLine(s);
        std::string why;
        EXPECT_TRUE(IsSoundRmcSentence(line.data(), line.size(), &why)) << line << ": " << why;
    }
}

}  // namespace
