// The download on the real window, offscreen, on cards made at test time: the files written for
// the ticked rows (names, order, channels, no text chunks, the progress bars and the title), the
// folder remembered in the profile, commands refused meanwhile, Cancel at the next front frame,
// a full disk, a folder that goes away, same-name files and paths too long for the buffer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/ui/CZoomDlg.h"
#include "device/ConvertRecording.h"
#include "mainwnd/CProgressDlg.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "media/CAVIExtractor.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "platform/Profile.h"
#include "platform/ui/CScriptedModalUi.h"
#include "demo/DemoCard.h"
#include "platform/ui/ModalUi.h"
#include "demo/DemoCard.h"
#include "tests/mainwnd/WindowFixture.h"
#include "tests/support/FilesIn.h"

namespace fs = std::filesystem;

namespace {

// A gate in the card reader: reads of the file whose path holds g_gateName block after
// g_gateAfter of them while the gate is closed (a slow card), so that a test can act in the
// middle of a file.
std::mutex g_gateLock;  // guards g_gateName
std::string g_gateName;
// These counters and flags are shared between the test's thread and the thread that reads the
// card, so they are atomic. g_gateHolding tells a test that a read is really stuck. It stays true
// after the gate opens, until the next CloseGateOn clears it.
std::atomic<int> g_gateAfter{0}, g_gateReads{0};
std::atomic<bool> g_gateClosed{false}, g_gateHolding{false};
bool GatedRead(const char* path, uint64_t, size_t)
{
    {
        // The lock covers the name check only and is released before the wait below. Held through
        // the wait, it would block reads of other files and the next CloseGateOn.
        std::lock_guard<std::mutex> g(g_gateLock);
        if (g_gateName.empty() || !std::strstr(path, g_gateName.c_str()))
            return true;
    }
    // fetch_add gives the count before this read, so with g_gateAfter at 40 the reads numbered 0
    // to 39 pass and the 41st is the first to wait. Reads of other files have returned above and
    // are not counted.
    if (g_gateReads.fetch_add(1) >= g_gateAfter.load()) {
        while (g_gateClosed.load()) {
            g_gateHolding.store(true);
            usleep(1000);
        }
    }
    // A held read is only delayed: once the gate opens it goes on as a normal read, so the
    // recording arrives whole.
    return true;
}
// The name, the limit and the counters are set before the gate closes, and the hook goes in last,
// so the first hooked read already finds the new settings. Call it after StartWindow, or the
// list's own probe reads would use up the count.
void CloseGateOn(const std::string& name, int after)
{
    {
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateName = name;
    }
    g_gateAfter.store(after);
    g_gateReads.store(0);
    g_gateHolding.store(false);
    g_gateClosed.store(true);
    CardLib_SetReadHook(&GatedRead);
}
void OpenGate() { g_gateClosed.store(false); }

// A card pulled out: after some reads every read of a recording fails.
std::atomic<int> g_readsBeforePull{0};
// fetch_sub gives the value before the subtraction: from 60, the reads that see 60 down to 1
// succeed and the 61st sees 0 and fails. The counter then goes on below zero, so no later read
// succeeds until it is stored anew. The path is ignored, so reads of all files share the one
// budget.
bool PulledCardRead(const char*, uint64_t, size_t) { return g_readsBeforePull.fetch_sub(1) > 0; }

// The map keeps the tags sorted, so a test can compare them in order with a fixed list.
struct FileShape {
    std::map<std::string, int> chunks;  // chunk tag -> count, in the data list
    int videoStreams = 0;
    int frontFrames = 0;
};

// The chunks of a written file as the program's own AVI reader walks them, and its video
// stream headers.
FileShape ShapeOf(const fs::path& file)
{
    FileShape s;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stream headers stand before the movi list. Stopping there keeps frame data that happens to
    // hold the letters strh from being counted as a stream.
    const size_t movi = bytes.find("movi");
    // Each strh tag is followed by a four-byte size and then the stream type, so the type is read
    // 8 bytes after the tag.
    for (size_t at = bytes.find("strh"); at != std::string::npos && at < movi; at = bytes.find("strh", at + 4))
        if (bytes.compare(at + 8, 4, "vids") == 0)
            ++s.videoStreams;
    CAVIExtractor x;
    _tagMediaInfo info;
    // A file the reader cannot open gives zero chunks and zero frames, which the callers' checks
    // then report as a mismatch.
    if (!x.Open(file.c_str(), &info))
        return s;
    std::vector<uint8_t> buf(kPacketBufferSize);
    char tag[5] = {};
    // ParseMedia gets a pointer to size, so size is put back to the whole buffer before each call.
    // Otherwise a small chunk could leave too small a limit for the next one.
    for (int size = kPacketBufferSize; x.ParseMedia(tag, buf.data(), &size) > 0; size = kPacketBufferSize) {
        // The index comes after the data and is not a media chunk, so counting ends here.
        if (std::string(tag) == "idx1")
            break;
        ++s.chunks[tag];
    }
    // The operator adds a 00dc entry of 0 when the file has no front frame. The check that each
    // tag's count is above 0 then fails on such a file.
    s.frontFrames = s.chunks["00dc"];
    return s;
}

// Fixture for downloads on the real window. The cards and the profile live under s_root, which the
// tests of one process share, while m_out is a fresh target folder for each test. A test calls
// StartWindow, ticks rows, calls Download and then WaitForEnd. Results are read from the window,
// from the script's record of questions, and from the files on disk.
class DownloadTest : public window_fixture::WindowTest {
protected:
    // The names carry the facts Card() needs: characters 4 to 18 are the stamp, here
    // 20261229_100000, and the ending _D goes with a dual recording, _S with a single one. Card()
    // checks that the demo writer builds the same name from them.
    static constexpr const char* kA = "REC_20261229_100000_D.avi";
    static constexpr const char* kB = "REC_20261229_101000_S.avi";
    static constexpr const char* kC = "REC_20261229_102000_D.avi";
    static constexpr const char* kBig = "REC_20261229_110000_D.avi";
    static constexpr const char* kSmall = "REC_20261229_111000_S.avi";

