// A card whose reads stall (a worn card, a reader retrying): the window never waits for one.
// The stall is a read hook that holds every read of one file until the test releases it, or for
// 20 s; a window that waited would hand the test its next event only after those 20 s, and the
// hook would report that nobody released it.
//
// Also the list's words: rows the viewer cannot play are dimmed with the reason (probed off the
// UI thread), and an empty list says why it is empty.
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CCardFolder.h"
#include "platform/CCardRecordingFile.h"
#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

using window_fixture::WindowFixture;
namespace fs = std::filesystem;

// The stalling card. g_lock guards everything below.
std::mutex g_lock;
std::condition_variable g_changed;
std::string g_stallName;   // reads of a path ending in this name stall; "" none
std::string g_stallFolder; // looks at a folder or entry whose path ends in this; "" none
bool g_released = true;
int g_holding = 0;         // reads and looks held now
bool g_timedOut = false;   // one was held the whole 20 s: nobody released it

// Holds the caller while path ends in name, until released or for 20 s (g_lock held by g).
void HoldWhileStalled(std::unique_lock<std::mutex>& g, const char* path, const std::string& n)
{
    const std::string p = path ? path : "";
    if (g_released || n.empty() || p.size() < n.size() || p.compare(p.size() - n.size(), n.size(), n) != 0)
        return;
    ++g_holding;
    g_changed.notify_all();
    if (!g_changed.wait_for(g, std::chrono::seconds(20), [] { return g_released; })) {
        g_timedOut = true;  // the card recovers after its 20 s, for every read
        g_released = true;
    }
    --g_holding;
    g_changed.notify_all();
}

bool StallingRead(const char* path, uint64_t, size_t)
{
    std::unique_lock<std::mutex> g(g_lock);
    HoldWhileStalled(g, path, g_stallName);
    return true;
}

bool StallingLook(const char* path)
{
    std::unique_lock<std::mutex> g(g_lock);
    HoldWhileStalled(g, path, g_stallFolder);
    return true;
}

void Stall(const std::string& name)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_stallName = name;
    g_stallFolder.clear();
    g_released = false;
    g_timedOut = false;
}

// Every look at a path ending in `tail` (the card's folder, a kind folder) stalls.
void StallFolder(const std::string& tail)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_stallName.clear();
    g_stallFolder = tail;
    g_released = false;
    g_timedOut = false;
}

void Release()
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_released = true;
    }
    g_changed.notify_all();
}

int Holding()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_holding;
}

bool TimedOut()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_timedOut;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class StallingCardTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CCardRecordingFile::SetReadHook(&StallingRead);
        CCardFolder::SetFolderHook(&StallingLook);
    }
    void TearDown() override
    {
        Release();
        WindowFixture::TearDown();  // the engine's threads end here, their reads released
        CCardRecordingFile::SetReadHook(nullptr);
        CCardFolder::SetFolderHook(nullptr);
    }
    // A double-click on a row, without waiting for its open.
    void DoubleClick(const std::string& name)
    {
        const int row = Row(name);
        ASSERT_GE(row, 0) << name;
        const QRect r = List()->visualItemRect(List()->topLevelItem(row));
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Lists the driving recordings and lets the list's probe read them before a stall begins.
    void ListDriving()
    {
        Click(IDC_DRIVING);
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListProbing() && m_dlg->ProbeWorkers() == 0; }, 5000));
    }
    // Opens `name` with its first read held.
    void OpenStalled(const std::string& name)
    {
        Stall(name);
        DoubleClick(name);
        ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the open reads " << name;
        ASSERT_TRUE(m_dlg->IsOpening());
    }
    std::string Status() { return m_dlg->StatusMessage().toStdString(); }
    static std::string Opening(const std::string& name) { return "Opening " + name + "\u2026"; }
};

