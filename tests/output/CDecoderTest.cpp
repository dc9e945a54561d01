/*
 * Feeds H.264 units to a two-channel decoder and checks what ends up in panes held in memory, in
 * captured JPEG files and in the decoder's own state. Streams are encoded by the fixture as plain
 * colours or with a marked corner; Show passes one unit to DecodeAndShow, and Picture copies back
 * what the pane last presented. Units must go in from the stream's first one, its key frame,
 * because later pictures build on it. A decoder keeps its last picture and settings for each
 * channel, so tests that need a clean start per case make their own instead of using the
 * fixture's.
 */
#include "output/CDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/VideoPane.h"
#include "tests/output/H264Fixture.h"
#include "demo/DemoScene.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// The log level of libavutil holds for the whole process, so it is set once in a global
// environment, which runs before the first test. Rejected packets would otherwise fill the test
// output.
struct QuietLog : ::testing::Environment {
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
};
// The variable exists to make the registration run during static initialization, ahead of
// RUN_ALL_TESTS. GoogleTest owns the environment from then on, so it must not be deleted here.
const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLog);

// With show false the unit is decoded but not painted. The result reports on the pane rather than
// on the decoding, so tests check the picture or its size as well.
bool Show(CDecoder& dec, int channel, VideoPane* pane, const std::vector<uint8_t>& unit,
          bool show = true)
{
    return dec.DecodeAndShow(channel, pane, unit.data(), static_cast<int>(unit.size()), show);
}

// The pane's last presented picture.
struct Shown {
    std::vector<uint8_t> bgr;
    int width = 0, height = 0;
    bool ok = false;
    // Rows are packed, so the stride is width * 3. The view is given a pointer into bgr and must
    // not outlive this object; Picture(pane).view() is fine within one expression, as the
    // temporary lasts until its end.
    View view() const { return View{bgr.data(), width * 3, width, height}; }
};

// Takes a copy, so later presents leave the result unchanged. ok is false if the pane had no
// picture to give.
Shown Picture(const VideoPane& pane)
{
    Shown s;
    s.ok = pane.CopyPicture(s.bgr, &s.width, &s.height);
    return s;
}

// A scratch folder that is deleted with its content when the object goes out of scope.
class TempDir {
public:
    TempDir()
    {
        // The process id separates test runs and the counter separates objects within one run, so
        // two tests do not share files.
        m_path = fs::temp_directory_path() /
                 ("bbv_decoder_" + std::to_string(::getpid()) + "_" + std::to_string(++s_n));
        fs::create_directories(m_path);
    }
    ~TempDir()
    {
        // The overload with an error code is used because a destructor must not throw if the
        // folder cannot be removed.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
    // A plain int, so these objects have to be created from one thread at a time.
    static inline int s_n = 0;
};

class CDecoderTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a decoder that did not start.
    void SetUp() override { ASSERT_TRUE(m_dec.Init()); }
    CDecoder m_dec;
};

// Interleaves two streams of different sizes to show that the channels keep separate state. The
// 4:3 front picture must fill a 2:1 pane completely, so it is stretched without bars.
TEST_F(CDecoderTest, ShowsEachChannelInItsPaneAtPaneSize)
{
    Stream front = Solid(64, 48, 2, kRed);
    Stream rear = Solid(48, 32, 2, kBlue);
    VideoPane frontPane(80, 40), rearPane(30, 20);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Show(m_dec, 0, &frontPane, front.units[i]));
        EXPECT_TRUE(Show(m_dec, 1, &rearPane, rear.units[i]));
    }
    Shown f = Picture(frontPane), r = Picture(rearPane);
    ASSERT_TRUE(f.ok && r.ok);
    EXPECT_EQ(f.width, 80);
    EXPECT_EQ(f.height, 40);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(r.height, 20);
    // The tolerance of 12 leaves room for lossy coding and the colour conversion.
    EXPECT_TRUE(AllNear(f.view(), kRed, 12));
    EXPECT_TRUE(AllNear(r.view(), kBlue, 12));
    EXPECT_EQ(frontPane.PresentCount(), 2u);
    EXPECT_EQ(rearPane.PresentCount(), 2u);
    int w = 0, h = 0;
    // This is the size of the decoded picture, 48 x 32, not that of the 30 x 20 pane.
    m_dec.GetPictureSize(1, &w, &h);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
}