    static void SetUpTestSuite()
    {
        window_fixture::PrepareWindowSuite(window_fixture::Map::None);
        // The process id keeps parallel runs apart. It also lets the kill test below find and
        // remove the folder of the second process it starts.
        s_root = fs::temp_directory_path() / ("bbv-download-" + std::to_string(getpid()));
        fs::remove_all(s_root);
        fs::create_directories(s_root / "config");
        // The profile of this run, not the user's.
        setenv("XDG_CONFIG_HOME", (s_root / "config").c_str(), 1);
        // Exit handlers run in reverse order of registration, so this one runs while s_root still
        // exists. The error_code form keeps a failed removal from throwing during exit. A process
        // ended by SIGKILL or _exit does not run it.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_root, ec);
        });
    }

    // A card with the named recordings (each listed: at least 512 KiB); made once per process.
    static fs::path Card(const std::string& which)
    {
        // The card is kept for later tests in the process, so a test must not change the files on
        // it.
        const fs::path card = s_root / ("card-" + which);
        if (fs::exists(card))
            return card;
        fs::create_directories(card / "REC");
        struct Spec {
            const char* name;
            bool dual;
            int minBytes;
        };
        // The name "three" gives three recordings of at least 600 KiB; any other name gives the
        // pair for the full disk test. That pair needs one file well above the size limit set
        // there (2 MiB) and one below it (600 KiB).
        std::vector<Spec> specs;
        if (which == "three")
            specs = {{kA, true, 600 << 10}, {kB, false, 600 << 10}, {kC, true, 600 << 10}};
        else
            specs = {{kBig, true, 2 << 20}, {kSmall, false, 600 << 10}};
        for (const Spec& s : specs) {
            DemoRecordingSpec d;
            d.stamp = std::string(s.name).substr(4, 15);
            d.dual = s.dual;
            // Four seconds at 30 frames each give the 120 front frames that the tests expect in a
            // whole file.
            d.seconds = 4;
            d.frontWidth = s.dual ? 320 : 240, d.frontHeight = s.dual ? 180 : 136;
            d.rearWidth = 160, d.rearHeight = 90;
            d.minBytes = s.minBytes;
            std::string error;
            EXPECT_EQ(DemoRecordingFileName(d), s.name);
            EXPECT_TRUE(WriteDemoRecording((card / "REC" / s.name).string(), d, &error)) << error;
        }
        return card;
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        m_out = s_root / ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        // Each test starts with an empty profile: no target folder saved by a test before it
        // in the same process.
        fs::remove_all(s_root / "config");
        fs::create_directories(s_root / "config");
    }

    // The gate opens first: a test that failed while it was closed would leave a read looping in
    // GatedRead, and the window could not finish its work. Only then is the hook taken out and the
    // window torn down.
    void TearDown() override
    {
        OpenGate();
        CardLib_SetReadHook(nullptr);
        WindowTest::TearDown();
        CardLib_SetCardFolder("");
    }

    // Shows the driving recordings and waits until the probing is over. The ASSERT macros need a
    // function that returns void, and a failure leaves this helper only, not the test that called
    // it.
    void StartWindow(const fs::path& card)
    {
        ShowWindowOn(card);
        Click(IDC_DRIVING);
        ASSERT_GT(List()->GetItemCount(), 0);
        // The list's probe reads every row off the UI thread: done before a test's read hook counts.
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListProbing() && m_dlg->ProbeWorkers() == 0; }, 10000));
    }

    // The bars are looked up through m_dlg at each call, since a test may destroy the window and
    // start another.
    QProgressBar* FilesBar() { return m_dlg->ProgressDlg()->GetDlgItemAs<QProgressBar>(IDC_PROGRESS_FILES); }
    QProgressBar* FramesBar() { return m_dlg->ProgressDlg()->GetDlgItemAs<QProgressBar>(IDC_PROGRESS_FRAMES); }

    // Ticks the rows of these names (all rows when empty) and returns the ticked names in list order.
    std::vector<std::string> Tick(const std::vector<std::string>& names = {})
    {
        // Ticks are only added: rows ticked earlier stay ticked, and a name that is not in the
        // list is passed over silently. Callers that rely on the names should check the size of
        // the result.
        std::vector<std::string> ticked;
        for (int row = 0; row < List()->GetItemCount(); ++row) {
            const std::string n = List()->GetItemText(row, 1);
            if (names.empty() || std::find(names.begin(), names.end(), n) != names.end()) {
                List()->SetChecked(row, true);
                ticked.push_back(n);
            }
        }
        return ticked;
    }
    // Presses the download button with the folder the browser will answer.
    void Download(const fs::path& folder)
    {
        // The answer has to be queued before the click, because the folder browser is answered
        // from the script while the click is being handled.
        m_script.PushFolder(QString::fromStdString(folder.string()));
        Click(IDC_DOWNLOAD);
    }
    // The download button marks the download as running before its click returns (or refuses it
    // at once): this waits from the click on, for the summary.
    bool WaitForEnd(int ms = 30000) { return WaitProcessingEvents([&] { return !m_dlg->IsExporting(); }, ms); }
    // Leaves out the folder browser's questions, so an empty result means that no box appeared
    // since the last ClearAsked.
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& q : m_script.Asked())
            if (q.kind == CScriptedModalUi::Question::kMessageBox)
                texts.push_back(q.text);
        return texts;
    }

    static inline fs::path s_root;
    fs::path m_out;
};

