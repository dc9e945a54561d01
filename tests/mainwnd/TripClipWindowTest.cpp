// The clip of a trip in the real window, offscreen, on the small demo card (its drive of two
// recordings on 25 December, two channels then one): marks on both sides of the cut, drawn on the
// trip's seek bar, refused out of order, cleared on Stop; a clip across the cut exported through
// the dialog, read back by ffprobe and FFmpeg and its copied pictures equal to the command line's
// clip of the same stretch; Cancel, or a recording of the trip cut short, leaving nothing under
// the final name.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "mainwnd/CClipExportDlg.h"
#include "mainwnd/CProgressDlg.h"
#include "platform/Profile.h"
#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"

namespace {

using namespace window_fixture;

const char kFirst[] = "REC_20261225_091500_D.avi";
const char kSecond[] = "REC_20261225_091504_S.avi";
const char kTripStem[] = "TRIP_20261225_091500";

// A gate in the card reader: once closed, reads of the first half of the file whose path holds
// the name block until it opens again (a slow card under the export; the playback, standing past
// that half, reads nothing there).
std::mutex g_gateLock;  // guards g_gateName and g_gateBelow
std::string g_gateName;
uint64_t g_gateBelow = 0;
std::atomic<bool> g_gateClosed{false}, g_gateHolding{false};
bool GatedRead(const char* path, uint64_t offset, size_t)
{
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        if (g_gateName.empty() || !std::strstr(path, g_gateName.c_str()) || offset >= g_gateBelow)
            return true;
    }
    while (g_gateClosed.load()) {
        g_gateHolding.store(true);
        usleep(1000);
    }
    return true;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seconds as the command line takes them, "2.533", whatever the locale's decimal sign.
std::string SecondsArg(int64_t ms)
{
    const std::string frac = std::to_string(1000 + ms % 1000).substr(1);
    return std::to_string(ms / 1000) + "." + frac;
}

class TripClipWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        PrepareWindowSuite();
        // The profile of this run, not the user's.
        static const fs::path config = fs::temp_directory_path() / ("bbv-tripclip-config-" + std::to_string(getpid()));
        fs::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (!s_demo.empty())
            return;
        const fs::path demo = fs::temp_directory_path() / ("bbv-tripclip-card-" + std::to_string(getpid()));
        fs::remove_all(demo);
        std::string error;
        ASSERT_TRUE(MakeDemoCard(demo.string(), true, &error)) << error;
        s_demo = demo;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_demo, ec);
            fs::remove_all(config, ec);
        });
    }

    void SetUp() override
    {
        ::unlink(ApplicationProfilePath().c_str());
        WindowTest::SetUp();
        m_out = fs::temp_directory_path() / ("bbv-tripclip-out-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        ShowWindowOn(Card());
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != 0; }, 3000));
    }

    void TearDown() override
    {
        CardLib_SetReadHook(nullptr);
        g_gateClosed.store(false);
        WindowTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_out, ec);
    }

    virtual fs::path Card() const { return s_demo; }

    int64_t Now() { return m_dlg->Player().GetPlayTimeMs(); }

    // Lists the driving recordings by trip, plays the trip of `row` from its start and pauses.
    void OpenTripPaused(int row, int trips)
    {
        Click(IDC_DRIVING);
        QTest::keyClick(m_dlg.get(), Qt::Key_T);
        ASSERT_TRUE(m_dlg->IsTripView());
        ASSERT_TRUE(WaitProcessingEvents([&] { return List()->GetItemCount() == trips; }, 20000));
        ASSERT_NO_FATAL_FAILURE(DoubleClickRow(row));
        ASSERT_TRUE(m_dlg->IsTripOpen());
        ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
        WaitForHold();
        Click(IDC_PAUSE);
        WaitForHold();
        ASSERT_FALSE(Item(IDC_PLAY)->isHidden());
        ASSERT_GT(m_dlg->Player().GetMemberStartMs(1), 0);
    }
    // Shows the picture at ms of the trip (paused).
    void SeekTo(int ms)
    {
        m_dlg->Player().SeekTo(ms);
        ASSERT_TRUE(WaitProcessingEvents(
            [&] { return m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle && std::abs(Now() - ms) <= 70; },
            5000))
            << "at " << Now() << ", asked " << ms;
    }
    // Opens the video's context menu as a right-click does, then picks an item.
    void PickFromMenu(const char* name)
    {
        QWidget* pane = m_dlg->FrontPane();
        QContextMenuEvent click(QContextMenuEvent::Mouse, pane->rect().center(), pane->mapToGlobal(pane->rect().center()));
        QApplication::sendEvent(pane, &click);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->VideoMenu()->isVisible(); }, 2000));
        QAction* picked = nullptr;
        for (QAction* a : m_dlg->VideoMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                picked = a;
        ASSERT_NE(picked, nullptr) << name;
        ASSERT_TRUE(picked->isEnabled()) << name;
        m_dlg->VideoMenu()->hide();
        picked->trigger();
    }
    // The next export dialog: into m_out with what it proposes; what it showed is kept.
    void AnswerDialogWithOk()
    {
        m_script.PushDialogAnswer([this](CDialogBase& d) {
            m_proposed = d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_NAME)->text().toStdString();
            m_range = d.GetDlgItemAs<QLabel>(CClipExportDlg::IDC_CLIP_RANGE)->text().toStdString();
            m_note = d.GetDlgItemAs<QLabel>(CClipExportDlg::IDC_CLIP_NOTE)->text().toStdString();
            m_layouts = d.GetDlgItemAs<QComboBox>(CClipExportDlg::IDC_CLIP_LAYOUT)->count();
            d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
            d.GetDlgItemAs<QPushButton>(IDOK)->click();
            EXPECT_TRUE(d.IsEnded());
            return IDCANCEL;  // not used: the dialog ended with OK
        });
    }

    // The MD5 of each packet of a file's stream (`-map` form, "0:v:0"), in order.
    static std::vector<std::string> PacketHashes(const fs::path& file, const std::string& stream)
    {
        int st = 0;
        const std::string out = Shell("ffmpeg -v error -i " + Quote(file.string()) + " -map " + Quote(stream) +
                                          " -c copy -f framemd5 - 2>/dev/null",
                                      &st);
        EXPECT_EQ(st, 0) << file;
        std::vector<std::string> hashes;
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);)
            if (!l.empty() && l[0] != '#')
                hashes.push_back(l.substr(l.rfind(',') + 1));
        return hashes;
    }

    static inline fs::path s_demo;
    fs::path m_out;
    std::string m_proposed, m_range, m_note;
    int m_layouts = 0;
};