// Decoding and redrawing refuse a channel out of range, while capturing and the setters clamp it
// to 0 or 1, as tests further down show.
TEST_F(CDecoderTest, ChannelsOtherThanFrontAndRearAreRefused)
{
    Stream s = Solid(64, 48, 1, kGrey);
    VideoPane pane(64, 48);
    for (int channel : {-1, 2, 7, 1000}) {
        EXPECT_FALSE(Show(m_dec, channel, &pane, s.units[0])) << channel;
        EXPECT_FALSE(Show(m_dec, channel, nullptr, s.units[0])) << channel;
        EXPECT_FALSE(m_dec.Redraw(channel, &pane)) << channel;
    }
    EXPECT_EQ(pane.PresentCount(), 0u);
    for (int c = 0; c < 2; ++c) {
        int w = -1, h = -1;
        // Starting from -1 proves that the call writes the 0, and that the refused units were not
        // decoded by either channel.
        m_dec.GetPictureSize(c, &w, &h);
        EXPECT_EQ(w, 0) << c;
    }
}

// Each prefix is put in front of a good key frame. FF D8 FF, the start of a JPEG, turns the packet
// away; two matching bytes are not enough. Green and a width of 64 mean decoded, black and 0 mean
// turned away.
TEST_F(CDecoderTest, JpegPacketIsNeverDecoded)
{
    Stream s = Solid(64, 48, 1, kGreen);
    // The decoder skips bytes in front of the first start code, so only the check keeps these
    // packets from being decoded.
    struct Case {
        std::vector<uint8_t> prefix;
        bool decoded;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF}, false},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, false},
        {{0xFF, 0xD8, 0x00}, true},
        {{0xFF, 0x00, 0xFF}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.size());
        // A new decoder for each case, since one that had already decoded a picture would repaint
        // that instead of black.
        CDecoder dec;
        dec.Init();
        VideoPane pane(32, 24);
        std::vector<uint8_t> packet = c.prefix;
        packet.insert(packet.end(), s.units[0].begin(), s.units[0].end());
        EXPECT_TRUE(Show(dec, 0, &pane, packet));
        // Painted either way: the new picture, or the image's present (black) content.
        Shown p = Picture(pane);
        ASSERT_TRUE(p.ok);
        EXPECT_TRUE(AllNear(p.view(), c.decoded ? kGreen : kBlack, 12));
        int w = 0, h = 0;
        dec.GetPictureSize(0, &w, &h);
        EXPECT_EQ(w, c.decoded ? 64 : 0);
    }
    // Too short to carry the marker: handed to the decoder, which rejects it.
    VideoPane pane(16, 16);
    const uint8_t tiny[] = {0xFF, 0xD8};
    EXPECT_TRUE(m_dec.DecodeAndShow(0, &pane, tiny, 2, true));
}

TEST_F(CDecoderTest, JpegPacketRepaintsThePresentPicture)
{
    Stream s = Marked(64, 48, 1);
    VideoPane pane(64, 48);
    // Mode 3 mirrors left to right, which moves the mark from the top left to the top right.
    m_dec.SetFlipMode(1, 3);
    ASSERT_TRUE(Show(m_dec, 1, &pane, s.units[0]));
    EXPECT_EQ(MarkedCorner(Picture(pane).view()), "TR");
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    // The packet is not decoded, yet the pane is presented again. Mirroring the stored image once
    // more would put the mark back at the top left.
    EXPECT_TRUE(m_dec.DecodeAndShow(1, &pane, jpeg, sizeof jpeg, true));
    EXPECT_EQ(pane.PresentCount(), 2u);
    // Not flipped a second time.
    EXPECT_EQ(MarkedCorner(Picture(pane).view()), "TR");
}

// The first unit is red and hidden, the second blue and shown, so the present count and the
// repaint callback tell painting apart from decoding.
TEST_F(CDecoderTest, ShowFalseDecodesWithoutTouchingThePane)
{
    Stream s = Encode(64, 48, 2, [](YuvPicture& p, int i) {
        p.FillRect(0, 0, 64, 48, ToYuv(i == 0 ? kRed : kBlue));
    });
    VideoPane pane(64, 48);
    int repaints = 0;
    pane.SetRepaintCallback([&] { ++repaints; });
    // True although nothing is painted: a usable pane is enough.
    EXPECT_TRUE(Show(m_dec, 0, &pane, s.units[0], false));
    EXPECT_EQ(pane.PresentCount(), 0u);
    EXPECT_EQ(repaints, 0);
    int w = 0, h = 0;
    // The size comes from the decoded picture, so it is known before anything has been painted.
    m_dec.GetPictureSize(0, &w, &h);
    EXPECT_EQ(w, 64);
    // The hidden picture was decoded: the next one (a P picture) builds on it.
    EXPECT_TRUE(Show(m_dec, 0, &pane, s.units[1], true));
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(AllNear(Picture(pane).view(), kBlue, 12));
}