TEST_F(DownloadTest, TickedRecordingsBecomeFilesOfTheirNamesInListOrder)
{
    StartWindow(Card("three"));
    const std::vector<std::string> ticked = Tick();
    ASSERT_EQ(ticked.size(), 3u);
    std::vector<int> filesBar;
    // Values of 0 are skipped, so a reset of the bar does not count as a step.
    QObject::connect(FilesBar(), &QProgressBar::valueChanged, [&](int v) {
        if (v > 0)
            filesBar.push_back(v);
    });
    std::vector<QString> titles;
    QObject::connect(m_dlg.get(), &QWidget::windowTitleChanged, [&](const QString& t) { titles.push_back(t); });
    bool shown = false;
    QObject::connect(FilesBar(), &QProgressBar::valueChanged, [&] { shown = shown || m_dlg->ProgressDlg()->isVisible(); });

    Download(m_out);
    // A quick download may be over before the wait first looks at IsExporting. In that case the
    // results in LastDownload prove that it ran.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->IsExporting(); }, 2000) || !m_dlg->LastDownload().empty());
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(filesBar, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(FilesBar()->maximum(), 3);
    EXPECT_TRUE(shown) << "the progress window is up while files are written";
    EXPECT_FALSE(m_dlg->ProgressDlg()->isVisible());
    // Three titles, one for each file and numbered from 000, and a fourth when the window's own
    // title comes back.
    ASSERT_EQ(titles.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(titles[size_t(i)].toStdString(), "Make File 00" + std::to_string(i) + "/003 [" + ticked[size_t(i)] + "]");
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "Morv PC Viewer") << "the title is put back";

    ASSERT_EQ(m_dlg->LastDownload().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& r = m_dlg->LastDownload()[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.name, ticked[i]) << "in list order";
        EXPECT_EQ(r.outcome.kind, ExportFileOutcome::Saved) << r.outcome.reason;
        EXPECT_EQ(r.outcome.path, (m_out / ticked[i]).string());
        EXPECT_EQ(r.outcome.convert.frames, 4 * 30);
        EXPECT_EQ(r.outcome.convert.total, 4 * 30);
    }
    // List order need not be name order, so the names are sorted before they are compared with the
    // folder's content.
    std::vector<std::string> expected = ticked;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(m_out), expected) << "nothing else: no temporary or partial file";

    // Each file: its channels, no text chunks, every front frame of the recording.
    const struct {
        const char* name;
        int videoStreams;
        // The first two digits of a tag are the stream number, so the audio tag depends on the
        // channels: 02wb after two video streams, 01wb after one. The tags are listed in sorted
        // order, as the map returns them.
        std::vector<std::string> tags;
    } cases[] = {
        {kA, 2, {"00dc", "01dc", "02wb"}},
        {kB, 1, {"00dc", "01wb"}},
        {kC, 2, {"00dc", "01dc", "02wb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileShape s = ShapeOf(m_out / c.name);
        EXPECT_EQ(s.videoStreams, c.videoStreams);
        std::vector<std::string> tags;
        for (const auto& [tag, count] : s.chunks) {
            tags.push_back(tag);
            EXPECT_GT(count, 0);
        }
        EXPECT_EQ(tags, c.tags) << "video and audio only";
        EXPECT_EQ(s.frontFrames, 4 * 30);
    }

    EXPECT_TRUE(MessageTexts().empty()) << "no box when every file was written whole";
    EXPECT_EQ(m_dlg->StatusMessage().toStdString(), "3 of 3 recordings were saved in " + m_out.string() + ".");
    EXPECT_EQ(GetApplicationProfileString("Info", "TargetFolder", ""), m_out.string());
    // The folder browser was the only question asked: success is told in the status line, not in a
    // box.
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].kind, CScriptedModalUi::Question::kFolder);
    EXPECT_EQ(m_script.Asked()[0].caption.toStdString(), "Choose the folder to save in");

    // The next start of the window offers the folder again.
    m_dlg.reset();
    // A new window has to read the folder from the profile, as the old one and its memory are
    // gone. The file kB is already in m_out from the first download, which is why an answer to the
    // replace question is queued below.
    StartWindow(Card("three"));
    EXPECT_EQ(m_dlg->TargetFolder(), m_out.string());
    m_script.ClearAsked();
    Tick({kB});
    m_script.PushMessageBoxAnswer(IDYES);  // replace it
    Download(m_out);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_GE(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].text.toStdString(), m_out.string()) << "the browser starts at the folder";
}