TEST_F(StallingCardTest, WhileAnOpenStallsTheWindowAnswersAndPlaysWhatWasAskedLast)
{
    ListDriving();
    OpenStalled(kDual);
    EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == Opening(kDual); }, 2000)) << Status();

    // It repaints and its buttons answer while the read is held.
    PaintCounter counter;
    m_dlg->installEventFilter(&counter);
    m_dlg->update();
    EXPECT_TRUE(WaitProcessingEvents([&] { return counter.paints > 0; }, 2000));
    m_dlg->removeEventFilter(&counter);
    Click(IDC_EVENT);
    EXPECT_EQ(m_dlg->ListedKind(), CARD_KIND_EVENT);
    EXPECT_EQ(List()->GetItemCount(), 0);
    Click(IDC_DRIVING);
    EXPECT_EQ(List()->GetItemCount(), 2);
    // A move of the seek bar and the camera button wait for nothing either (nothing is open yet).
    m_dlg->SeekSlider()->SetValue(3);
    m_dlg->SendMessage(WM_SLIDER_CHANGED, IDC_SLIDER_SEEK, 3);
    Click(IDC_CAPTURE);
    EXPECT_TRUE(m_script.Asked().empty()) << "no save dialog for a recording not open yet";
    EXPECT_GT(Holding(), 0) << "all of it while the open's read was still held";

    // Another double-click replaces the open: the viewer plays what was asked last.
    DoubleClick(kSingle);
    EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == Opening(kSingle); }, 2000)) << Status();
    EXPECT_GT(Holding(), 0);
    Release();
    WaitForOpen();
    EXPECT_FALSE(TimedOut());
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_EQ(List()->PlayingRow(), Row(kSingle));
    EXPECT_EQ(m_dlg->RearView(), PaneSlot::Hidden) << "one channel: the single recording's layout";
    EXPECT_EQ(Status(), "");
    // The first open's result came and went unshown.
    QTest::qWait(300);
    EXPECT_EQ(List()->PlayingRow(), Row(kSingle));
    EXPECT_EQ(m_dlg->Player().GetChannelCount(), 1);
}

TEST_F(StallingCardTest, StopDropsAStalledOpen)
{
    ListDriving();
    OpenStalled(kDual);
    Click(IDC_STOP);
    EXPECT_GT(Holding(), 0) << "the stop did not wait for the read";
    EXPECT_FALSE(m_dlg->IsOpening());
    EXPECT_FALSE(Item(IDC_PLAY)->isHidden()) << "the play button is back";
    EXPECT_EQ(m_dlg->CurItem(), -1);
    Release();
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->Player().IsControlBusy(); }, 5000));
    QTest::qWait(300);
    EXPECT_FALSE(TimedOut());
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(List()->PlayingRow(), -1) << "the open's result is dropped";
    EXPECT_EQ(m_dlg->FrontView(), PaneSlot::Hidden);
    EXPECT_EQ(Status(), "");
}

// A card of a recording larger than the player's packet queue, so that its reader reads on
// while it plays.
class StallDuringPlayTest : public StallingCardTest {
protected:
    static constexpr const char* kBig = "REC_20261228_120000_D.avi";
    void SetUp() override
    {
        StallingCardTest::SetUp();
        m_dlg.reset();
        static const fs::path card = [] {
            const fs::path dir = fs::temp_directory_path() / ("bbv-stall-play-" + std::to_string(getpid()));
            fs::remove_all(dir);
            fs::create_directories(dir / "REC");
            DemoRecordingSpec big;
            big.stamp = "20261228_120000";
            big.seconds = 24;
            big.frontWidth = 320, big.frontHeight = 180, big.rearWidth = 160, big.rearHeight = 90;
            big.minBytes = 4 << 20;
            std::string error;
            if (DemoRecordingFileName(big) != kBig || !WriteDemoRecording((dir / "REC" / kBig).string(), big, &error))
                ADD_FAILURE() << error;
            fs::copy_file(s_card / "REC" / kSingle, dir / "REC" / kSingle);
            std::atexit([] {
                std::error_code ec;
                fs::remove_all(fs::temp_directory_path() / ("bbv-stall-play-" + std::to_string(getpid())), ec);
            });
            return dir;
        }();
        ShowWindowOn(card);
    }
};