TEST_F(CDecoderTest, ZeroSizePaneReturnsFalseButTheStreamIsStillDecoded)
{
    // The key frame comes while the pane is hidden by its size (the window lays its panes out
    // anew as a recording opens); the picture after it, shown once the pane has its size, is
    // decoded from it without errors.
    Stream s = Encode(64, 48, 2, [](YuvPicture& p, int i) {
        p.FillRect(0, 0, 64, 48, ToYuv(i == 0 ? kRed : kBlue));
    });
    // Negative sizes and sides of 100000 are treated like zero: the pane cannot be painted.
    struct Size {
        int w, h;
    } sizes[] = {{0, 0}, {0, 48}, {64, 0}, {-5, 10}, {100000, 10}, {10, 100000}};
    for (const Size& sz : sizes) {
        for (bool show : {true, false}) {
            SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + (show ? " shown" : " decoded only"));
            CDecoder dec;
            ASSERT_TRUE(dec.Init());
            VideoPane hidden(sz.w, sz.h);
            for (int channel : {0, 1}) {
                // False even when only decoding was asked for, because the result depends on the
                // pane's size. The stream size read below shows that the unit was decoded all the
                // same.
                EXPECT_FALSE(Show(dec, channel, &hidden, s.units[0], show));
                EXPECT_FALSE(dec.Redraw(channel, &hidden));
                int w = -1, h = -1;
                dec.GetPictureSize(channel, &w, &h);
                EXPECT_EQ(w, 64);
                EXPECT_EQ(h, 48);
            }
            EXPECT_EQ(hidden.PresentCount(), 0u);
            for (int channel : {0, 1}) {
                VideoPane shown(32, 24);
                EXPECT_TRUE(Show(dec, channel, &shown, s.units[1]));
                // Blue can come only from the second unit. Had the key frame been dropped, there
                // would be nothing to build it on, and the error count would not be the sole sign.
                EXPECT_TRUE(AllNear(Picture(shown).view(), kBlue, 12)) << channel;
                EXPECT_EQ(dec.GetDecodeErrors(channel), 0) << channel;
            }
        }
    }
}