TEST_F(DownloadTest, NothingTickedAsksForATick)
{
    StartWindow(Card("three"));
    Click(IDC_DOWNLOAD);
    ASSERT_EQ(m_script.Asked().size(), 1u) << "no folder browser";
    EXPECT_EQ(m_script.Asked()[0].kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_EQ(m_script.Asked()[0].text.toStdString(), "Please tick the recordings to save.");
    EXPECT_FALSE(m_dlg->IsExporting());

    // A cancelled browser: nothing happens, the folder stays.
    m_script.ClearAsked();
    Tick();
    // No folder was pushed this time, so the scripted browser answers as if it had been cancelled.
    Click(IDC_DOWNLOAD);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    // Nothing signals that a download did not start, so events are run for a while to let a
    // wrongly started one show itself.
    QTest::qWait(300);
    EXPECT_FALSE(m_dlg->IsExporting());
    EXPECT_TRUE(m_dlg->LastDownload().empty());
    EXPECT_EQ(m_dlg->TargetFolder(), "");
}

TEST_F(DownloadTest, CommandsDuringADownloadAreRefused)
{
    StartWindow(Card("three"));
    const std::vector<std::string> ticked = Tick();
    // The first file stalls after ten reads, so the download is still in the middle of a file
    // while the commands below are tried, however fast the machine is.
    CloseGateOn(ticked[0], 10);
    Download(m_out);
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 10000));
    ASSERT_TRUE(m_dlg->IsExporting());
    // Forgets the folder question of the download itself, so that the empty checks below speak
    // only of the refused commands.
    m_script.ClearAsked();

    Click(IDC_DOWNLOAD);
    EXPECT_TRUE(m_script.Asked().empty()) << "the download button does nothing: no folder browser";
    const int rows = List()->GetItemCount();
    Click(IDC_EVENT);
    EXPECT_EQ(List()->GetItemCount(), rows) << "the kind buttons wait";
    Click(IDC_PLAY);
    EXPECT_EQ(m_dlg->CurItem(), -1) << "nothing is opened";
    Click(IDC_ZOOM);
    ASSERT_NE(m_dlg->ZoomDlg(), nullptr) << "the magnifier works during a download";
    EXPECT_TRUE(m_dlg->ZoomDlg()->isVisible());
    EXPECT_TRUE(m_dlg->ZoomDlg()->IsTimerRunning(TIMER_ZOOM));
    QTest::keyClick(m_dlg.get(), Qt::Key_Return);
    EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal) << "Enter does not go full screen";
    Click(IDC_CLOSE);
    EXPECT_TRUE(m_script.Asked().empty()) << "no quit question";
    m_dlg->close();
    EXPECT_TRUE(m_dlg->isVisible()) << "the window stays while it writes";

    // All three files must still be saved whole, which shows that the refused commands did not
    // disturb the download.
    OpenGate();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(m_dlg->LastDownload().size(), 3u);
    for (const auto& r : m_dlg->LastDownload())
        EXPECT_EQ(r.outcome.kind, ExportFileOutcome::Saved) << r.name << ": " << r.outcome.reason;
}

