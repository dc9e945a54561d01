// The clip in the real window, offscreen: the start and end marks by I / O and by the video's
// context menu, drawn on the seek bar, refused out of order, cleared by the next open; the
// export dialog's proposals and checks; a marked clip exported through it to an MP4 that FFmpeg
// reads and decodes without an error, with its GPX; a failed read inside the clip kept as a
// partial file and said so; Cancel, or closing the window, leaving nothing; the folder kept in
// the profile and proposed again.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

#include "mainwnd/CClipExportDlg.h"
#include "mainwnd/CProgressDlg.h"
#include "platform/Profile.h"
#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;

// A gate in the card reader: once closed, reads of the first half of the file whose path holds
// the name block until it opens again (a slow card under the export; the playback, paused near
// the recording's end, reads nothing there).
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

// A bad stretch of the card: reads of the middle fifth of the file whose path holds the name
// fail, as on a card going bad there.
std::atomic<uint64_t> g_badFrom{0}, g_badTo{0};
bool BadStretchRead(const char* path, uint64_t offset, size_t)
{
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        if (g_gateName.empty() || !std::strstr(path, g_gateName.c_str()))
            return true;
    }
    return offset < g_badFrom.load() || offset >= g_badTo.load();
}

class ClipExportWindowTest : public window_fixture::WindowFixture {
protected:
    static void SetUpTestSuite()
    {
        WindowFixture::SetUpTestSuite();
        // The profile of this run, not the user's.
        static const fs::path config = fs::temp_directory_path() / ("bbv-clip-config-" + std::to_string(getpid()));
        fs::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(config, ec);
        });
    }

    void SetUp() override
    {
        ::unlink(ApplicationProfilePath().c_str());  // no folder kept by a test before
        WindowFixture::SetUp();
        m_out = fs::temp_directory_path() /
                ("bbv-clip-out-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_out);
        fs::create_directories(m_out);
    }

    void TearDown() override
    {
        CardLib_SetReadHook(nullptr);
        WindowFixture::TearDown();
        std::error_code ec;
        fs::remove_all(m_out, ec);
    }

    int64_t Now() { return m_dlg->Player().GetPlayTimeMs(); }

    // Opens a recording, waits for its pictures and pauses.
    void OpenPaused(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(OpenRecording(name));
        ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
        WaitForHold();
        Click(IDC_PAUSE);
        WaitForHold();
        ASSERT_FALSE(Item(IDC_PLAY)->isHidden());
    }
    // Shows the picture at ms (paused).
    void SeekTo(int ms)
    {
        m_dlg->Player().SeekTo(ms);
        // The step to the picture is over (the engine idle again) and it is the one at ms or the
        // next (a frame time on).
        ASSERT_TRUE(WaitProcessingEvents(
            [&] { return m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle && std::abs(Now() - ms) <= 70; },
            4000))
            << "at " << Now() << ", asked " << ms;
    }
    QAction* MenuAction(const char* name)
    {
        for (QAction* a : m_dlg->VideoMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        ADD_FAILURE() << "no menu item " << name;
        return nullptr;
    }
    // Opens the video's context menu as a right-click does, then picks an item.
    void PickFromMenu(const char* name)
    {
        QWidget* pane = m_dlg->FrontPane();
        QContextMenuEvent click(QContextMenuEvent::Mouse, pane->rect().center(), pane->mapToGlobal(pane->rect().center()));
        QApplication::sendEvent(pane, &click);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->VideoMenu()->isVisible(); }, 2000));
        QAction* a = MenuAction(name);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << name;
        m_dlg->VideoMenu()->hide();
        a->trigger();
    }

    fs::path m_out;
};