TEST_F(CDecoderTest, ClearPicturesForgetsTheStreamAndItsPictures)
{
    // The two streams differ in both colour and size, so anything left over from the first would
    // show.
    Stream before = Solid(64, 48, 2, kRed);
    Stream next = Solid(48, 32, 2, kBlue);
    VideoPane front(40, 30), rear(20, 16);
    // Set before the pictures are cleared and read again at the end, to show that settings outlast
    // the clearing.
    m_dec.SetBrightness(0, 3);
    for (int channel : {0, 1})
        ASSERT_TRUE(Show(m_dec, channel, channel == 0 ? &front : &rear, before.units[0]));
    m_dec.ClearPictures();
    TempDir dir;
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        VideoPane& pane = channel == 0 ? front : rear;
        int w = -1, h = -1;
        m_dec.GetPictureSize(channel, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        // With the picture gone the capture fails, and it must not leave an empty file behind
        // either.
        EXPECT_FALSE(m_dec.CaptureFrame(channel, dir.File("shot.jpg").c_str())) << "nothing to save";
        EXPECT_FALSE(fs::exists(dir.File("shot.jpg")));
        // A redraw before the next picture shows none of the stream before.
        EXPECT_TRUE(m_dec.Redraw(channel, &pane));
        // A tolerance of 0 is possible because this black is painted, not decoded from a lossy
        // stream.
        EXPECT_TRUE(AllNear(Picture(pane).view(), kBlack, 0));
        // A picture between key frames of the stream before finds nothing to build on.
        EXPECT_TRUE(Show(m_dec, channel, &pane, before.units[1]));
        m_dec.GetPictureSize(channel, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_TRUE(AllNear(Picture(pane).view(), kBlack, 0));
        // The next stream from its key frame, at its own size; the colour setting stays.
        EXPECT_TRUE(Show(m_dec, channel, &pane, next.units[0]));
        m_dec.GetPictureSize(channel, &w, &h);
        EXPECT_EQ(w, 48);
        EXPECT_EQ(h, 32);
        // The capture has the new stream's 48 x 32, independent of the pane's size.
        ASSERT_TRUE(m_dec.CaptureFrame(channel, dir.File("next.jpg").c_str()));
        Shown shot;
        ASSERT_TRUE(ReadJpeg(dir.File("next.jpg"), &shot.bgr, &shot.width, &shot.height));
        EXPECT_EQ(shot.width, 48);
        EXPECT_EQ(shot.height, 32);
        // Removed so that the second channel's pass cannot read the file written by the first.
        fs::remove(dir.File("next.jpg"));
    }
    EXPECT_FLOAT_EQ(m_dec.GetBrightness(0), 0.3f);
}

// Without a pane the call returns false but still decodes, and on the front decoder whichever
// channel is passed: channel 1 keeps a size of 0. There is no pane to take a size from, so the
// image has the fixed diagnostic size.
TEST_F(CDecoderTest, NullWindowDecodesWithFrontDecoderIntoFixedImage)
{
    Stream s = Solid(64, 48, 2, kOrange);
    for (int channel : {0, 1}) {
        // With a fresh decoder per channel, the front picture's size can only come from this one
        // call.
        CDecoder dec;
        dec.Init();
        EXPECT_FALSE(Show(dec, channel, nullptr, s.units[0]));
        int w = 0, h = 0;
        dec.GetPictureSize(0, &w, &h);
        EXPECT_EQ(w, 64) << channel;
        dec.GetPictureSize(1, &w, &h);
        EXPECT_EQ(w, 0) << channel;
        std::vector<uint8_t> img;
        ASSERT_TRUE(dec.CopyChannelImage(0, img, &w, &h));
        EXPECT_EQ(w, CDecoder::kDiagnosticWidth);
        EXPECT_EQ(h, CDecoder::kDiagnosticHeight);
        EXPECT_TRUE(AllNear(View{img.data(), w * 3, w, h}, kOrange, 12));
    }
}

TEST_F(CDecoderTest, FlipModesMoveTheMarkedCorner)
{
    Stream s = Marked(64, 48, 1);
    // The corner is written row first, T or B, then L or R; the zoom below reads the two letters
    // one by one. Modes 1, 2 and 3 flip top to bottom, both ways, and left to right. Values
    // outside 1 to 3 leave the picture as it is.
    struct Case {
        int mode;
        const char* corner;
    } cases[] = {{0, "TL"}, {1, "BL"}, {2, "BR"}, {3, "TR"}, {4, "TL"}, {-1, "TL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CDecoder dec;
        dec.Init();
        // Set for the rear alone, so the front pane has to show the mark at the top left in every
        // case.
        dec.SetFlipMode(1, c.mode);
        VideoPane front(64, 48), rear(96, 60);
        ASSERT_TRUE(Show(dec, 0, &front, s.units[0]));
        ASSERT_TRUE(Show(dec, 1, &rear, s.units[0]));
        EXPECT_EQ(MarkedCorner(Picture(front).view()), "TL");
        EXPECT_EQ(MarkedCorner(Picture(rear).view()), c.corner);
        // Redraw flips the freshly converted picture the same way.
        ASSERT_TRUE(dec.Redraw(1, &rear));
        EXPECT_EQ(MarkedCorner(Picture(rear).view()), c.corner);
        // Zoomed 2x into the corner where the mark is shown: the view is of the picture as
        // shown, so the mark fills that corner of the pane.
        ASSERT_TRUE(rear.ZoomAbout(2, c.corner[1] == 'R' ? 1 : 0, c.corner[0] == 'B' ? 1 : 0));
        ASSERT_TRUE(dec.Redraw(1, &rear));
        // Zooming before flipping would enlarge the wrong corner, and the mark would be missing
        // from the pane.
        EXPECT_EQ(MarkedCorner(Picture(rear).view()), c.corner) << "zoomed";
    }
}

// The same picture is mirrored at 48 x 32 in the pane and unmirrored at 96 x 64 in the file:
// capturing starts from the decoded picture, not from the painted one.
TEST_F(CDecoderTest, MirroredRearIsCapturedUnmirroredAtStreamSize)
{
    TempDir dir;
    Stream s = Marked(96, 64, 1);
    VideoPane rear(48, 32);
    m_dec.SetFlipMode(1, 3);
    ASSERT_TRUE(Show(m_dec, 1, &rear, s.units[0]));
    EXPECT_EQ(MarkedCorner(Picture(rear).view()), "TR");
    const std::string path = dir.File("rear.jpg");
    ASSERT_TRUE(m_dec.CaptureFrame(1, path.c_str()));
    std::vector<uint8_t> bgr;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpeg(path, &bgr, &w, &h));
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(MarkedCorner(View{bgr.data(), w * 3, w, h}), "TL");
}

TEST_F(CDecoderTest, CaptureClampsTheChannel)
{
    TempDir dir;
    Stream front = Solid(64, 48, 1, kRed);
    Stream rear = Solid(48, 32, 1, kBlue);
    VideoPane pane(20, 20);
    ASSERT_TRUE(Show(m_dec, 0, &pane, front.units[0]));
    ASSERT_TRUE(Show(m_dec, 1, &pane, rear.units[0]));
    // Width and colour both identify the channel that was saved: 7 is clamped to the rear and -3
    // to the front.
    struct Case {
        int channel;
        int width;
        Bgr colour;
    } cases[] = {{0, 64, kRed}, {1, 48, kBlue}, {7, 48, kBlue}, {-3, 64, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // The channel in the name gives each case its own file, and the upper-case extension shows
        // that letter case is ignored.
        const std::string path = dir.File("cap" + std::to_string(c.channel) + ".JPG");
        ASSERT_TRUE(m_dec.CaptureFrame(c.channel, path.c_str()));
        std::vector<uint8_t> bgr;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadJpeg(path, &bgr, &w, &h));
        EXPECT_EQ(w, c.width);
        // Wider than the 12 used for panes, as saving to JPEG adds a loss of its own.
        EXPECT_TRUE(AllNear(View{bgr.data(), w * 3, w, h}, c.colour, 16));
    }
}

TEST_F(CDecoderTest, CaptureFailsWithoutPictureOrWritableJpegPath)
{
    TempDir dir;
    const std::string before = dir.File("before.jpg");
    // Nothing has been decoded yet, so a good path does not help.
    EXPECT_FALSE(m_dec.CaptureFrame(0, before.c_str()));
    EXPECT_FALSE(fs::exists(before));

    Stream s = Solid(64, 48, 1, kGrey);
    VideoPane pane(32, 24);
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[0]));
    EXPECT_FALSE(m_dec.CaptureFrame(1, dir.File("rear.jpg").c_str()));  // rear has no picture
    EXPECT_FALSE(fs::exists(dir.File("rear.jpg")));
    // A folder that does not exist is not created, another extension is refused, and a file named
    // just "jpg" has no extension at all.
    const std::string cases[] = {dir.File("no/such/folder/x.jpg"), dir.File("pic.png"),
                                 dir.File("jpg"), ""};
    for (const std::string& path : cases) {
        EXPECT_FALSE(m_dec.CaptureFrame(0, path.c_str())) << path;
        EXPECT_FALSE(!path.empty() && fs::exists(path)) << path;
    }
    EXPECT_FALSE(m_dec.CaptureFrame(0, nullptr));
    // Succeeds with the same picture, so the failures above were due to the paths. It also shows
    // that .jpeg is accepted.
    EXPECT_TRUE(m_dec.CaptureFrame(0, dir.File("ok.jpeg").c_str()));
}