TEST_F(DownloadTest, CancelStopsAtTheNextFrontFrameAndKeepsAPartialFile)
{
    StartWindow(Card("three"));
    const std::vector<std::string> ticked = Tick();
    std::vector<int> filesBar;
    QObject::connect(FilesBar(), &QProgressBar::valueChanged, [&](int v) {
        if (v > 0)
            filesBar.push_back(v);
    });
    CloseGateOn(ticked[0], 40);
    Download(m_out);
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 10000));
    // The worker has written what was read before the gate: the bar stands still.
    int frames = -1;
    // The bar is read twice, 200 ms apart with events running, until both values agree and are
    // above 0. The settled value goes into frames for the check below: with the bar at 7, eight
    // frames are written, the ninth sees the cancel and is still written, so 7 + 2 = 9.
    ASSERT_TRUE(WaitProcessingEvents(
        [&] {
            const int now = FramesBar()->value();
            QTest::qWait(200);
            const bool still = now == FramesBar()->value() && now > 0;
            frames = now;
            return still;
        },
        10000));
    ASSERT_TRUE(m_dlg->ProgressDlg()->isVisible());
    QWidget* cancel = m_dlg->ProgressDlg()->GetDlgItem(IDC_PROGRESS_CANCEL);
    ASSERT_NE(cancel, nullptr);
    // The click comes while the read is still held. If the gate opened first, an unknown number of
    // frames could pass before the cancel arrived.
    QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
    OpenGate();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_FALSE(m_dlg->ProgressDlg()->isVisible());
    EXPECT_EQ(filesBar, (std::vector<int>{1})) << "the other files are not started";
    ASSERT_EQ(m_dlg->LastDownload().size(), 1u);
    const auto& r = m_dlg->LastDownload()[0];
    EXPECT_EQ(r.outcome.kind, ExportFileOutcome::KeptPartial);
    EXPECT_TRUE(r.outcome.stopped);
    // The bar's last count is the frames before the last one written; the next front frame
    // is the one that sees the cancel, and it is still written.
    EXPECT_EQ(r.outcome.convert.frames, frames + 2);
    // Proves that the cancel cut the file short, and that it had not simply reached its end.
    EXPECT_LT(r.outcome.convert.frames, r.outcome.convert.total);
    const fs::path partial = CPartFile::PartialPathFor((m_out / ticked[0]).string());
    EXPECT_EQ(r.outcome.path, partial.string());
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{partial.filename().string()});
    // The partial file is read back with the program's own reader, so its headers must be good and
    // its frames must match the reported count.
    EXPECT_EQ(ShapeOf(partial).frontFrames, r.outcome.convert.frames) << "a valid, shorter file";
    EXPECT_EQ(m_dlg->LastDownloadNotStarted(), (std::vector<std::string>{ticked[1], ticked[2]}));

    const std::vector<QString> boxes = MessageTexts();
    ASSERT_EQ(boxes.size(), 1u) << "one summary";
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(ticked[0]) + ": cancelled after")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(partial.string()))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString("Not started: " + ticked[1] + ", " + ticked[2])))
        << boxes[0].toStdString();
    EXPECT_FALSE(m_dlg->IsExporting()) << "commands are taken again";
}