TEST_F(ClipExportWindowTest, MarksBySeparateKeysAndByTheVideoMenuAreDrawnOnTheSeekBar)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);

    ASSERT_NO_FATAL_FAILURE(SeekTo(2000));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    EXPECT_EQ(m_dlg->ClipStartMs(), Now());
    EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Clip start: 00:00:02")) << m_dlg->StatusMessage().toStdString();
    ASSERT_NO_FATAL_FAILURE(SeekTo(5000));
    QTest::keyClick(m_dlg.get(), Qt::Key_O);
    EXPECT_EQ(m_dlg->ClipEndMs(), Now());
    EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Clip end: 00:00:05")) << m_dlg->StatusMessage().toStdString();

    // On the seek bar: a bracket at each mark and the band between, under the thumb, which
    // stands elsewhere.
    ASSERT_NO_FATAL_FAILURE(SeekTo(7000));
    CBitmapSlider* bar = m_dlg->SeekSlider();
    ASSERT_TRUE(WaitProcessingEvents([&] { return bar->GetValue() == 7; }, 2000)) << "the thumb at " << bar->GetValue();
    EXPECT_NEAR(bar->SpanStart(), m_dlg->ClipStartMs() / 1000.0, 1e-9);
    EXPECT_NEAR(bar->SpanEnd(), m_dlg->ClipEndMs() / 1000.0, 1e-9);
    const QImage marked = bar->grab().toImage();
    const int x0 = bar->ValueToPixelF(bar->SpanStart()), x1 = bar->ValueToPixelF(bar->SpanEnd());
    ASSERT_GT(x1 - x0, 10);
    EXPECT_EQ(QColor(marked.pixel(x0, 0)), CBitmapSlider::SpanColor());
    EXPECT_EQ(QColor(marked.pixel(x1, marked.height() - 1)), CBitmapSlider::SpanColor());

    // The menu's clear: no bracket and no band any more, the clip is the whole recording.
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipClear"));
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);
    const QImage cleared = bar->grab().toImage();
    EXPECT_NE(QColor(cleared.pixel(x0, 0)), CBitmapSlider::SpanColor());
    const int mid = (x0 + x1) / 2, y = cleared.height() / 2;
    EXPECT_NE(marked.pixel(mid, y), cleared.pixel(mid, y)) << "the band between the marks";

    // The menu's marks, at the picture shown.
    ASSERT_NO_FATAL_FAILURE(SeekTo(3000));
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipStart"));
    EXPECT_EQ(m_dlg->ClipStartMs(), Now());
    ASSERT_NO_FATAL_FAILURE(SeekTo(6000));
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipEnd"));
    EXPECT_EQ(m_dlg->ClipEndMs(), Now());

    // Another recording opens: its clip is all of it again.
    ASSERT_NO_FATAL_FAILURE(OpenRecording(kSingle));
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_EQ(m_dlg->ClipEndMs(), -1);
    EXPECT_LT(bar->SpanStart(), 0);
    EXPECT_LT(bar->SpanEnd(), 0);
}

