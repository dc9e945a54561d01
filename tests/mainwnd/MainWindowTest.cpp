// The real main window, offscreen, on a small generated card: list, sort, open, transport,
// seek bar, volume and mute, keys, and the end notice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "output/CWaveBox.h"
#include "platform/CardLib.h"
#include "platform/WaveOut.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapButtonTrans.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"
#include "demo/DemoCard.h"
#include "tests/mainwnd/WindowFixture.h"

namespace fs = std::filesystem;

namespace {

// A longer two-channel recording for the skip and seek cases (the small card's are 4 s).
const char kLongName[] = "REC_20261227_100000_D.avi";
// Much below is worked out from this length: the total label "00:00:24", the seek bar's maximum,
// the 14 s mark from which a forward skip is refused, and the seeks to 16 s. A shorter recording
// would turn those skips and seeks into different cases.
const int kLongSeconds = 24;

// The two card folders are made once and shared by the tests, which only read them; a case that
// deletes a card or adds files to one makes its own folder. The window in m_dlg is set up for each
// test, and the helpers such as Click, Row, List and DoubleClickRow come from the base fixture.
class MainWindowTest : public window_fixture::WindowTest {
protected:
    static void SetUpTestSuite()
    {
        window_fixture::PrepareWindowSuite(window_fixture::Map::None);

        // The process id in the folder names keeps two runs of this binary at the same time from
        // sharing, and deleting, each other's card.
        s_card = fs::temp_directory_path() / ("bbv-mainwnd-card-" + std::to_string(getpid()));
        s_empty = fs::temp_directory_path() / ("bbv-mainwnd-empty-" + std::to_string(getpid()));
        fs::remove_all(s_card);
        fs::create_directories(s_empty);
        std::string error;
        // The demo card comes first, then the long recording is added to its REC folder. Both
        // writers report through the same string, which the assertion prints on failure.
        ASSERT_TRUE(MakeDemoCard(s_card.string(), true, &error)) << error;
        DemoRecordingSpec spec;
        spec.kind = 1;
        spec.stamp = "20261227_100000";
        spec.dual = true;
        spec.seconds = kLongSeconds;
        spec.frontWidth = 320;
        spec.frontHeight = 180;
        spec.rearWidth = 160;
        spec.rearHeight = 90;
        // The file is written under kLongName and the tests look it up by that name, so the spec
        // and the constant have to agree. Changing the kind or the stamp here without the constant
        // stops the suite at this point.
        ASSERT_EQ(DemoRecordingFileName(spec), kLongName);
        ASSERT_TRUE(WriteDemoRecording((s_card / "REC" / kLongName).string(), spec, &error)) << error;
    }

    static void TearDownTestSuite()
    {
        // With an error_code the removals report failure instead of throwing, so a folder that
        // can't be deleted does not break the end of the run.
        std::error_code ec;
        fs::remove_all(s_card, ec);
        fs::remove_all(s_empty, ec);
    }

    void SetUp() override
    {
        // The base set-up has to run before a window is shown. Tests that need another card or
        // another locale call ShowWindowOn again themselves.
        WindowTest::SetUp();
        ShowWindowOn(s_card);
    }

    QWidget* Window() { return m_dlg.get(); }
    // The tests read playing or not playing from this: the play button is hidden while a recording
    // runs and shown when it is paused or stopped. isHidden() asks for the button's own hide flag,
    // so the answer does not depend on the window being visible.
    bool PlayVisible() { return !Item<QWidget>(IDC_PLAY)->isHidden(); }
    void Key(QWidget* to, Qt::Key key) { QTest::keyClick(to, key); }
    // Reads the output level back from the wave device layer rather than from the slider, so a
    // test can tell the sound from the display. It is compared with WaveVolumeValue(n) for slider
    // level n, or with 0 when muted.
    static DWORD Volume()
    {
        DWORD v = 0;
        waveOutGetVolume(nullptr, &v);
        return v;
    }