TEST_F(TripClipWindowTest, MarksOnBothSidesOfTheCutAreDrawnOrderedAndClearedOnStop)
{
    ASSERT_NO_FATAL_FAILURE(OpenTripPaused(1, 2));
    const int cut = m_dlg->Player().GetMemberStartMs(1);
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);

    // The start in the first recording, in ms from the trip's start; an end before it is
    // refused; the menu's clear says the clip is the whole trip now.
    ASSERT_NO_FATAL_FAILURE(SeekTo(2000));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    EXPECT_EQ(m_dlg->ClipStartMs(), Now());
    EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Clip start: 00:00:02")) << m_dlg->StatusMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(SeekTo(1000));
    QTest::keyClick(m_dlg.get(), Qt::Key_O);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);
    EXPECT_TRUE(m_dlg->StatusMessage().contains("end must come after its start (00:00:02"))
        << m_dlg->StatusMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipClear"));
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_TRUE(m_dlg->StatusMessage().contains("the whole trip")) << m_dlg->StatusMessage().toStdString();

    // The start again, the end in the second recording, past the cut; a start after the end is
    // refused there and both marks stay.
    ASSERT_NO_FATAL_FAILURE(SeekTo(2000));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    const int64_t start = m_dlg->ClipStartMs();
    EXPECT_EQ(start, Now());
    EXPECT_LT(start, cut);
    ASSERT_NO_FATAL_FAILURE(SeekTo(cut + 1500));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 1; }, 3000)) << m_dlg->TripMember();
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipEnd"));
    const int64_t end = m_dlg->ClipEndMs();
    EXPECT_EQ(end, Now());
    EXPECT_GT(end, cut);
    EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Clip end: 00:00:05")) << m_dlg->StatusMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(SeekTo(cut + 2500));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    EXPECT_EQ(m_dlg->ClipStartMs(), start);
    EXPECT_EQ(m_dlg->ClipEndMs(), end);
    EXPECT_TRUE(m_dlg->StatusMessage().contains("start must come before its end (00:00:05"))
        << m_dlg->StatusMessage().toStdString();
    EXPECT_TRUE(m_dlg->IsTripOpen());

    // On the trip's seek bar, which spans the whole trip: a bracket at each mark and the band
    // between them across the cut, under the thumb, which stands elsewhere.
    CBitmapSlider* bar = m_dlg->SeekSlider();
    EXPECT_EQ(bar->GetRangeMax(), 7);
    ASSERT_TRUE(WaitProcessingEvents([&] { return bar->GetValue() == (cut + 2500) / 1000; }, 2000))
        << "the thumb at " << bar->GetValue();
    EXPECT_NEAR(bar->SpanStart(), start / 1000.0, 1e-9);
    EXPECT_NEAR(bar->SpanEnd(), end / 1000.0, 1e-9);
    const QImage marked = bar->grab().toImage();
    const int x0 = bar->ValueToPixelF(bar->SpanStart()), x1 = bar->ValueToPixelF(bar->SpanEnd());
    const int xCut = bar->ValueToPixelF(cut / 1000.0);
    ASSERT_GT(x1 - x0, 10);
    ASSERT_TRUE(x0 < xCut && xCut < x1);
    EXPECT_EQ(QColor(marked.pixel(x0, 0)), CBitmapSlider::SpanColor());
    EXPECT_EQ(QColor(marked.pixel(x1, marked.height() - 1)), CBitmapSlider::SpanColor());

    // Stop: nothing is left open to cut from.
    Click(IDC_STOP);
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);
    EXPECT_LT(bar->SpanStart(), 0);
    EXPECT_LT(bar->SpanEnd(), 0);
    const QImage stopped = bar->grab().toImage();
    EXPECT_NE(QColor(stopped.pixel(x0, 0)), CBitmapSlider::SpanColor());
    const int y = stopped.height() / 2;
    EXPECT_NE(marked.pixel(xCut, y), stopped.pixel(xCut, y)) << "the band across the cut";
}