TEST_F(StallDuringPlayTest, AReadThatStallsDuringPlayHoldsNeitherStopNorTheNextOpen)
{
    OpenRecording(kBig);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    Stall(kBig);
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the reader reads on";
    Click(IDC_STOP);
    EXPECT_FALSE(Item(IDC_PLAY)->isHidden());
    DoubleClick(kSingle);
    EXPECT_TRUE(m_dlg->IsOpening());
    EXPECT_TRUE(WaitProcessingEvents([&] { return Status() == Opening(kSingle); }, 2000)) << Status();
    EXPECT_GT(Holding(), 0) << "while the reader's read was still held";
    Release();
    WaitForOpen();
    EXPECT_FALSE(TimedOut());
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_EQ(List()->PlayingRow(), Row(kSingle));
}

// How long the window took to handle what `act` sent it (its events and the calls they made),
// in ms.
qint64 AnsweredWithin(const std::function<void()>& act)
{
    QElapsedTimer t;
    t.start();
    act();
    QCoreApplication::processEvents();
    return t.elapsed();
}

TEST_F(StallDuringPlayTest, WhileAReadStallsDuringPlayTheMovesOfThePictureAnswerAndLandWhenItReturns)
{
    OpenRecording(kBig);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    const int fps = m_dlg->Player().GetFps();
    ASSERT_GT(fps, 0);
    Stall(kBig);
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the reader reads on";
    EXPECT_LT(AnsweredWithin([&] { Click(IDC_PAUSE); }), 500) << "pause";
    WaitForHold();
    const struct {
        const char* what;
        std::function<void()> act;
    } moves[] = {
        {"a seek of the paused picture",
         [&] {
             m_dlg->SeekSlider()->SetValue(2);
             m_dlg->SendMessage(WM_SLIDER_CHANGED, IDC_SLIDER_SEEK, 2);
         }},
        {"ten seconds on", [&] { Click(IDC_FORWARD); }},
        {"ten seconds back", [&] { Click(IDC_BACK); }},
        {"a frame step", [&] { QTest::keyClick(m_dlg.get(), Qt::Key_Period); }},
        {"a frame step back", [&] { QTest::keyClick(m_dlg.get(), Qt::Key_Comma); }},
        {"another frame step", [&] { QTest::keyClick(m_dlg.get(), Qt::Key_Period); }},
        {"the front and rear pictures swapped", [&] { Click(IDC_SWAP); }},
    };
    for (const auto& m : moves)
        EXPECT_LT(AnsweredWithin(m.act), 500) << m.what;
    EXPECT_GT(Holding(), 0) << "all of it while the reader's read was still held";
    EXPECT_EQ(m_dlg->Player().GetPlayTimeMs() / 1000, 2) << "the position reads as asked meanwhile";

    // When the read returns, the picture lands where it was asked to last: the seek, then the
    // steps after it (on, back, on).
    Release();
    EXPECT_TRUE(WaitProcessingEvents(
        [&] {
            return !m_dlg->Player().IsPositionBusy() && m_dlg->Player().GetStatus() == PlayerStatus::Standing &&
                   m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle;
        },
        5000));
    EXPECT_FALSE(TimedOut());
    EXPECT_EQ(m_dlg->Player().GetPictureFrame(), 2 * fps + 1);
    EXPECT_FALSE(Item(IDC_PLAY)->isHidden()) << "paused";
}