    static fs::path s_card, s_empty;
};

fs::path MainWindowTest::s_card;
fs::path MainWindowTest::s_empty;

TEST_F(MainWindowTest, StartsWithEmptyListAndSkinnedWindow)
{
    EXPECT_EQ(m_dlg->size(), QSize(975, 635));
    EXPECT_EQ(m_dlg->windowTitle(), "Morv PC Viewer");
    // A non-zero byte means a card was found; the empty folder gives 0. Even with a card present
    // the list stays empty until a kind or open command fills it.
    EXPECT_NE(m_dlg->CardByte(), 0);
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_EQ(m_dlg->LabelText(IDC_ELAPSED), "00:00:00");
    EXPECT_EQ(m_dlg->LabelText(IDC_SPEED), "Km/h");
    EXPECT_TRUE(PlayVisible());
    EXPECT_TRUE(Item<QWidget>(IDC_PAUSE)->isHidden());
    EXPECT_TRUE(m_dlg->FrontPane()->isHidden());
    EXPECT_EQ(List()->headerItem()->text(0), "Type");
    EXPECT_EQ(List()->headerItem()->text(2), "Date");
    EXPECT_EQ(List()->headerItem()->text(3), "Rear");
    EXPECT_FALSE(List()->header()->sectionsClickable());
}

TEST_F(MainWindowTest, BackgroundIsDrawnAtTheDensityOfWhatItIsPaintedOn)
{
    // A picture of the window at twice the density (a 2x screen, a 2x grab) shows the artwork
    // rendered at that density, not the 1x bitmap enlarged.
    for (qreal dpr : {2.0, 1.0}) {
        SCOPED_TRACE(dpr);
        // At density 2 the image has 1950 x 1270 pixels for a window of 975 x 635. Setting the
        // ratio before rendering keeps the painter in window units, so the same window fills the
        // larger image.
        QImage shot(m_dlg->size() * dpr, QImage::Format_RGB32);
        shot.setDevicePixelRatio(dpr);
        m_dlg->render(&shot);
        // Both pictures are brought to RGB32, so the pixel comparison can't fail over a mere
        // difference of format.
        const QImage art = LoadSkinBitmap(IDB_BACKGROUND, dpr).convertToFormat(QImage::Format_RGB32);
        // The rectangle is scaled as well, because pixel() counts device pixels: at density 2 it
        // starts at (60, 8) and measures 460 x 56.
        const QRect title(QPoint(30, 4) * dpr, QSize(230, 28) * dpr);  // title text, no control
        // Mismatches are counted and checked once, since an expectation for each pixel could print
        // thousands of failures.
        int wrong = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                wrong += shot.pixel(x, y) != art.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MainWindowTest, WindowIsCentredButKeepsItsTitleOnTheScreen)
{
    const QRect avail = m_dlg->screen()->availableGeometry();
    const QRect frame = m_dlg->geometry();
    // Width and height follow the same rule independently. On a 1024 x 600 area the 975 wide
    // window is centred at (1024 - 975) / 2 = 24, while its 635 height does not fit and starts at
    // the top edge, which keeps the title reachable. The tolerance of 1 covers the halving of an
    // odd difference.
    const struct {
        int windowSize, screenStart, screenSize, at;
    } axes[] = {{frame.width(), avail.left(), avail.width(), frame.left()},
                {frame.height(), avail.top(), avail.height(), frame.top()}};
    for (const auto& a : axes) {
        if (a.windowSize <= a.screenSize)
            EXPECT_NEAR(a.at, a.screenStart + (a.screenSize - a.windowSize) / 2, 1) << "centred";
        else
            EXPECT_EQ(a.at, a.screenStart) << "larger than the screen: from its top left";
    }
}

TEST_F(MainWindowTest, KindButtonsListNewestFirst)
{
    // A second card handle builds the expected rows straight from the card, so the list is
    // compared with BuildRows and not with the window's own state.
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    const struct {
        int button;
        int kind;
    } cases[] = {{IDC_ALL, 4}, {IDC_EVENT, 0}, {IDC_DRIVING, 1}, {IDC_PARKING, 2}, {IDC_USER, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        const std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, c.kind);
        // Without this check a kind with no recordings would pass with nothing compared.
        ASSERT_FALSE(rows.empty());
        ASSERT_EQ(List()->GetItemCount(), int(rows.size()));
        for (int i = 0; i < List()->GetItemCount(); ++i) {
            EXPECT_EQ(List()->GetItemText(i, 0), rows[size_t(i)].type);
            EXPECT_EQ(List()->GetItemText(i, 1), rows[size_t(i)].name);
            EXPECT_EQ(List()->GetItemText(i, 2), rows[size_t(i)].date);
            EXPECT_EQ(List()->GetItemText(i, 3), rows[size_t(i)].rear);
            if (i > 0) {
                // The dates are compared as text, and equal ones are accepted, so two recordings
                // with the same date may stand in either order here.
                EXPECT_GE(List()->GetItemText(i - 1, 2), List()->GetItemText(i, 2));
            }
        }
    }
    CardLib_Destroy(h);

    // A second press lists the same rows again, with the ticks gone.
    Click(IDC_ALL);
    const int rows = List()->GetItemCount();
    List()->SetChecked(0, true);
    Click(IDC_ALL);
    EXPECT_EQ(List()->GetItemCount(), rows);
    EXPECT_FALSE(List()->IsChecked(0));
    // Listing again also leaves no row selected and no current recording; -1 stands for none in
    // both.
    EXPECT_EQ(m_dlg->CurItem(), -1);
    EXPECT_EQ(List()->GetFirstSelected(), -1);
}

TEST_F(MainWindowTest, OpenButtonAndF2ListDrivingRecordings)
{
    Click(IDC_OPEN);
    // The loop below would pass on an empty list, so the list has to hold something first.
    ASSERT_GT(List()->GetItemCount(), 0);
    for (int i = 0; i < List()->GetItemCount(); ++i)
        EXPECT_EQ(List()->GetItemText(i, 0), "REC");
    const int rows = List()->GetItemCount();
    // Another kind is listed in between so that F2 has something to change; otherwise the old rows
    // would still be there and the check would prove nothing.
    Click(IDC_EVENT);
    Key(List(), Qt::Key_F2);  // keys reach the window also from the list
    EXPECT_EQ(List()->GetItemCount(), rows);
    EXPECT_EQ(List()->GetItemText(0, 0), "REC");
    EXPECT_TRUE(m_script.Asked().empty());
}

TEST_F(MainWindowTest, OpenWithoutCardShowsTheMessage)
{
    ShowWindowOn(s_empty);
    EXPECT_EQ(m_dlg->CardByte(), 0);
    Click(IDC_OPEN);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].text, "Does not recognize SD Card. \n Please try again in a few minutes.");
    // The low four bits of the flags hold the button set; the mask leaves out the icon bits, which
    // this test does not fix.
    EXPECT_EQ(m_script.Asked()[0].flags & 0xF, MB_OK);
    Click(IDC_ALL);  // no card: the list stays empty, no message
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_EQ(m_script.Asked().size(), 1u);
}