TEST_F(TripClipWindowTest, AClipAcrossTheCutIsTheCommandLinesClipOfTheSameStretch)
{
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the clip";
    ASSERT_NO_FATAL_FAILURE(OpenTripPaused(1, 2));
    const int cut = m_dlg->Player().GetMemberStartMs(1);
    ASSERT_NO_FATAL_FAILURE(SeekTo(2500));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    ASSERT_NO_FATAL_FAILURE(SeekTo(cut + 1500));
    QTest::keyClick(m_dlg.get(), Qt::Key_O);
    const int64_t fromMs = m_dlg->ClipStartMs(), untilMs = m_dlg->ClipEndMs();
    ASSERT_TRUE(fromMs > 0 && fromMs < cut && untilMs > cut) << fromMs << " " << untilMs;

    // The name the command line gives a trip's clip.
    const std::string expected = ClipFileName(kTripStem, fromMs / 1000.0, untilMs / 1000.0);
    EXPECT_EQ(expected, "TRIP_20261225_091500_091502-091505.mp4");
    AnswerDialogWithOk();
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    EXPECT_EQ(m_proposed, expected);
    EXPECT_NE(m_range.find("The trip from 2026/12/25 09:15:00 (2 recordings)"), std::string::npos) << m_range;
    EXPECT_NE(m_note.find("key frame at or before the start mark"), std::string::npos) << m_note;
    EXPECT_NE(m_note.find("trip's start"), std::string::npos) << m_note;
    EXPECT_EQ(m_layouts, 5) << "the trip's first recording has a rear camera";
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 60000));

    const ClipOutcome& o = m_dlg->LastClip();
    ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
    const fs::path mp4 = m_out / expected;
    const std::string gpxName = expected.substr(0, expected.size() - 4) + ".gpx";
    EXPECT_EQ(o.path, mp4.string());
    EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{gpxName, expected}));
    // Copied: from the key frame at or before the start mark to the end mark.
    EXPECT_LE(o.start, fromMs / 1000.0 + 1e-6);
    EXPECT_GT(o.start, fromMs / 1000.0 - 1.0);
    EXPECT_NEAR(o.end, untilMs / 1000.0, 0.04);
    ASSERT_FALSE(m_script.Asked().empty());
    const QString summary = m_script.Asked().back().text;
    EXPECT_TRUE(summary.contains(QString::fromStdString(mp4.string()))) << summary.toStdString();
    EXPECT_TRUE(summary.contains("of the trip")) << summary.toStdString();

    // FFmpeg's reading: the front and the rear (of the first recording) as two tracks, the sound,
    // the cues; the length between the clip's ends; the index before the media data; a decode
    // without an error.
    int st = 0;
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " + Quote(mp4.string()), &st),
              "h264,video\nh264,video\naac,audio\nmov_text,subtitle\n");
    const double duration = QString::fromStdString(
        Shell("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + Quote(mp4.string()), &st))
                                .trimmed()
                                .toDouble();
    EXPECT_NEAR(duration, o.end - o.start, 0.15);
    const std::string bytes = FileBytes(mp4);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    EXPECT_EQ(Shell("ffmpeg -v error -i " + Quote(mp4.string()) + " -f null - 2>&1", &st), "");
    EXPECT_EQ(st, 0);

    // The command line's clip of the same stretch of the same trip: the same name, the same
    // copied pictures.
    const fs::path cli = m_out / "cli";
    fs::create_directories(cli);
    const std::string viewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    const std::string said = Shell(Quote(viewer) + " --card " + Quote(Card().string()) + " --export " + Quote(kSecond) +
                                       " --trip --format mp4 --from " + SecondsArg(fromMs) + " --until " +
                                       SecondsArg(untilMs) + " --to " + Quote(cli.string()) + " 2>&1",
                                   &st);
    ASSERT_EQ(st, 0) << said;
    ASSERT_TRUE(fs::exists(cli / expected)) << said;
    const std::vector<std::string> front = PacketHashes(mp4, "0:v:0");
    EXPECT_EQ(int(front.size()), o.frames);
    EXPECT_EQ(front, PacketHashes(cli / expected, "0:v:0"));
    EXPECT_EQ(PacketHashes(mp4, "0:v:1"), PacketHashes(cli / expected, "0:v:1"));
}

TEST_F(TripClipWindowTest, CancelLeavesNothingUnderAFinalName)
{
    ASSERT_NO_FATAL_FAILURE(OpenTripPaused(1, 2));
    const int cut = m_dlg->Player().GetMemberStartMs(1);
    // The playback stands late in the second recording, its reader past that file's first half.
    ASSERT_NO_FATAL_FAILURE(SeekTo(cut + 2500));
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateName = kSecond;
        g_gateBelow = fs::file_size(Card() / "REC" / kSecond) / 2;
    }
    g_gateHolding.store(false);
    g_gateClosed.store(true);
    CardLib_SetReadHook(&GatedRead);

    // The whole trip: no marks.
    AnswerDialogWithOk();
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    EXPECT_EQ(m_proposed, ClipFileName(kTripStem, 0, m_dlg->Player().m_nDurationMs.load() / 1000.0));
    ASSERT_TRUE(m_dlg->IsExportingClip());
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 10000)) << "the export never read the card";
    CProgressDlg* progress = m_dlg->ClipProgressDlg();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), "Export clip");
    progress->GetDlgItemAs<QPushButton>(IDC_PROGRESS_CANCEL)->click();
    g_gateClosed.store(false);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));
    EXPECT_EQ(m_dlg->LastClip().kind, ClipOutcome::Cancelled) << m_dlg->LastClip().reason;
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(FilesIn(m_out).empty()) << FilesIn(m_out).front();
    EXPECT_TRUE(m_dlg->StatusMessage().contains("cancelled")) << m_dlg->StatusMessage().toStdString();
}