TEST_F(StallDuringPlayTest, WhileAReadStallsDuringPlayTheCameraButtonSavesThePicturesAndStopAnswers)
{
    OpenRecording(kBig);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    Stall(kBig);
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the reader reads on";
    const fs::path dir = fs::temp_directory_path() / ("bbv-stall-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    m_script.PushSaveFileName(QString::fromStdString((dir / "shot.jpg").string()));
    EXPECT_LT(AnsweredWithin([&] { Click(IDC_CAPTURE); }), 500);
    EXPECT_TRUE(fs::is_regular_file(dir / "shot_front.jpg"));
    EXPECT_TRUE(fs::is_regular_file(dir / "shot_rear.jpg"));
    EXPECT_GT(Holding(), 0) << "saved while the reader's read was still held";
    EXPECT_LT(AnsweredWithin([&] { Click(IDC_STOP); }), 500);
    EXPECT_GT(Holding(), 0);
    Release();
    EXPECT_TRUE(WaitProcessingEvents([&] { return !m_dlg->Player().IsControlBusy(); }, 5000));
    EXPECT_FALSE(TimedOut());
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(StallingCardTest, TheCloseButtonClosesWhileAReadStalls)
{
    ListDriving();
    OpenStalled(kDual);
    m_script.PushMessageBoxAnswer(IDYES);
    Click(IDC_CLOSE);
    ASSERT_EQ(m_script.Asked().size(), 1u) << "the question came";
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_GT(Holding(), 0) << "closed while the read was still held";
    Release();
}

// Reads the card's folders stall: the card poll's look at the card and the kind buttons' listing
// run off the UI thread, and a result that a newer one replaced is dropped.
TEST_F(StallingCardTest, WhileTheCardPollsLookStallsTheKindButtonsAnswer)
{
    ListDriving();
    StallFolder(s_card.filename().string());  // the card's own folder: each poll looks at it
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the poll once a second";
    EXPECT_TRUE(m_dlg->IsPollingCard());
    PaintCounter counter;
    m_dlg->installEventFilter(&counter);
    m_dlg->update();
    EXPECT_TRUE(WaitProcessingEvents([&] { return counter.paints > 0; }, 2000)) << "it repaints";
    m_dlg->removeEventFilter(&counter);
    EXPECT_LT(AnsweredWithin([&] { Click(IDC_EVENT); }), 500);
    EXPECT_EQ(m_dlg->ListedKind(), CARD_KIND_EVENT);
    EXPECT_LT(AnsweredWithin([&] { Click(IDC_DRIVING); }), 500);
    EXPECT_GT(Holding(), 0) << "while the poll's look was still held";
    Release();
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsPollingCard() && !m_dlg->IsListing(); }, 5000));
    EXPECT_FALSE(TimedOut());
    EXPECT_NE(m_dlg->CardByte(), 0) << "the card is still there";
    EXPECT_EQ(m_dlg->ListedKind(), CARD_KIND_REGULAR);
    EXPECT_EQ(List()->GetItemCount(), 2) << "the listing asked for last";
}

TEST_F(StallingCardTest, WhileAKindButtonsListingStallsTheWindowAnswersAndListsWhatWasAskedLast)
{
    // Nothing listed yet since the start's poll: the listing reads the REC folder.
    StallFolder("/REC");
    qint64 ms = AnsweredWithin([&] { Click(IDC_DRIVING); });
    EXPECT_LT(ms, 500);
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000)) << "the listing reads REC";
    EXPECT_TRUE(m_dlg->IsListing());
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_EQ(List()->EmptyText().toStdString(), "Reading the card\u2026");
    // Another kind replaces it: its rows are the ones shown, whichever listing comes back first.
    ms = AnsweredWithin([&] { Click(IDC_ALL); });
    EXPECT_LT(ms, 500);
    EXPECT_EQ(m_dlg->ListedKind(), kKindAll);
    ms = AnsweredWithin([&] { Click(IDC_EVENT); });
    EXPECT_LT(ms, 500);
    EXPECT_GT(Holding(), 0);
    Release();
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListing(); }, 5000));
    QTest::qWait(200);
    EXPECT_FALSE(TimedOut());
    EXPECT_EQ(m_dlg->ListedKind(), CARD_KIND_EVENT);
    EXPECT_EQ(List()->GetItemCount(), 0) << "the driving rows came and went unshown";
    EXPECT_EQ(List()->EmptyText().toStdString(), "The card holds no recordings of this kind.");
}