TEST_F(MainWindowTest, DoubleClickOpensAndPlaysBothChannels)
{
    Click(IDC_ALL);
    // Row looks the recording up by file name, so the test does not depend on where the sort order
    // puts it.
    const int row = Row(kLongName);
    ASSERT_GE(row, 0);
    DoubleClickRow(row);
    EXPECT_EQ(m_dlg->CurItem(), row);
    EXPECT_EQ(List()->GetFirstSelected(), row);
    EXPECT_FALSE(PlayVisible());
    EXPECT_FALSE(Item<QWidget>(IDC_PAUSE)->isHidden());
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:24");
    EXPECT_EQ(m_dlg->SeekSlider()->GetRangeMax(), kLongSeconds);
    EXPECT_EQ(m_dlg->FrontView(), PaneSlot::Large);
    EXPECT_EQ(m_dlg->RearView(), PaneSlot::Small);
    EXPECT_EQ(m_dlg->FrontPane()->geometry(), QRect(4, 64, 640, 360));
    EXPECT_EQ(m_dlg->RearPane()->geometry(), QRect(650, 268, 320, 180));
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_TRUE(PicturesArrive(m_dlg->RearPane()));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_ELAPSED) != "00:00:00"; }, 3000));
    // The speed follows the newest valid GPS record.
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_SPEED).endsWith("Km/h") &&
                                     m_dlg->LabelText(IDC_SPEED) != "Km/h"; }, 3000));

    // Double-click below the last row changes nothing.
    Click(IDC_EVENT);
    // At 20 pixels a row, the event rows have to end more than 10 pixels above the bottom of the
    // list. That makes the double-click, 3 pixels from the bottom, land on empty space and not on
    // a row.
    ASSERT_LT(List()->GetItemCount() * 20, List()->viewport()->height() - 10);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(20, List()->viewport()->height() - 3));
    // The list now shows events, yet CurItem still holds the index the recording had in the list
    // of all kinds: neither the new listing nor the stray double-click touched it, and playback
    // goes on.
    EXPECT_EQ(m_dlg->CurItem(), row);
    EXPECT_FALSE(PlayVisible());
}

TEST_F(MainWindowTest, OneChannelRecordingHidesTheRearPane)
{
    Click(IDC_ALL);
    // An empty "Rear" column marks a recording without a rear channel. The condition on row ends
    // the search at the first one.
    int row = -1;
    for (int i = 0; i < List()->GetItemCount() && row < 0; ++i)
        if (List()->GetItemText(i, 3).empty())
            row = i;
    ASSERT_GE(row, 0);
    DoubleClickRow(row);
    EXPECT_EQ(m_dlg->RearView(), PaneSlot::Hidden);
    EXPECT_TRUE(m_dlg->RearPane()->isHidden());
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // Mirroring needs a rear channel: the box clears itself.
    Click(IDC_REAR_MIRROR);
    EXPECT_EQ(Item<CxSkinButton>(IDC_REAR_MIRROR)->GetCheck(), 0);
}

// A double-click whose last release never reaches the application (the window under the
// pointer remade between press and release, as a window going over to OpenGL is): the toolkit
// then thinks the button is held until the next click. Only a drag of the seek bar stops the
// position display, so it runs: the time, the seek bar and the speed move.
TEST_F(MainWindowTest, PositionDisplayRunsWhenTheDoubleClicksReleaseIsLost)
{
    Click(IDC_ALL);
    int row = -1;
    for (int i = 0; i < List()->GetItemCount() && row < 0; ++i)
        if (List()->GetItemText(i, 3).empty())
            row = i;  // a one-channel recording
    ASSERT_GE(row, 0);
    const QPoint at = List()->visualItemRect(List()->topLevelItem(row)).center();
    // The double-click is sent directly, without a release after it. The next assertion makes sure
    // that the left button still reads as held (a negative key state), since the case means
    // nothing otherwise.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
    // DoubleClickRow is not used here, so the wait for the recording to open has to be made
    // explicitly.
    WaitForOpen();
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_ELAPSED) != "00:00:00"; }, 3000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->SeekSlider()->GetValue() > 0; }, 3000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_SPEED) != "Km/h"; }, 3000));
    // The button state belongs to the application, which outlives this test; the late release
    // keeps the button from still counting as held in the next one.
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(MainWindowTest, RearMirrorSetsTheRearFlip)
{
    Click(IDC_ALL);
    DoubleClickRow(Row(kLongName));
    Click(IDC_REAR_MIRROR);
    EXPECT_EQ(Item<CxSkinButton>(IDC_REAR_MIRROR)->GetCheck(), 1);
    // Index 1 is the rear channel. Its flip mode is 3 with the box ticked and 0 without.
    EXPECT_EQ(m_dlg->Decoder().GetFlipMode(1), 3);
    Click(IDC_REAR_MIRROR);
    EXPECT_EQ(m_dlg->Decoder().GetFlipMode(1), 0);
}