// Steps are tenths: brightness is value / 10 and is not limited here, contrast is 1 + value / 10
// held between 0.01 and 2. So -20 gives 1 - 2 = -1, raised to 0.01, and 15 gives 2.5, lowered to
// 2.
TEST_F(CDecoderTest, ContrastAndBrightnessValues)
{
    struct Case {
        int value;
        float contrast, brightness;
    } cases[] = {
        {-20, 0.01f, -2.0f}, {15, 2.0f, 1.5f}, {5, 1.5f, 0.5f},   {0, 1.0f, 0.0f},
        {3, 1.3f, 0.3f},     {-5, 0.5f, -0.5f}, {-10, 0.01f, -1.0f}, {10, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The same decoder serves all cases, so each call must replace the earlier value and not
        // add to it.
        m_dec.SetContrast(0, c.value);
        m_dec.SetBrightness(0, c.value);
        EXPECT_FLOAT_EQ(m_dec.GetContrast(0), c.contrast);
        EXPECT_FLOAT_EQ(m_dec.GetBrightness(0), c.brightness);
        // Channel 1 keeps its neutral values throughout, since the setters address channel 0.
        EXPECT_FLOAT_EQ(m_dec.GetContrast(1), 1.0f);
        EXPECT_FLOAT_EQ(m_dec.GetBrightness(1), 0.0f);
    }
}

TEST_F(CDecoderTest, SettersClampTheChannel)
{
    struct Case {
        int channel, target;
    } cases[] = {{7, 1}, {2, 1}, {-1, 0}, {-100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        CDecoder dec;
        dec.Init();
        dec.SetBrightness(c.channel, 3);
        dec.SetContrast(c.channel, 5);
        dec.SetFlipMode(c.channel, 2);
        EXPECT_FLOAT_EQ(dec.GetBrightness(c.target), 0.3f);
        EXPECT_FLOAT_EQ(dec.GetContrast(c.target), 1.5f);
        EXPECT_EQ(dec.GetFlipMode(c.target), 2);
        // 1 - target is the other channel, which must still have its defaults.
        EXPECT_FLOAT_EQ(dec.GetBrightness(1 - c.target), 0.0f);
        EXPECT_FLOAT_EQ(dec.GetContrast(1 - c.target), 1.0f);
        EXPECT_EQ(dec.GetFlipMode(1 - c.target), 0);
    }
}

// Three units of the same grey, so a change in luma can only come from the setting. Going from -3
// to 3 must end up brighter than neutral, which would fail if settings added up.
TEST_F(CDecoderTest, NegativeBrightnessDarkensThePane)
{
    Stream s = Solid(64, 48, 3, kGrey);
    VideoPane pane(64, 48);
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[0]));
    const int neutral = Luma(Picture(pane).view().At(10, 10));
    m_dec.SetBrightness(0, -3);
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[1]));
    const int darker = Luma(Picture(pane).view().At(10, 10));
    m_dec.SetBrightness(0, 3);
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[2]));
    const int brighter = Luma(Picture(pane).view().At(10, 10));
    EXPECT_LT(darker, neutral - 20);
    EXPECT_GT(brighter, neutral + 20);
}