TEST_F(DownloadTest, FullDiskEndsTheFileWithAMessageAndTheNextFollows)
{
    // A target that takes no file beyond 1.2 MB (a full disk as a writer meets it; root too).
    StartWindow(Card("big"));
    Tick();
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, and the program can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // 1200 * 1024 is 1228800 bytes, between the small recording's minimum of 614400 and the big
    // one's of 2097152. Only the soft limit is lowered, so it can be raised again without special
    // rights.
    limited.rlim_cur = 1200 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Download(m_out);
    const bool ended = WaitForEnd();
    // The limit is restored before any ASSERT can leave the test, or the tests after it would run
    // under it as well.
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(ended);

    ASSERT_EQ(m_dlg->LastDownload().size(), 2u);
    for (const auto& r : m_dlg->LastDownload()) {
        SCOPED_TRACE(r.name);
        // The results are told apart by name, so the check does not depend on which file was
        // downloaded first.
        if (r.name == kBig) {
            EXPECT_EQ(r.outcome.kind, ExportFileOutcome::WriteFailed);
            EXPECT_EQ(r.outcome.errorNumber, EFBIG);
            EXPECT_EQ(r.outcome.path, "");
            EXPECT_LT(r.outcome.convert.frames, r.outcome.convert.total) << "the file ended at the failure";
        } else {
            EXPECT_EQ(r.outcome.kind, ExportFileOutcome::Saved) << r.outcome.reason;
        }
    }
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{kSmall}) << "no complete-looking or partial file of the big one";
    const std::vector<QString> boxes = MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QString(kBig) + " was not saved: " + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].startsWith("1 of 2 recordings were saved")) << boxes[0].toStdString();
}

TEST_F(DownloadTest, FolderThatGoesAwayEndsTheDownloadWithASummary)
{
    StartWindow(Card("three"));
    const std::vector<std::string> ticked = Tick();
    const fs::path target = m_out / "stick";
    fs::create_directories(target);
    CloseGateOn(ticked[0], 20);
    Download(target);
    ASSERT_TRUE(WaitProcessingEvents([&] { return g_gateHolding.load(); }, 10000));
    // On Linux a file that is open can still be written after its name is removed, so successful
    // writes alone do not show that the folder is gone. The download must end with an error all
    // the same.
    fs::remove_all(target);
    OpenGate();
    ASSERT_TRUE(WaitForEnd());

    // Unlike the full disk, a missing folder stops the whole download: one result, and the other
    // two files are listed as not started.
    ASSERT_EQ(m_dlg->LastDownload().size(), 1u);
    EXPECT_EQ(m_dlg->LastDownload()[0].outcome.kind, ExportFileOutcome::WriteFailed);
    EXPECT_EQ(m_dlg->LastDownloadNotStarted(), (std::vector<std::string>{ticked[1], ticked[2]}));
    EXPECT_FALSE(fs::exists(target)) << "nothing made the folder again";
    const std::vector<QString> boxes = MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("The folder " + QString::fromStdString(target.string()) + " is no longer there."))
        << boxes[0].toStdString();
}