// A drive of three recordings whose middle one the camera left cut short.
class TripClipDamageTest : public TripClipWindowTest {
protected:
    static void SetUpTestSuite()
    {
        TripClipWindowTest::SetUpTestSuite();
        if (!s_cut.empty())
            return;
        s_cut = CutShortTripCard("tripclip-damage", &s_members);
    }
    fs::path Card() const override { return s_cut; }

    static inline fs::path s_cut;
    static inline std::vector<std::string> s_members;
};

TEST_F(TripClipDamageTest, ARecordingCutShortInsideTheClipKeepsItAsPartialAndTheSummaryNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenTripPaused(0, 1));
    AnswerDialogWithOk();
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 60000));

    const ClipOutcome& o = m_dlg->LastClip();
    ASSERT_EQ(o.kind, ClipOutcome::KeptPartial) << o.reason;
    EXPECT_NE(o.reason.find(s_members[1]), std::string::npos) << o.reason;
    const std::string partial = m_proposed.substr(0, m_proposed.size() - 4) + ".partial.mp4";
    EXPECT_EQ(o.path, (m_out / partial).string());
    const std::vector<std::string> files = FilesIn(m_out);
    EXPECT_EQ(std::count(files.begin(), files.end(), m_proposed), 0) << "nothing incomplete under the final name";
    EXPECT_EQ(std::count(files.begin(), files.end(), partial), 1);
    ASSERT_FALSE(m_script.Asked().empty());
    const QString summary = m_script.Asked().back().text;
    EXPECT_TRUE(summary.contains("incomplete")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(s_members[1]))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(o.path))) << summary.toStdString();
}

}  // namespace