TEST_F(MainWindowTest, StopLeavesNoMirrorAndNoSpeedBehind)
{
    Click(IDC_ALL);
    const int row = Row(kLongName);
    DoubleClickRow(row);
    Click(IDC_REAR_MIRROR);
    ASSERT_EQ(m_dlg->Decoder().GetFlipMode(1), 3);
    // A real speed has to be on display before the stop, or finding a bare "Km/h" afterwards would
    // not show that stop cleared it.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_SPEED) != "Km/h"; }, 5000));
    Click(IDC_STOP);
    EXPECT_EQ(Item<CxSkinButton>(IDC_REAR_MIRROR)->GetCheck(), 0);
    EXPECT_EQ(m_dlg->Decoder().GetFlipMode(1), 0) << "the box says unmirrored";
    EXPECT_EQ(m_dlg->LabelText(IDC_SPEED), "Km/h");
    // One click mirrors the next recording again.
    DoubleClickRow(row);
    // The click toggles the box, so this works only if stop has cleared both the tick and the flip
    // mode: with a tick left behind, the same click would switch mirroring off.
    Click(IDC_REAR_MIRROR);
    EXPECT_EQ(m_dlg->Decoder().GetFlipMode(1), 3);
}

TEST_F(MainWindowTest, PlayWithoutSelectionOpensTheNewestAndPauseHoldsThePicture)
{
    Click(IDC_ALL);
    Click(IDC_PLAY);
    // With nothing selected play takes row 0, which is the newest because the list runs newest
    // first.
    EXPECT_EQ(m_dlg->CurItem(), 0);
    EXPECT_FALSE(PlayVisible());
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));

    // A command given during the hold after play is put off until the hold ends. Without this wait
    // the play button would not be back yet when the next line checks it.
    WaitForHold();
    Click(IDC_PAUSE);
    EXPECT_TRUE(PlayVisible());
    // The first 100 ms let a picture already on its way arrive before the count is taken; the 400
    // ms after it must add none.
    QTest::qWait(100);
    const uint64_t held = m_dlg->FrontPane()->Pane()->PresentCount();
    QTest::qWait(400);
    EXPECT_EQ(m_dlg->FrontPane()->Pane()->PresentCount(), held);

    Click(IDC_PLAY);  // resumes the same recording
    EXPECT_EQ(m_dlg->CurItem(), 0);
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
}

// Counts the window's paints while the transport hold runs.
class PaintsWhileHeld : public QObject {
public:
    // The counter is an event filter on the window and takes itself off again in its destructor,
    // so the window has to outlive it. In the test it is a local of each round, while the fixture
    // keeps the window.
    explicit PaintsWhileHeld(CSamplePlayerDlg* dlg) : m_dlg(dlg) { dlg->installEventFilter(this); }
    ~PaintsWhileHeld() override { m_dlg->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The hold is looked up at the moment of the paint, so paints after it has ended are not
        // counted.
        if (e->type() == QEvent::Paint && m_dlg->IsTransportHeld())
            ++count;
        // Returning false passes the event on, so the window still paints itself while being
        // watched.
        return false;
    }

private:
    CSamplePlayerDlg* m_dlg;
};

TEST_F(MainWindowTest, PlayHoldsLaterCommandsButNotTheWindow)
{
    Click(IDC_ALL);
    DoubleClickRow(Row(kLongName));
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // The pause is given once by button and once by key, as both ways into the transport have to
    // respect the hold.
    const struct {
        const char* what;
        std::function<void()> pause;
    } cases[] = {
        {"pause button", [this] { Click(IDC_PAUSE); }},
        {"space key", [this] { Key(Window(), Qt::Key_Space); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaitForHold();
        // Each round has to start paused and with no hold. In the first one the recording is still
        // playing and is paused here; in the second the pause from the first round is already in
        // force and this step is skipped.
        if (!PlayVisible()) {
            Click(IDC_PAUSE);
            WaitForHold();
        }
        ASSERT_TRUE(PlayVisible());
        Click(IDC_PLAY);  // resume: the window waits a moment before the next command
        // The rest of the round is about the hold, so it has to be running at this point.
        ASSERT_TRUE(m_dlg->IsTransportHeld());
        ASSERT_FALSE(PlayVisible());

        PaintsWhileHeld paints(m_dlg.get());
        bool timerRanWhileHeld = false;
        // The timer notes whether the hold was on when it fired. It can be true only if the event
        // loop kept turning during the hold, which a blocking wait would prevent.
        QTimer::singleShot(1, m_dlg.get(), [&] { timerRanWhileHeld = m_dlg->IsTransportHeld(); });
        // update() only queues a paint; the event loop has to deliver it within the hold for it to
        // be counted.
        m_dlg->update();
        c.pause();
        EXPECT_FALSE(PlayVisible()) << "the pause waits for the end of the hold";

        ASSERT_TRUE(WaitProcessingEvents([&] { return PlayVisible(); }, 3000)) << "and then runs";
        EXPECT_TRUE(timerRanWhileHeld) << "timers go on during the hold";
        EXPECT_GT(paints.count, 0) << "so does painting";
        // The pause has been carried out by now, and the position timer still runs; only stopping
        // ends it, as the stop test checks.
        EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_POSITION));
    }
}