TEST_F(DownloadTest, ACardPulledDuringADownloadKeepsWhatWasReadAndNamesEveryFile)
{
    StartWindow(Card("three"));
    const std::vector<std::string> ticked = Tick();
    // The budget is set after StartWindow, so the list's probe does not spend it. Sixty reads are
    // enough to begin the first recording but not to finish it.
    g_readsBeforePull.store(60);
    CardLib_SetReadHook(&PulledCardRead);
    Download(m_out);
    ASSERT_TRUE(WaitForEnd());
    CardLib_SetReadHook(nullptr);

    ASSERT_EQ(m_dlg->LastDownload().size(), 3u) << "each file is tried";
    const auto& first = m_dlg->LastDownload()[0];
    EXPECT_EQ(first.outcome.kind, ExportFileOutcome::KeptPartial);
    // This flag separates a failed read from a cancel, as both leave a partial file.
    EXPECT_FALSE(first.outcome.stopped);
    EXPECT_GT(first.outcome.convert.frames, 0);
    const fs::path partial = CPartFile::PartialPathFor((m_out / ticked[0]).string());
    EXPECT_EQ(ShapeOf(partial).frontFrames, first.outcome.convert.frames);
    // The budget is already used up when these files are tried, so nothing of them can be read and
    // no partial file is kept.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(m_dlg->LastDownload()[i].outcome.kind, ExportFileOutcome::NotReadable) << ticked[i];
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{partial.filename().string()})
        << "nothing under a recording's own name";
    const std::vector<QString> boxes = MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("0 of 3 recordings were saved")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(ticked[0]) + " is incomplete (")) << boxes[0].toStdString();
    for (size_t i = 1; i < 3; ++i)
        EXPECT_TRUE(boxes[0].contains(QString::fromStdString(ticked[i]) + " was not saved: it cannot be read"))
            << boxes[0].toStdString();
}

// A viewer killed in the middle of a file leaves only its temporary file, which the next
// download into that folder removes. The killed viewer is this test binary run again with the
// folder in its environment: it starts a download that stalls in its first file.
TEST_F(DownloadTest, AKilledDownloadLeavesOnlyATemporaryFileThatTheNextOneRemoves)
{
    // This branch runs only in the second process. Its own m_out lies under a folder with its own
    // process id, so the variable hands it the first process's target folder.
    if (const char* into = std::getenv("BBV_KILLED_DOWNLOAD_INTO")) {
        StartWindow(Card("three"));
        const std::vector<std::string> ticked = Tick();
        CloseGateOn(ticked[0], 40);
        Download(into);
        // The wait has an end, so the process does not stay for good if nobody kills it.
        QTest::qWait(120000);  // until killed
        ::_exit(3);
    }
    // Empties the output buffer so that earlier test output comes before what the second process
    // prints.
    std::fflush(stdout);
    // After a fork only the calling thread exists in the child, which is no basis for using Qt.
    // The child therefore runs the binary afresh at once, with a filter that selects this test
    // alone.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("BBV_KILLED_DOWNLOAD_INTO", m_out.c_str(), 1);
        ::execl("/proc/self/exe", "mainwnd_tests", "--gtest_filter=DownloadTest.AKilledDownload*", nullptr);
        ::_exit(127);
    }
    // The outcome is kept and checked only after the kill. An ASSERT here would leave the test
    // with the second process still running.
    const bool writing = WaitProcessingEvents(
        [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(m_out, ec))
                if (CPartFile::IsPartFileName(e.path().filename().string()))
                    return true;
            return false;
        },
        30000);
    QTest::qWait(300);  // on into the recording, up to the stall (the writer buffers what it has)
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::error_code ec;
    // SIGKILL allows no exit handler, so the first process removes the other one's folder. The id
    // returned by fork is still right, because execl keeps it.
    fs::remove_all(fs::temp_directory_path() / ("bbv-download-" + std::to_string(pid)), ec);
    ASSERT_TRUE(writing) << "the other viewer began writing";
    // False if the second process ended by itself, with code 3 after its wait or 127 when execl
    // failed.
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = FilesIn(m_out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(CPartFile::IsPartFileName(left[0])) << left[0] << ": only the temporary file";

    StartWindow(Card("three"));
    Tick({kA});
    Download(m_out);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{kA}) << "the killed viewer's file is gone";
}