// Covers growing, shrinking and odd sizes. A row of the 33 pixel wide pane takes 99 bytes, so any
// row padding would have to be handled for the copy to come out right.
TEST_F(CDecoderTest, PaneResizeBetweenPicturesFillsTheNewSize)
{
    Stream s = Solid(64, 48, 4, kGreen);
    VideoPane pane(64, 48);
    struct Step {
        int w, h;
        bool redraw;
    } steps[] = {{64, 48, false}, {100, 50, false}, {33, 17, false}, {120, 90, true}, {64, 48, true}};
    // Advances on decoding steps alone: units have to be fed in order, and a redraw consumes none.
    size_t unit = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.w) + "x" + std::to_string(st.h));
        pane.SetSize(st.w, st.h);
        // A redraw after a resize has no new unit to work with, so the last picture has to be
        // fitted to the new size.
        if (st.redraw)
            ASSERT_TRUE(m_dec.Redraw(0, &pane));
        else
            ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[unit++]));
        Shown p = Picture(pane);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.width, st.w);
        EXPECT_EQ(p.height, st.h);
        EXPECT_TRUE(AllNear(p.view(), kGreen, 12));
    }
}

TEST_F(CDecoderTest, RedrawBeforeAnyPicturePaintsBlack)
{
    VideoPane pane(16, 8);
    // Having no picture is not a failure: the pane is painted black and the call returns true. A
    // null pane gives false.
    EXPECT_TRUE(m_dec.Redraw(1, &pane));
    Shown p = Picture(pane);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(AllNear(p.view(), kBlack, 0));
    EXPECT_FALSE(m_dec.Redraw(1, nullptr));
}

// Goes to a smaller and then a larger picture without Release or ClearPictures in between. Each
// stream begins with its own key frame, from which the decoder has to take the new size.
TEST_F(CDecoderTest, RecordingOfAnotherResolutionThroughTheSameDecoder)
{
    Stream first = Solid(96, 64, 3, kRed);
    Stream second = Solid(48, 32, 3, kBlue);
    Stream third = Marked(128, 96, 2);
    VideoPane pane(80, 60);
    for (const auto& u : first.units)
        ASSERT_TRUE(Show(m_dec, 0, &pane, u));
    EXPECT_TRUE(AllNear(Picture(pane).view(), kRed, 12));
    for (const auto& u : second.units)
        ASSERT_TRUE(Show(m_dec, 0, &pane, u));
    EXPECT_TRUE(AllNear(Picture(pane).view(), kBlue, 12));
    for (const auto& u : third.units)
        ASSERT_TRUE(Show(m_dec, 0, &pane, u));
    EXPECT_EQ(MarkedCorner(Picture(pane).view()), "TL");
    int w = 0, h = 0;
    m_dec.GetPictureSize(0, &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
}

TEST_F(CDecoderTest, GarbageThroughTheRendererNeverCrashes)
{
    VideoPane pane(40, 30);
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int i = 0; i < 60; ++i) {
        // Lengths run from 0 to 2999, so an empty packet is possible too.
        std::vector<uint8_t> junk(rng() % 3000);
        for (auto& b : junk)
            b = static_cast<uint8_t>(rng());
        const int channel = static_cast<int>(rng() % 2);
        // The pane can be painted, so the result is true however bad the data is. Every second
        // packet is decoded without being shown.
        EXPECT_TRUE(m_dec.DecodeAndShow(channel, &pane, junk.data(), static_cast<int>(junk.size()),
                                        i % 2 == 0));
        m_dec.Redraw(channel, &pane);
    }
    // No data at all is accepted in the same way: the pane is painted and the result is true.
    EXPECT_TRUE(m_dec.DecodeAndShow(0, &pane, nullptr, 0, true));
    Stream s = Solid(64, 48, 1, kWhite);
    // A good key frame after all the junk must decode normally, so bad packets leave no lasting
    // state behind.
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[0]));
    EXPECT_TRUE(AllNear(Picture(pane).view(), kWhite, 12));
}