TEST_F(MainWindowTest, ASeekDroppedDuringTheHoldGoesWhereTheUserLetGo)
{
    Click(IDC_ALL);
    DoubleClickRow(Row(kLongName));
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // Pausing and playing again starts a fresh hold, with the wait in between so that the pause
    // itself is not put off.
    Click(IDC_PAUSE);
    WaitForHold();
    Click(IDC_PLAY);
    ASSERT_TRUE(m_dlg->IsTransportHeld());
    // The user lets go of the seek bar at 16 s; before the notice is handled the position
    // display puts the thumb back at the playing position.
    CBitmapSlider* seek = m_dlg->SeekSlider();
    seek->SetValue(16);
    // The notice carries 16 as its own argument. The seek has to use that number, because the
    // slider reads 1 by the time the hold ends.
    m_dlg->PostMessage(WM_SLIDER_CHANGED, IDC_SLIDER_SEEK, 16);
    // Delivers the notice at once, within the hold and before the thumb is moved back below.
    QCoreApplication::sendPostedEvents();
    seek->SetValue(1);
    // A seek to 16 s may land up to 2 s short. Plain playback from the start could not reach 14 s
    // within the 5 s wait, so passing this mark shows that the seek was made.
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= 14000; }, 5000));
}

TEST_F(MainWindowTest, PlayOnTheLastRowSelectsEveryRow)
{
    Click(IDC_ALL);
    const int last = List()->GetItemCount() - 1;
    List()->SelectAndFocus(last);
    Click(IDC_PLAY);
    // Play on the last row ends with no current recording and the whole list selected, unlike play
    // on other rows. Code that uses CurItem as an index has to cope with this -1.
    EXPECT_EQ(m_dlg->CurItem(), -1);
    EXPECT_EQ(List()->selectionModel()->selectedRows().size(), List()->GetItemCount());
    WaitForHold();
    Click(IDC_NEXT);  // from -1 "NEXT" plays the last row again
    EXPECT_EQ(m_dlg->CurItem(), last);
}

TEST_F(MainWindowTest, StopResetsTheDisplayAndNoEndNoticeStartsAnotherRecording)
{
    Click(IDC_ALL);
    DoubleClickRow(0);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    Click(IDC_STOP);
    EXPECT_EQ(m_dlg->CurItem(), -1);
    EXPECT_TRUE(PlayVisible());
    EXPECT_EQ(m_dlg->LabelText(IDC_ELAPSED), "00:00:00");
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:00");
    EXPECT_EQ(m_dlg->SeekSlider()->GetValue(), 0);
    EXPECT_TRUE(m_dlg->FrontPane()->isHidden());
    EXPECT_TRUE(m_dlg->RearPane()->isHidden());
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_POSITION));

    // Whatever end notice is still on its way (stop's own seek, or a late one), nothing opens.
    m_dlg->PostMessage(WM_PLAYER_END, 0, 0);
    // The wait gives a notice time to be handled. While a recording plays to its end the same
    // notice opens the next newer one; with the player stopped it has to be ignored.
    QTest::qWait(1500);
    EXPECT_EQ(m_dlg->CurItem(), -1);
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    EXPECT_TRUE(PlayVisible());
    EXPECT_TRUE(m_dlg->FrontPane()->isHidden());
}

TEST_F(MainWindowTest, EndOfRecordingMovesToTheNextNewer)
{
    Click(IDC_ALL);
    const int rows = List()->GetItemCount();
    // With three rows or more, start - 1 is at least 1, so the move to the next newer recording is
    // a plain step and no wrap.
    ASSERT_GE(rows, 3);
    const int start = rows - 1;  // the oldest: a 4 s recording of the small card
    DoubleClickRow(start);
    ASSERT_EQ(m_dlg->CurItem(), start);
    // A newer recording has a smaller index. The limit of 15 s leaves room for the 4 s of playback
    // and for the opening of the next one.
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->CurItem() == start - 1; }, 15000));
    EXPECT_EQ(List()->GetFirstSelected(), start - 1);
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
}

TEST_F(MainWindowTest, LateEndNoticeDoesNotSkipTheRecordingJustOpened)
{
    Click(IDC_ALL);
    const int row = Row(kLongName);
    DoubleClickRow(row);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // An end notice of the run before this open, arriving now: the engine is playing.
    m_dlg->PostMessage(WM_PLAYER_END, 0, 0);
    // 300 ms is far from the end of a 24 s recording, so a change of row here could only come from
    // the posted notice.
    QTest::qWait(300);
    EXPECT_EQ(m_dlg->CurItem(), row);
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
}