TEST_F(ClipExportWindowTest, MarksOutOfOrderAreRefusedAndSaySo)
{
    // Without a recording there is nothing to mark.
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    EXPECT_EQ(m_dlg->ClipStartMs(), -1);
    EXPECT_TRUE(m_dlg->StatusMessage().contains("No recording is open")) << m_dlg->StatusMessage().toStdString();

    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    const struct {
        const char* what;
        int firstAt;  // ms; -1: no first mark
        Qt::Key first;
        int secondAt;  // -1: at the same picture
        Qt::Key second;
        const char* message;
    } cases[] = {
        {"an end before the start", 5000, Qt::Key_I, 3000, Qt::Key_O, "end must come after its start (00:00:05"},
        {"an end at the start", 4000, Qt::Key_I, -1, Qt::Key_O, "end must come after its start (00:00:04"},
        {"a start after the end", 3000, Qt::Key_O, 5000, Qt::Key_I, "start must come before its end (00:00:03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dlg->ClearClipMarks();
        if (c.firstAt >= 0) {
            ASSERT_NO_FATAL_FAILURE(SeekTo(c.firstAt));
            QTest::keyClick(m_dlg.get(), c.first);
        }
        const int64_t start = m_dlg->ClipStartMs(), end = m_dlg->ClipEndMs();
        if (c.secondAt >= 0)
            ASSERT_NO_FATAL_FAILURE(SeekTo(c.secondAt));
        QTest::keyClick(m_dlg.get(), c.second);
        EXPECT_EQ(m_dlg->ClipStartMs(), start);
        EXPECT_EQ(m_dlg->ClipEndMs(), end);
        EXPECT_TRUE(m_dlg->StatusMessage().contains(c.message)) << m_dlg->StatusMessage().toStdString();
        EXPECT_NEAR(m_dlg->SeekSlider()->SpanStart(), start >= 0 ? start / 1000.0 : -1, 1e-9);
        EXPECT_NEAR(m_dlg->SeekSlider()->SpanEnd(), end >= 0 ? end / 1000.0 : -1, 1e-9);
    }
}

TEST_F(ClipExportWindowTest, AMarkedClipGoesThroughTheDialogToAnMp4AndItsGpx)
{
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe and ffmpeg are needed to read the clip";
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    ASSERT_NO_FATAL_FAILURE(SeekTo(2000));
    QTest::keyClick(m_dlg.get(), Qt::Key_I);
    ASSERT_NO_FATAL_FAILURE(SeekTo(5000));
    QTest::keyClick(m_dlg.get(), Qt::Key_O);
    const double from = m_dlg->ClipStartMs() / 1000.0, until = m_dlg->ClipEndMs() / 1000.0;

    const std::string expectedName = ClipFileName(kDual, from, until);
    EXPECT_EQ(expectedName, "REC_20261228_100000_D_100002-100005.mp4");
    std::string proposed, note;
    QStringList layouts;
    bool overlayWithTracks = true;
    // First a name with a '/' (refused, the dialog stays), then the proposed one.
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        auto* name = d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_NAME);
        auto* layout = d.GetDlgItemAs<QComboBox>(CClipExportDlg::IDC_CLIP_LAYOUT);
        proposed = name->text().toStdString();
        note = d.GetDlgItemAs<QLabel>(CClipExportDlg::IDC_CLIP_NOTE)->text().toStdString();
        for (int i = 0; i < layout->count(); ++i)
            layouts << layout->itemText(i);
        overlayWithTracks = d.GetDlgItemAs<QCheckBox>(CClipExportDlg::IDC_CLIP_OVERLAY)->isEnabled();
        d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
        name->setText("a/b.mp4");
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_FALSE(d.IsEnded()) << "a name with a '/' is not taken";
        name->setText(QString::fromStdString(proposed));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_TRUE(d.IsEnded());
        return IDCANCEL;  // not used: the dialog ended with OK
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    EXPECT_EQ(proposed, expectedName);
    EXPECT_NE(note.find("key frame at or before the start mark"), std::string::npos) << note;
    EXPECT_EQ(layouts.size(), 5);
    EXPECT_FALSE(overlayWithTracks) << "two tracks cannot carry a drawn-in overlay";
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));

    const ClipOutcome& o = m_dlg->LastClip();
    ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
    const fs::path mp4 = m_out / expectedName;
    EXPECT_EQ(o.path, mp4.string());
    EXPECT_EQ(o.gpxPath, (m_out / "REC_20261228_100000_D_100002-100005.gpx").string());
    EXPECT_EQ(FilesIn(m_out),
              (std::vector<std::string>{"REC_20261228_100000_D_100002-100005.gpx", expectedName}));
    // A copy starts at the key frame at or before the mark and ends at the end mark.
    EXPECT_LE(o.start, from + 1e-6);
    EXPECT_GT(o.start, from - 1.0);
    EXPECT_NEAR(o.end, until, 0.04);

    // The one summary names the file.
    ASSERT_FALSE(m_script.Asked().empty());
    const auto& summary = m_script.Asked().back();
    EXPECT_EQ(summary.kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_TRUE(summary.text.contains(QString::fromStdString(mp4.string()))) << summary.text.toStdString();

    // FFmpeg's reading: two video tracks, AAC sound, the cues; the length the marks give; a
    // decode without an error.
    int st = 0;
    const std::string streams =
        Shell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " + Quote(mp4.string()), &st);
    EXPECT_EQ(streams, "h264,video\nh264,video\naac,audio\nmov_text,subtitle\n");
    // ffprobe writes a '.' in any locale; QString reads it so too (this suite also runs under a
    // decimal comma).
    const double duration = QString::fromStdString(
        Shell("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + Quote(mp4.string()), &st))
                                .trimmed()
                                .toDouble();
    EXPECT_NEAR(duration, o.end - o.start, 0.15);
    const std::string decodeErrors = Shell("ffmpeg -v error -i " + Quote(mp4.string()) + " -f null - 2>&1", &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(decodeErrors, "");
    std::ifstream gpx(m_out / "REC_20261228_100000_D_100002-100005.gpx");
    std::stringstream gpxText;
    gpxText << gpx.rdbuf();
    EXPECT_NE(gpxText.str().find("<trkpt"), std::string::npos);

    // The folder is kept in the profile under its own key and proposed the next time.
    EXPECT_EQ(GetApplicationProfileString("Info", "ClipFolder", ""), m_out.string());
    EXPECT_EQ(GetApplicationProfileString("Info", "TargetFolder", ""), "");
    std::string folderOffered;
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        folderOffered = d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->text().toStdString();
        return IDCANCEL;
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    EXPECT_EQ(folderOffered, m_out.string());
    EXPECT_FALSE(m_dlg->IsExportingClip());
}

TEST_F(ClipExportWindowTest, TheSameNameAgainIsAskedAboutAndANoKeepsTheDialogOpen)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kSingle));
    const std::string name = ClipFileName(kSingle, 0, m_dlg->Player().m_nDurationMs.load() / 1000.0);
    std::ofstream(m_out / name) << "an older clip";
    QStringList layouts;
    int questions = 0;
    m_script.PushMessageBoxAnswer(IDNO);
    m_script.PushMessageBoxAnswer(IDYES);
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        auto* layout = d.GetDlgItemAs<QComboBox>(CClipExportDlg::IDC_CLIP_LAYOUT);
        for (int i = 0; i < layout->count(); ++i)
            layouts << layout->itemText(i);
        d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_FALSE(d.IsEnded()) << "No: the dialog stays for another name";
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_TRUE(d.IsEnded());
        questions = int(m_script.Asked().size());
        return IDCANCEL;
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    // The one-channel recording gives its front only.
    EXPECT_EQ(layouts, QStringList{"Front camera only"});
    EXPECT_EQ(questions, 3);  // the dialog and the two questions about the file there
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));
    ASSERT_EQ(m_dlg->LastClip().kind, ClipOutcome::Saved) << m_dlg->LastClip().reason;
    EXPECT_GT(fs::file_size(m_out / name), 1000u);
}