// One file of the two exists beforehand. Yes replaces it and writes both, No keeps it and still
// writes the other, and Cancel writes neither.
TEST_F(DownloadTest, SameNameFilesAreAskedAboutOnce)
{
    StartWindow(Card("three"));
    const struct {
        int answer;
        std::vector<std::string> written;  // names whose file holds a download afterwards
    } cases[] = {
        {IDYES, {kA, kB}},
        {IDNO, {kB}},
        {IDCANCEL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        // The text is 13 bytes long, so the size check below can tell the untouched file from a
        // downloaded one.
        std::ofstream(m_out / kA) << "an older file";
        // The window is shared by the three cases and Tick only adds ticks, so each case starts by
        // clearing them.
        for (int row = 0; row < List()->GetItemCount(); ++row)
            List()->SetChecked(row, false);
        Tick({kA, kB});
        m_script.ClearAsked();
        m_script.PushMessageBoxAnswer(c.answer);
        Download(m_out);
        ASSERT_TRUE(WaitForEnd());
        const std::vector<QString> boxes = MessageTexts();
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(QString(kA)) && !boxes[0].contains(QString(kB))) << boxes[0].toStdString();
        EXPECT_EQ(boxes.size(), 1u) << "one question, and no summary: what was asked for was written";
        for (const char* n : {kA, kB}) {
            const bool written = std::find(c.written.begin(), c.written.end(), n) != c.written.end();
            if (written)
                EXPECT_EQ(ShapeOf(m_out / n).frontFrames, 120) << n;
            else if (std::string(n) == kA)
                EXPECT_EQ(fs::file_size(m_out / n), 13u) << "the older file stays";
            else
                EXPECT_FALSE(fs::exists(m_out / n));
        }
        // A file skipped by the answer No gets no result entry: the size is 2 after Yes and 1
        // after No.
        if (c.answer != IDCANCEL)
            EXPECT_EQ(m_dlg->LastDownload().size(), c.written.size());
    }
}

TEST_F(DownloadTest, PathsTooLongForTheBufferAreRefusedWithAMessage)
{
    StartWindow(Card("three"));
    Tick({kB});
    // The folder's length puts the temporary file's path at 255 characters (fits) or 256 (not).
    const size_t suffix = CPartFile::PartPathLength("");
    const struct {
        size_t partLength;
        bool written;
    } cases[] = {{255, true}, {256, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partLength);
        // The path is the folder, a slash, the name and what the temporary file adds. The name kB
        // has 25 characters, so for 255 the folder must be 229 characters less the suffix, and for
        // 256 one more.
        const size_t folderLength = c.partLength - suffix - 1 - std::strlen(kB);
        std::string folder = m_out.string();
        // The folder is filled up with components of at most 100 characters, because a file system
        // also limits the length of a single name.
        while (folder.size() < folderLength) {
            const size_t left = folderLength - folder.size() - 1;  // after the next '/'
            size_t part = std::min<size_t>(100, left);
            // With 101 characters left, a component of 100 would leave room for a slash and
            // nothing after it. Taking 98 leaves three: a slash and a last component of two.
            if (left > part && left - part < 2)
                part -= 2;  // no component of length 0 at the end
            folder += "/" + std::string(part, 'd');
        }
        // Also fails when the temporary folder's own path is already longer than the wanted
        // length, since the loop can only add characters.
        ASSERT_EQ(folder.size(), folderLength);
        fs::create_directories(folder);
        m_script.ClearAsked();
        // The tick on kB from before the loop still stands, so the second case downloads the same
        // row without ticking it again.
        Download(folder);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(fs::exists(fs::path(folder) / kB), c.written);
        const std::vector<QString> boxes = MessageTexts();
        if (c.written) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].contains(QString(kB) + " was not saved: the path in the folder is too long (255 characters at most)"))
                << boxes[0].toStdString();
            // The first case left one result here, so an empty list also shows that old results do
            // not linger after a refused download.
            EXPECT_TRUE(m_dlg->LastDownload().empty()) << "not begun";
            EXPECT_TRUE(FilesIn(folder).empty());
        }
    }
}

}  // namespace