TEST_F(MainWindowTest, PrevAndNextWrapAround)
{
    Click(IDC_ALL);
    const int rows = List()->GetItemCount();
    // NEXT lowers the row index and PREV raises it, since the list runs newest first, and both
    // wrap at the ends.
    const struct {
        int start;     // row double-clicked first (-1: none)
        int button;
        int expected;
    } cases[] = {
        {0, IDC_NEXT, rows - 1},         // newest -> wraps to the oldest
        {rows - 1, IDC_NEXT, rows - 2},  // one newer
        {rows - 1, IDC_PREV, 0},         // oldest -> wraps to the newest
        {0, IDC_PREV, 1},                // one older
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.button);
        DoubleClickRow(c.start);
        ASSERT_EQ(m_dlg->CurItem(), c.start);
        Click(c.button);
        EXPECT_EQ(m_dlg->CurItem(), c.expected);
        EXPECT_EQ(List()->GetFirstSelected(), c.expected);
    }
    // Page Up is "NEXT", Page Down "PRE", also with the focus in the list.
    DoubleClickRow(1);
    // The rows go 1, 0, 1, 2, 1. Each key has to act exactly once: if both the list and the window
    // handled it, the index would move by two.
    Key(List(), Qt::Key_PageUp);
    EXPECT_EQ(m_dlg->CurItem(), 0);
    Key(List(), Qt::Key_PageDown);
    EXPECT_EQ(m_dlg->CurItem(), 1);
    Key(Window(), Qt::Key_PageDown);  // the same key on the window itself right after
    EXPECT_EQ(m_dlg->CurItem(), 2);
    Key(Window(), Qt::Key_PageUp);
    EXPECT_EQ(m_dlg->CurItem(), 1);
}

TEST_F(MainWindowTest, TenSecondSkipsKeepOffTheEnds)
{
    Click(IDC_ALL);
    DoubleClickRow(Row(kLongName));
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // In the first 10 s "<- SEC" does nothing.
    Click(IDC_BACK);
    QTest::qWait(200);
    EXPECT_LT(m_dlg->Player().GetPlayTimeMs(), 5000);

    Click(IDC_FORWARD);
    // From the first second or so the skip leads to about 11 s. Staying under 14 s shows that it
    // was one skip, and leaves the position outside the last 10 s, so that the next skip is
    // allowed.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= 10000; }, 3000));
    const int afterForward = m_dlg->Player().GetPlayTimeMs();
    EXPECT_LT(afterForward, 14000);

    // Inside the last 10 s (14 s or later of 24) "-> SEC" does nothing; Right is the same.
    Click(IDC_FORWARD);
    // The second skip goes from about 11 s to about 21 s, which is inside the last 10 s.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= 18000; }, 3000));
    const int late = m_dlg->Player().GetPlayTimeMs();
    Key(Window(), Qt::Key_Right);
    QTest::qWait(200);
    // The margin of 2 s covers the playback during the wait.
    EXPECT_LT(m_dlg->Player().GetPlayTimeMs(), late + 2000);

    // Back from there (Left key): ten seconds earlier.
    Key(List(), Qt::Key_Left);
    // From about 21 s the Left key leads to about 11 s, well below late - 5000, or about 16 s. It
    // is sent to the list to show that the key reaches the window from there too.
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() < late - 5000; }, 3000));
}

TEST_F(MainWindowTest, SeekBarDragHoldsTheThumbAndReleaseSeeks)
{
    Click(IDC_ALL);
    DoubleClickRow(Row(kLongName));
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    CBitmapSlider* seek = m_dlg->SeekSlider();
    const int y = seek->height() / 2;
    const int target = seek->ValueToPixel(16);
    QTest::mousePress(seek, Qt::LeftButton, Qt::NoModifier, QPoint(seek->ValueToPixel(2), y));
    QTest::mouseMove(seek, QPoint(target, y));
    // The value is read back because going from value to pixel and back can round; the later
    // checks use it and not 16.
    const int dragged = seek->GetValue();
    EXPECT_GE(dragged, 15);
    EXPECT_LE(dragged, 17);
    // While the button is held the position display leaves the thumb where the user put it.
    QTest::qWait(400);
    EXPECT_EQ(seek->GetValue(), dragged);
    // The player is still near the start, so the drag alone has not sought; that happens on
    // release.
    EXPECT_LT(m_dlg->Player().GetPlayTimeMs(), 8000);
    QTest::mouseRelease(seek, Qt::LeftButton, Qt::NoModifier, QPoint(target, y));
    // For a thumb at 16 the player has to reach 14000 ms, which allows the seek to land up to 2 s
    // short.
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= (dragged - 2) * 1000; }, 3000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->SeekSlider()->GetValue() >= dragged - 2; }, 3000));
}