TEST_F(ClipExportWindowTest, CancelLeavesNothingAndPlaybackWasNotHeld)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    // The playback stands near the end, its reader past the first half of the file.
    ASSERT_NO_FATAL_FAILURE(SeekTo(7000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    const fs::path source = s_card / "REC" / kDual;
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateName = kDual;
        g_gateBelow = fs::file_size(source) / 2;
    }
    g_gateHolding.store(false);
    g_gateClosed.store(true);
    CardLib_SetReadHook(&GatedRead);

    m_script.PushDialogAnswer([&](CDialogBase& d) {
        d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        return IDCANCEL;
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    ASSERT_TRUE(m_dlg->IsExportingClip());
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 5000)) << "the export never read the card";
    CProgressDlg* progress = m_dlg->ClipProgressDlg();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), "Export clip");
    // The playback reads on meanwhile through its own parser: a seek shows its picture.
    ASSERT_NO_FATAL_FAILURE(SeekTo(6000));
    EXPECT_TRUE(m_dlg->IsExportingClip());

    auto* cancel = progress->GetDlgItemAs<QPushButton>(IDC_PROGRESS_CANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    g_gateClosed.store(false);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));
    EXPECT_EQ(m_dlg->LastClip().kind, ClipOutcome::Cancelled) << m_dlg->LastClip().reason;
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(FilesIn(m_out).empty()) << FilesIn(m_out).front();
    EXPECT_TRUE(m_dlg->StatusMessage().contains("cancelled")) << m_dlg->StatusMessage().toStdString();
}

TEST_F(ClipExportWindowTest, AFailedReadInsideTheClipKeepsItAsPartialAndTheSummarySaysSo)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    ASSERT_NO_FATAL_FAILURE(SeekTo(7000));  // the playback's reader is past the bad stretch
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    const uint64_t size = fs::file_size(s_card / "REC" / kDual);
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateName = kDual;
    }
    g_badFrom.store(size * 2 / 5);
    g_badTo.store(size * 3 / 5);
    CardLib_SetReadHook(&BadStretchRead);
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        return IDCANCEL;
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));
    CardLib_SetReadHook(nullptr);

    const ClipOutcome& o = m_dlg->LastClip();
    ASSERT_EQ(o.kind, ClipOutcome::KeptPartial) << o.reason;
    const std::string whole = ClipFileName(kDual, 0, m_dlg->Player().m_nDurationMs.load() / 1000.0);
    const std::string partial = whole.substr(0, whole.size() - 4) + ".partial.mp4";
    EXPECT_EQ(o.path, (m_out / partial).string());
    const std::vector<std::string> files = FilesIn(m_out);
    EXPECT_EQ(std::count(files.begin(), files.end(), whole), 0) << "nothing incomplete under the final name";
    EXPECT_EQ(std::count(files.begin(), files.end(), partial), 1);
    ASSERT_FALSE(m_script.Asked().empty());
    const QString summary = m_script.Asked().back().text;
    EXPECT_TRUE(summary.contains("incomplete")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(o.reason))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(o.path))) << summary.toStdString();
}

TEST_F(ClipExportWindowTest, ClosingTheWindowDuringAnExportEndsItAndLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDual));
    ASSERT_NO_FATAL_FAILURE(SeekTo(7000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateName = kDual;
        g_gateBelow = fs::file_size(s_card / "REC" / kDual) / 2;
    }
    g_gateHolding.store(false);
    g_gateClosed.store(true);
    CardLib_SetReadHook(&GatedRead);
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(m_out.string()));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        return IDCANCEL;
    });
    ASSERT_NO_FATAL_FAILURE(PickFromMenu("clipExport"));
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 5000));
    // The destruction waits for the worker, which ends once its read returns.
    std::thread opener([] {
        usleep(200 * 1000);
        g_gateClosed.store(false);
    });
    m_dlg.reset();
    opener.join();
    EXPECT_TRUE(FilesIn(m_out).empty()) << FilesIn(m_out).front();
}

}  // namespace