// A card of the test's own for the list's words.
class ListWordsTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_dlg.reset();
        m_card = fs::temp_directory_path() / ("bbv-list-words-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_card);
        fs::create_directories(m_card / "REC");
        fs::create_directories(m_card / "EVENT");
        CCardRecordingFile::SetReadHook(&StallingRead);
    }
    void TearDown() override
    {
        Release();
        WindowFixture::TearDown();
        CCardRecordingFile::SetReadHook(nullptr);
        std::error_code ec;
        fs::remove_all(m_card, ec);
    }
    void StartWindow(const fs::path& card)
    {
        ShowWindowOn(card);
    }
    void File(const std::string& name, uintmax_t bytes, const char* text = "not a recording")
    {
        const fs::path p = m_card / "REC" / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
        fs::resize_file(p, bytes);
    }
    fs::path m_card;
};

TEST_F(ListWordsTest, RowsTheViewerCannotPlayAreDimmedWithTheReasonProbedOffTheUiThread)
{
    fs::copy_file(s_card / "REC" / kDual, m_card / "REC" / kDual);
    const std::string garbage = "REC_20261228_120000_D.avi";
    const std::string empty = "REC_20261228_090000_D.avi";
    File(garbage, 600 * 1024);
    File(empty, 0, "");
    StartWindow(m_card);
    Stall(garbage);
    Click(IDC_DRIVING);
    // The rows are there at once; the probe's read of the damaged one is still held.
    ASSERT_EQ(List()->GetItemCount(), 2);
    ASSERT_TRUE(WaitProcessingEvents([] { return Holding() > 0; }, 5000));
    EXPECT_EQ(List()->Failure(Row(garbage)), "");
    Release();
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListProbing(); }, 5000));
    EXPECT_FALSE(TimedOut());
    EXPECT_EQ(List()->Failure(Row(garbage)), "not a recording (no RIFF AVI data)");
    EXPECT_EQ(List()->Failure(Row(kDual)), "") << "a good row looks good";
    // An entry of unknown size is listed once its probe has told, dimmed with its reason.
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(List()->GetItemText(2, 1), empty) << "in its place by date";
    EXPECT_EQ(List()->Failure(Row(empty)), "the file is empty");
    EXPECT_EQ(List()->EmptyText(), "");
}

TEST_F(ListWordsTest, AnEmptyListSaysWhy)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, uintmax_t>> files;  // in REC/
        int kind;
        const char* words;
    } cases[] = {
        {"a kind with no files", {{"REC_20261228_100000_D.avi", 600 * 1024}}, CARD_KIND_EVENT,
         "The card holds no recordings of this kind."},
        {"files too small to be recordings",
         {{"REC_20261228_100000_D.avi", 4}, {"REC_20261228_110000_S.avi", 100 * 1024}},
         CARD_KIND_REGULAR,
         "None of the 2 files of this kind is a recording that can be played: 2 are too small to be one "
         "(under 512 KiB)."},
        {"one file too small", {{"REC_20261228_100000_D.avi", 4}}, CARD_KIND_REGULAR,
         "The one file of this kind is not a recording that can be played: it is too small to be one (under "
         "512 KiB)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_card / "REC");
        fs::create_directories(m_card / "REC");
        for (const auto& f : c.files)
            File(f.first, f.second);
        StartWindow(m_card);
        Click(c.kind == CARD_KIND_EVENT ? IDC_EVENT : IDC_DRIVING);
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListProbing(); }, 5000));
        EXPECT_EQ(List()->GetItemCount(), 0);
        EXPECT_EQ(List()->EmptyText().toStdString(), c.words);
        m_dlg.reset();
    }
    // No card at all.
    const fs::path none = m_card / "not-a-card";
    fs::create_directories(none);
    StartWindow(none);
    Click(IDC_DRIVING);
    EXPECT_EQ(List()->EmptyText().toStdString(), "There is no card.");
}

}  // namespace