TEST_F(CDecoderTest, ReleaseStopsDecodingAndInitStartsAgain)
{
    Stream s = Solid(64, 48, 1, kGrey);
    VideoPane pane(32, 24);
    m_dec.Release();
    // A second Release must do no harm.
    m_dec.Release();
    EXPECT_TRUE(Show(m_dec, 0, &pane, s.units[0]));  // painted, but nothing decoded
    int w = -1, h = -1;
    m_dec.GetPictureSize(0, &w, &h);
    EXPECT_EQ(w, 0);
    // Init makes the decoder usable again after Release, and the same key frame that was ignored
    // above now decodes.
    EXPECT_TRUE(m_dec.Init());
    ASSERT_TRUE(Show(m_dec, 0, &pane, s.units[0]));
    EXPECT_TRUE(AllNear(Picture(pane).view(), kGrey, 12));
}

// Playback thread decodes and paints while the window's thread changes the colour adjustment,
// the flip and captures: each channel's lock keeps them apart (checked under ThreadSanitizer).
TEST_F(CDecoderTest, WindowThreadCallsDuringPlayback)
{
    TempDir dir;
    Stream s = Solid(64, 48, 24, kOrange);
    VideoPane front(48, 36), rear(32, 24);
    // Atomic because the playback thread writes it while this thread polls it.
    std::atomic<bool> done{false};
    // The lambda refers to this function's locals, so the thread must be joined before they go out
    // of scope.
    std::thread playback([&] {
        for (int round = 0; round < 3; ++round)
            for (const auto& u : s.units) {
                Show(m_dec, 0, &front, u);
                Show(m_dec, 1, &rear, u);
                m_dec.Redraw(1, &rear);
            }
        done.store(true);
    });
    for (int i = 0; !done.load(); ++i) {
        // The settings sweep small ranges on both channels: brightness from -5 to 5, contrast from
        // -3 to 3, and the rear's flip between 0 and 3.
        m_dec.SetBrightness(i % 2, i % 11 - 5);
        m_dec.SetContrast(i % 2, i % 7 - 3);
        m_dec.SetFlipMode(1, (i % 2) * 3);
        // The result is not checked, because early captures may come before the channel has a
        // picture.
        m_dec.CaptureFrame(i % 2, dir.File("c.jpg").c_str());
    }
    playback.join();
    // 3 rounds of 24 units make 72 presents. The rear is also redrawn after each unit, which
    // doubles its count to 144.
    EXPECT_EQ(front.PresentCount(), 72u);
    EXPECT_EQ(rear.PresentCount(), 144u);
    EXPECT_TRUE(m_dec.CaptureFrame(0, dir.File("last.jpg").c_str()));
    std::vector<uint8_t> bgr;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpeg(dir.File("last.jpg"), &bgr, &w, &h));
    EXPECT_EQ(w, 64);
}

}  // namespace