TEST_F(MainWindowTest, VolumeAndMuteFollowEachOther)
{
    CBitmapSlider* volume = m_dlg->VolumeSlider();
    CxSkinButton* mute = m_dlg->MuteBox();
    EXPECT_EQ(volume->GetValue(), 50);

    // A volume notice of 40: not muted, level 40.
    volume->SetValue(40);
    // SendMessage returns after the window has handled the notice, so the results can be checked
    // on the next line without waiting.
    m_dlg->SendMessage(WM_SLIDER_CHANGED, IDC_SLIDER_VOLUME, 40);
    EXPECT_EQ(mute->GetCheck(), 0);
    EXPECT_EQ(Volume(), WaveVolumeValue(40));

    Click(IDC_MUTE);  // muting silences, the slider stays
    EXPECT_EQ(mute->GetCheck(), 1);
    EXPECT_EQ(Volume(), 0u);
    EXPECT_EQ(volume->GetValue(), 40);
    Click(IDC_MUTE);  // un-muting restores the slider's level
    EXPECT_EQ(mute->GetCheck(), 0);
    EXPECT_EQ(Volume(), WaveVolumeValue(40));

    // Dragging the slider to its left end moves it to 0: that mutes.
    const int y = volume->height() / 2;
    QTest::mousePress(volume, Qt::LeftButton, Qt::NoModifier, QPoint(volume->ValueToPixel(40), y));
    QTest::mouseMove(volume, QPoint(0, y));
    QTest::mouseRelease(volume, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    // The effects of the drag may arrive through the event loop, so they are awaited together. The
    // separate checks after it name the one that is missing if the wait runs out.
    EXPECT_TRUE(WaitProcessingEvents([&] { return volume->GetValue() == 0 && mute->GetCheck() == 1 && Volume() == 0u; }, 2000));
    EXPECT_EQ(volume->GetValue(), 0);
    EXPECT_EQ(mute->GetCheck(), 1);
    EXPECT_EQ(Volume(), 0u);
}

TEST_F(MainWindowTest, UpAndDownMoveTheVolumeUnlessTheCursorIsOverTheList)
{
    Click(IDC_ALL);
    CBitmapSlider* volume = m_dlg->VolumeSlider();
    volume->SetValue(50);
    m_dlg->SendMessage(WM_SLIDER_CHANGED, IDC_SLIDER_VOLUME, 50);
    const DWORD level = Volume();

    // Whether the arrow keys mean volume or list depends on where the pointer is, not on which
    // widget gets the key, so the pointer is placed first and its position checked.
    QCursor::setPos(m_dlg->mapToGlobal(QPoint(300, 600)));  // away from the list
    ASSERT_FALSE(List()->geometry().contains(m_dlg->mapFromGlobal(QCursor::pos())));
    // Each press counts, whether it goes to the list or to the window, and the same key to
    // the window right after the list.
    Key(List(), Qt::Key_Up);
    // Each press moves the level by 5: 50, 55, 60, then three presses down to 45.
    EXPECT_EQ(volume->GetValue(), 55);
    Key(Window(), Qt::Key_Up);
    EXPECT_EQ(volume->GetValue(), 60);
    Key(List(), Qt::Key_Down);
    Key(Window(), Qt::Key_Down);
    Key(Window(), Qt::Key_Down);
    EXPECT_EQ(volume->GetValue(), 45);
    EXPECT_NE(Volume(), level);
    EXPECT_EQ(Volume(), WaveVolumeValue(45));  // the sound follows the keys
    volume->SetValue(97);
    Key(Window(), Qt::Key_Up);
    // 97 + 5 would be 102; the key stops at 99.
    EXPECT_EQ(volume->GetValue(), 99);

    // Over the list the list has the arrows: its current row moves, the volume does not.
    QCursor::setPos(m_dlg->mapToGlobal(List()->geometry().center()));
    ASSERT_TRUE(List()->geometry().contains(m_dlg->mapFromGlobal(QCursor::pos())));
    List()->setFocus();
    // Row 0 is made current first, so that one press of Down has to end on row 1.
    List()->setCurrentItem(List()->topLevelItem(0));
    Key(List(), Qt::Key_Down);
    EXPECT_EQ(volume->GetValue(), 99);
    EXPECT_EQ(List()->indexOfTopLevelItem(List()->currentItem()), 1);

    // Space over the list plays (the list's own Space handling never sees it).
    Key(List(), Qt::Key_Space);
    EXPECT_FALSE(PlayVisible());
    EXPECT_GE(m_dlg->CurItem(), 0);
    // Space started playback, so the hold has to pass before the second Space can pause at once.
    WaitForHold();
    Key(Window(), Qt::Key_Space);
    EXPECT_TRUE(PlayVisible());
}

TEST_F(MainWindowTest, CloseAsksAndNoKeepsTheWindowStoppedWithTheCardPollOn)
{
    Click(IDC_ALL);
    DoubleClickRow(0);
    ASSERT_FALSE(PlayVisible());
    // The answer has to be queued before the click, because the scripted message box is asked
    // while the click is being handled.
    m_script.PushMessageBoxAnswer(IDNO);
    Click(IDC_CLOSE);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].text, "Are you sure you want to quit?");
    EXPECT_EQ(m_script.Asked()[0].caption, "Select");
    EXPECT_EQ(m_script.Asked()[0].flags, MB_YESNO | MB_USERICON);
    EXPECT_TRUE(m_dlg->isVisible());
    // Answering No does not resume the recording: it is stopped all the same, and the display goes
    // back to the play button.
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    EXPECT_TRUE(PlayVisible()) << "the pause button over a stopped recording";
    EXPECT_TRUE(Item<QWidget>(IDC_PAUSE)->isHidden());
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_CARD)) << "the card poll comes back";
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_POSITION));

    m_script.PushMessageBoxAnswer(IDYES);
    Click(IDC_CLOSE);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_IDLE));
}