namespace {

// The part (x, y, w, h) of a packed BGR picture scaled up by `scale` (bilinear, pixel centres
// aligned), as a packed BGR picture of w * scale x h * scale.
std::vector<uint8_t> ScaledPart(const Shown& pic, int x, int y, int w, int h, int scale)
{
    const int ow = w * scale, oh = h * scale;
    std::vector<uint8_t> out(size_t(ow) * size_t(oh) * 3);
    // Reads one sample and clamps the position to the picture, so that neighbours beyond the
    // border repeat the edge pixel.
    auto at = [&](int px, int py, int c) {
        px = std::clamp(px, 0, pic.width - 1);
        py = std::clamp(py, 0, pic.height - 1);
        return double(pic.bgr[(size_t(py) * size_t(pic.width) + size_t(px)) * 3 + size_t(c)]);
    };
    for (int oy = 0; oy < oh; ++oy)
        for (int ox = 0; ox < ow; ++ox) {
            // Maps the centre of an output pixel back into the picture. With scale 2 and x 800,
            // output column 0 falls at 799.75, which is a quarter of pixel 799 and three quarters
            // of pixel 800.
            const double sx = x + (ox + 0.5) / scale - 0.5, sy = y + (oy + 0.5) / scale - 0.5;
            // floor and not a plain cast: at the picture's edge sx can be -0.25, which a cast
            // would turn into 0, giving a negative weight.
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 3; ++c) {
                const double v = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                                 (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
                // The four weights add up to 1, so the rounded value stays within 0 to 255.
                out[(size_t(oy) * size_t(ow) + size_t(ox)) * 3 + size_t(c)] = uint8_t(std::lround(v));
            }
        }
    return out;
}

// Mean absolute difference per sample over rows [y0, y1) of two packed pictures of width w.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int y0, int y1)
{
    double sum = 0;
    for (size_t i = size_t(y0) * size_t(w) * 3; i < size_t(y1) * size_t(w) * 3; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (double(y1 - y0) * w * 3);
}

}  // namespace

// A demo picture's date text zoomed 4x in a pane of half the picture's size is the full-size
// picture's text scaled up (sharp), not the pane-sized picture's scaled up (blurred), and a
// paused picture zooms by a redraw alone.
TEST_F(CDecoderTest, ZoomedViewIsMadeFromTheFullSizePicture)
{
    constexpr int kW = 1280, kH = 720, kPaneW = 640, kPaneH = 360;
    const DemoScene scene(kW, kH, false, false, 0, 7, 0);
    DemoScene::State state;
    state.clock = "2026/12/31 18:45:39";
    state.speedKmh = 57;
    const Stream stream = Encode(kW, kH, 1, [&](YuvPicture& pic, int) { scene.Render(pic, state); });
    ASSERT_EQ(stream.units.size(), 1u);

    CDecoder dec;
    dec.Init();
    VideoPane full(kW, kH), pane(kPaneW, kPaneH);
    // The pane has the picture's own size, so this serves as the full-size reference.
    ASSERT_TRUE(Show(dec, 0, &full, stream.units[0]));
    const Shown whole = Picture(full);
    ASSERT_TRUE(whole.ok);
    // Painted from the picture already decoded; no second unit is fed in. This copy is also the
    // reference for the reset view at the end.
    ASSERT_TRUE(dec.Redraw(0, &pane));
    const Shown paneSized = Picture(pane);
    ASSERT_TRUE(paneSized.ok);

    // 4x about the pointer so that the view's top left is (800, 20) of the picture: the view is
    // 320 x 180 picture pixels, shown 2x in the pane. The clock's text is drawn 28 pixels high
    // at y 44, so rows 40..112 of the pane hold it.
    const int x0 = 800, y0 = 20;
    // Zooming by 4 about a fraction p puts the view's left edge at p * (1 - 1/4) of the width. For
    // an edge at 800 of 1280 that gives p = 800 / 960, about 0.83.
    ASSERT_TRUE(pane.ZoomAbout(4, x0 / (0.75 * kW), y0 / (0.75 * kH)));
    ASSERT_NEAR(pane.GetView().x * kW, x0, 1e-6);
    ASSERT_NEAR(pane.GetView().y * kH, y0, 1e-6);
    // Read after the zoom, so that the difference below counts the redraw alone.
    const uint64_t presents = pane.PresentCount();
    ASSERT_TRUE(dec.Redraw(0, &pane));
    EXPECT_EQ(pane.PresentCount(), presents + 1);
    const Shown zoomed = Picture(pane);
    ASSERT_TRUE(zoomed.ok);
    ASSERT_EQ(zoomed.width, kPaneW);

    // Both comparison pictures come out at the pane's 640 x 360: 320 x 180 doubled here, and the
    // same area of the half-size picture, 160 x 90 from (400, 10), enlarged four times below.
    const std::vector<uint8_t> sharp = ScaledPart(whole, x0, y0, kW / 4, kH / 4, 2);
    const std::vector<uint8_t> blurred = ScaledPart(paneSized, x0 / 2, y0 / 2, kPaneW / 4, kPaneH / 4, 4);
    // The text covers picture rows 44 to 72, which are pane rows (44 - 20) * 2 = 48 to 104. The
    // range adds 8 rows on each side.
    const int textTop = 40, textBottom = 112;
    const double fromFull = MeanDifference(zoomed.bgr, sharp, kPaneW, textTop, textBottom);
    const double fromPane = MeanDifference(blurred, sharp, kPaneW, textTop, textBottom);
    EXPECT_LT(fromFull, 12.0) << "the zoomed text is the full-size picture's";
    // A relative limit: the blurred version must be more than three times as far from the sharp
    // one, so the test could not pass if the two looked alike.
    EXPECT_GT(fromPane, 3 * fromFull) << "scaling the pane-sized picture up loses the text's edges";
    std::printf("zoomed text: %.2f from the full-size picture scaled up, %.2f for the pane-sized one\n",
                fromFull, fromPane);

    // The whole picture again.
    ASSERT_TRUE(pane.ResetView());
    ASSERT_TRUE(dec.Redraw(0, &pane));
    const Shown again = Picture(pane);
    // Byte for byte equal, as the same decoded picture is painted at the same size and view as
    // before the zoom.
    EXPECT_EQ(again.bgr, paneSized.bgr);
    dec.Release();
}