TEST_F(MainWindowTest, RemovedCardKeepsTheListAndOpensNothing)
{
    // This test deletes its card, so it works on a copy of one recording in a folder of its own.
    const fs::path card = fs::temp_directory_path() / ("bbv-mainwnd-pulled-" + std::to_string(getpid()));
    fs::remove_all(card);
    fs::create_directories(card / "REC");
    fs::copy_file(s_card / "REC" / kLongName, card / "REC" / kLongName);
    ShowWindowOn(card);
    Click(IDC_DRIVING);
    ASSERT_EQ(List()->GetItemCount(), 1);
    fs::remove_all(card);
    // The window finds out about the missing card by its card poll, so the byte turns 0 only after
    // a delay.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() == 0; }, 2500));
    EXPECT_EQ(List()->GetItemCount(), 1);
    DoubleClickRow(0);  // reported as opened, nothing plays
    EXPECT_EQ(m_dlg->CurItem(), 0);
    QTest::qWait(300);
    // Nothing has been played in this window yet, so one picture shown would already make the
    // count differ from 0.
    EXPECT_EQ(m_dlg->FrontPane()->Pane()->PresentCount(), 0u);
}

TEST_F(MainWindowTest, LocaleChoosesTheTexts)
{
    // Only the Korean locale brings its own texts; the Japanese and the plain "C" locale both get
    // the English ones.
    const struct {
        const char* locale;
        const char* type;
        const char* date;
        const char* rear;
        const char* question;
        const char* caption;
    } cases[] = {
        {"ko_KR.UTF-8", "종류", "날짜", "후방", "종료 하시겠습니까?", "선택"},
        {"ja_JP.UTF-8", "Type", "Date", "Rear", "Are you sure you want to quit?", "Select"},
        {"C", "Type", "Date", "Rear", "Are you sure you want to quit?", "Select"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // LANG has to be set before the window is shown again, since the new window takes its
        // texts by it. The last argument makes setenv replace the existing value.
        setenv("LANG", c.locale, 1);
        ShowWindowOn(s_card);
        EXPECT_EQ(List()->headerItem()->text(0), QString::fromUtf8(c.type));
        EXPECT_EQ(List()->headerItem()->text(2), QString::fromUtf8(c.date));
        EXPECT_EQ(List()->headerItem()->text(3), QString::fromUtf8(c.rear));
        // The questions of earlier rounds are dropped, so that exactly one is recorded in each
        // round.
        m_script.ClearAsked();
        m_script.PushMessageBoxAnswer(IDNO);
        Click(IDC_CLOSE);
        ASSERT_EQ(m_script.Asked().size(), 1u);
        EXPECT_EQ(m_script.Asked()[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(m_script.Asked()[0].caption, QString::fromUtf8(c.caption));
    }
    // The environment belongs to the process, so the locale is set back to an English one for the
    // tests that follow.
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST_F(MainWindowTest, UnreadableRecordingsAndOddNamesAreSkippedAtTheirEnd)
{
    const fs::path card = fs::temp_directory_path() / ("bbv-mainwnd-odd-" + std::to_string(getpid()));
    fs::remove_all(card);
    fs::create_directories(card / "REC");
    fs::copy_file(s_card / "REC" / kLongName, card / "REC" / kLongName);
    // Listed by size, but not recordings at all.
    for (const char* name : {"REC_20261228_120000_D.avi", "recording.avi"}) {
        const fs::path p = card / "REC" / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a recording", f);
        std::fclose(f);
        // The file is grown only after it is closed, when its text is on disk. 600 * 1024 gives
        // 614400 bytes, enough to be listed while the content is still no recording.
        fs::resize_file(p, 600 * 1024);
    }
    ShowWindowOn(card);
    Click(IDC_DRIVING);
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(List()->GetItemText(0, 1), "REC_20261228_120000_D.avi");
    EXPECT_EQ(List()->GetItemText(1, 1), kLongName);
    EXPECT_EQ(List()->GetItemText(2, 0), "recording.avi");
    // The name does not follow the recording pattern, so the date is left with only its
    // separators. As text it sorts below a date that starts with a digit, in keeping with the last
    // place in a list that runs newest first.
    EXPECT_EQ(List()->GetItemText(2, 2), ".. ::");

    // Row 0 ends at once, NEXT wraps to the odd name (row 2), which ends too, then row 1 plays.
    DoubleClickRow(0);
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->CurItem() == 1; }, 8000));
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    EXPECT_EQ(m_dlg->CurItem(), 1);
    // The window goes first, so that nothing of it still uses the folder when it is removed. m_dlg
    // is empty from here on, and the helpers that go through it can't be used any more.
    m_dlg.reset();
    fs::remove_all(card);
}

}  // namespace
