// The window as a new user meets it: dragging it by its background, leaving full screen,
// the panes and what they name, and what is left of a recording once it is stopped.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "mainwnd/CProgressDlg.h"
#include "media/CTelemetryScan.h"
#include "media/GpsFix.h"
#include "platform/ui/WindowMessages.h"
#include "mainwnd/LayoutRects.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"
#include "telemetry_view/CGraphStatic.h"
#include "telemetry_view/CMapView.h"
#include "tests/mainwnd/WindowFixture.h"

using namespace window_fixture;

namespace {

// Adds hand-built mouse events to the fixture. The caller states which buttons are held, so a test
// can send a motion with the left button down, with it up, or with it down but no press before it.
class NewUserWindowTest : public WindowFixture {
protected:
    // One mouse event as the window system delivers it, at `local` of `target`.
    static void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held)
    {
        // Mapped anew at each call: once a drag has moved the window, the same local point gives
        // another global one.
        const QPointF global = target->mapToGlobal(QPointF(local));
        // Qt gives a move event no causing button; what is held during the motion travels
        // separately in `held`. A release passes Qt::NoButton there, since the released button no
        // longer counts as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(local), global, button, held, Qt::NoModifier);
        // Delivered synchronously: the handlers have run when this returns, so the tests can
        // compare window positions at once.
        QApplication::sendEvent(target, &e);
    }
};

}  // namespace

TEST_F(NewUserWindowTest, TheWindowIsDraggedOnlyByAPressFollowedByMotion)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    // Two motions on either side of Qt's drag threshold. With a start distance of 10, `far` is 40
    // pixels and `near` is 5; the floor of 1 keeps `near` a real motion when the distance is very
    // small.
    const int far = QApplication::startDragDistance() * 4;
    const int near = std::max(1, QApplication::startDragDistance() / 2);
    const struct {
        const char* where;
        QWidget* target;
        QPoint at;
    } places[] = {
        {"title strip", m_dlg.get(), {300, 15}},
        {"PLAYBACK label", m_dlg.get(), {40, 50}},
        {"video", m_dlg->FrontPane(), {100, 100}},
    };
    const struct {
        int motion;     // pixels moved with the button held before the release
        bool dragged;   // the window follows
    } moves[] = {{0, false}, {near, false}, {far, true}};
    for (const auto& p : places) {
        for (const auto& m : moves) {
            SCOPED_TRACE(std::string(p.where) + ", moved " + std::to_string(m.motion));
            const QPoint start = m_dlg->pos();
            SendMouse(p.target, QEvent::MouseButtonPress, p.at, Qt::LeftButton);
            // A press alone is no drag: the pointer may move afterwards without the window.
            if (m.motion > 0)
                SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion, 0), Qt::LeftButton);
            // The window follows by the whole motion, including the part spent reaching the
            // threshold: with a start distance of 10 it moves 40 pixels, not 30.
            EXPECT_EQ(m_dlg->pos(), start + (m.dragged ? QPoint(m.motion, 0) : QPoint()));
            const QPoint dragged = m_dlg->pos();
            SendMouse(p.target, QEvent::MouseButtonRelease, p.at + QPoint(m.motion, 0), Qt::NoButton);
            // After the release, however quick, the pointer moves on alone.
            SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion + far, far), Qt::NoButton);
            // This motion reports the left button as held although no press came after the
            // release. The window must still stay, so the button state of a move alone may not
            // start a drag or resume the last one.
            SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion + far, far), Qt::LeftButton);
            EXPECT_EQ(m_dlg->pos(), dragged);
            // Puts the window back after the rounds that dragged it, so the next round starts from
            // the same place.
            m_dlg->move(start);
        }
    }
    // Each place got three presses at the same point in quick succession; full screen here would
    // mean that two of them were paired.
    EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal) << "none of the presses was a double-click";
}

TEST_F(NewUserWindowTest, EscapeLeavesFullScreenAndADoubleClickOnThePictureTogglesIt)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    // Pairs of gestures, one into full screen and one out of it. The keys go to the list and the
    // double-clicks to the front pane, so both widgets have to pass them on to the window's
    // layout.
    const struct {
        const char* how;
        std::function<void()> enter, leave;
    } ways[] = {
        {"Enter, then Escape", [&] { QTest::keyClick(List(), Qt::Key_Return); },
         [&] { QTest::keyClick(List(), Qt::Key_Escape); }},
        {"Enter, then Enter", [&] { QTest::keyClick(List(), Qt::Key_Return); },
         [&] { QTest::keyClick(List(), Qt::Key_Return); }},
        {"double-clicks on the picture", [&] { QTest::mouseDClick(m_dlg->FrontPane(), Qt::LeftButton); },
         [&] { QTest::mouseDClick(m_dlg->FrontPane(), Qt::LeftButton); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        w.enter();
        // Has to stop the test on failure: Enter and the double-click are toggles, so from the
        // normal layout `leave` would enter full screen instead.
        ASSERT_EQ(m_dlg->LayoutMode(), WindowLayout::FullScreen);
        w.leave();
        EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
        EXPECT_FALSE(m_dlg->IsEnded()) << "Escape never closes the window";
    }
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal) << "Escape in the normal window changes nothing";
    EXPECT_FALSE(m_dlg->IsEnded());
}

namespace {


// Whether a pane shows anything: visible with a size.
bool Shows(const QWidget* w)
{
    // Visibility alone is not enough, because a pane can be put away by giving it an empty
    // rectangle while Qt still calls it visible. A width or height of 0 counts as not shown, and
    // so does a null pointer.
    return w && w->isVisible() && !w->size().isEmpty();
}

}  // namespace

TEST_F(NewUserWindowTest, AfterStopThePaneCommandsShowNothing)
{
    // Both ways have to end the playback. Download does so even with nothing ticked, which the
    // check on the front pane below confirms before a pane command is sent.
    const struct {
        const char* how;
        std::function<void()> stop;
    } stops[] = {
        {"Stop", [&] { Click(IDC_STOP); }},
        {"Download (nothing ticked)", [&] { Click(IDC_DOWNLOAD); }},
    };
    for (const auto& st : stops) {
        // The recording is opened and stopped anew for each of the eight combinations, so the
        // effect of one command cannot hide or cause that of another.
        for (int command : {IDC_REAR_CHOICE, IDC_MAP_CHOICE, IDC_MAP_ENLARGE, IDC_SWAP}) {
            SCOPED_TRACE(std::string(st.how) + ", then command " + std::to_string(command));
            OpenRecording(kDual);
            ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
            WaitForHold();
            st.stop();
            WaitForHold();
            ASSERT_FALSE(Shows(m_dlg->FrontPane()));
            // Sent straight to the window, because the buttons are expected to be disabled after
            // the stop and a disabled Qt button takes no clicks. This way the command handler
            // itself has to cope with having no recording.
            m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
            // Gives queued events time to run, so a pane that shows up a little later is caught
            // too.
            QTest::qWait(50);
            EXPECT_FALSE(Shows(m_dlg->FrontPane()));
            EXPECT_FALSE(Shows(m_dlg->RearPane()));
            EXPECT_FALSE(Shows(m_dlg->GetDlgItem(IDC_MAP)));
            for (int id : {IDC_REAR_CHOICE, IDC_MAP_CHOICE, IDC_MAP_ENLARGE, IDC_SWAP})
                EXPECT_FALSE(Item(id)->isEnabled()) << id;
        }
    }
}

namespace {

// Pixels of the graph drawn in one of its three line colours.
int LinePixels(const CGraphStatic* graph)
{
    // One fixed pixel format, whatever the graph draws in. The mask below drops the top byte, so
    // an opaque red pixel, 0xFFFF0000, compares equal to 0xFF0000.
    const QImage image = graph->Image().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            // Adds 1 for an exact match with blue, yellow or red. Blended shades are not counted,
            // so the result tells whether lines are there rather than how much area they cover.
            n += c == 0x0000FF || c == 0xFFFF00 || c == 0xFF0000;
        }
    return n;
}

DemoRecordingSpec SmallSpec(const char* stamp)
{
    // A short recording with small pictures for both channels. Fields not set here keep the spec's
    // defaults; callers change what their case needs, such as `hardBraking` or `gps`, before
    // building the card.
    DemoRecordingSpec spec;
    spec.stamp = stamp;
    spec.seconds = 8;
    spec.frontWidth = 320, spec.frontHeight = 180, spec.rearWidth = 160, spec.rearHeight = 90;
    return spec;
}

// One recording that has a hard stop (an event mark) and a GPS track.
fs::path BrakingCard()
{
    DemoRecordingSpec spec = SmallSpec("20261229_090000");
    spec.hardBraking = true;
    return CardOf("newuser-braking", {spec});
}

}  // namespace

TEST_F(NewUserWindowTest, TheMarksGraphAndTrackGoWithTheRecording)
{
    const struct {
        const char* how;
        std::function<void()> end;
    } ends[] = {
        {"Stop", [&] { Click(IDC_STOP); }},
        {"another card",
         [&] {
             // Waits for the byte to differ from the old one and to be non-zero, so a passing 0
             // during the change is not taken for the new card. A failed ASSERT in this lambda
             // leaves only the lambda, not the test.
             const char before = m_dlg->CardByte();
             CardLib_SetCardFolder(s_card.string());
             ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != before && m_dlg->CardByte() != 0; }, 3000));
         }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.how);
        // Shown anew on the braking card in each round, since the second way of ending leaves the
        // card folder pointing elsewhere.
        ShowWindowOn(BrakingCard());
        Click(IDC_DRIVING);
        ASSERT_EQ(List()->GetItemCount(), 1);
        DoubleClickRow(0);
        ASSERT_EQ(m_dlg->CurItem(), 0);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
        // From here to the hold, everything that must vanish is first shown to be there: lines,
        // event marks, slider marks and track. Without that the empty checks after the end would
        // prove nothing.
        ASSERT_TRUE(WaitProcessingEvents([&] { return LinePixels(m_dlg->Graph()) > 0; }, 4000));
        ASSERT_FALSE(m_dlg->EventMarks().empty());
        ASSERT_FALSE(m_dlg->SeekSlider()->Marks().empty());
        ASSERT_GT(m_dlg->Map()->TrackPoints(), 0u);
        WaitForHold();

        e.end();
        // The scan and the graph get up to two seconds to go. The marks, the track and the labels
        // are then read without a further wait, so they must be cleared by the time those two are.
        EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() == nullptr && LinePixels(m_dlg->Graph()) == 0; }, 2000));
        EXPECT_EQ(m_dlg->TelemetryScan(), nullptr);
        EXPECT_TRUE(m_dlg->EventMarks().empty());
        EXPECT_TRUE(m_dlg->SeekSlider()->Marks().empty());
        EXPECT_EQ(m_dlg->Map()->TrackPoints(), 0u);
        EXPECT_EQ(LinePixels(m_dlg->Graph()), 0);
        EXPECT_EQ(m_dlg->LabelText(IDC_SPEED), "Km/h");
        EXPECT_FALSE(Shows(m_dlg->FrontPane()));
    }
}

TEST_F(NewUserWindowTest, ADownloadSpeaksTheUsersLanguageAndGivesTheTitleBack)
{
    const struct {
        const char* lang;
        const char* nothingTicked;
        const char* chooser;
        const char* cancel;
    } languages[] = {
        {"en_US.UTF-8", "Please tick the recordings to save.", "Choose the folder to save in", "Cancel"},
        {"ko_KR.UTF-8", "저장할 파일을 선택하여 주세요.", "저장 폴더 지정", "취소"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        // The language is set before the window is shown; the words expected below depend on this
        // order.
        setenv("LANG", l.lang, 1);
        ShowWindow();
        // Taken before the download, for the comparison once the export is over.
        const QString title = m_dlg->windowTitle();
        m_script.ClearAsked();

        Click(IDC_DRIVING);
        Click(IDC_DOWNLOAD);  // nothing ticked
        ASSERT_EQ(m_script.Asked().size(), 1u);
        EXPECT_EQ(m_script.Asked()[0].text.toStdString(), l.nothingTicked);

        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        List()->SetChecked(Row(kSingle), true);
        // The answer is queued before the click, because the folder question comes up while the
        // click is being handled.
        m_script.PushFolder(out.path());
        Click(IDC_DOWNLOAD);
        // The list of questions was not cleared after the first download: entry 0 is still the
        // message about nothing being ticked, and entry 1 is the folder question of this one.
        ASSERT_GE(m_script.Asked().size(), 2u);
        EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kFolder);
        EXPECT_EQ(m_script.Asked()[1].caption.toStdString(), l.chooser);
        ASSERT_NE(m_dlg->ProgressDlg(), nullptr);
        const auto buttons = m_dlg->ProgressDlg()->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text().toStdString(), l.cancel);
        // The size hint is the width the button needs for its text in the current font, so a
        // longer word in one of the languages shows up here.
        EXPECT_GE(buttons[0]->width(), buttons[0]->sizeHint().width()) << "the button's text is cut";
        // QRect::right() is x + width - 1: a button at x 200 that is 80 wide gives 279.
        EXPECT_LE(buttons[0]->geometry().right(), m_dlg->ProgressDlg()->width()) << "the button leaves the window";
        // `out` deletes its folder at the end of the round, so the export has to finish before
        // that.
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExporting(); }, 30000));
        ASSERT_EQ(m_dlg->LastDownload().size(), 1u);
        EXPECT_EQ(m_dlg->windowTitle(), title) << "the title is the viewer's again";
        List()->SetChecked(Row(kSingle), false);
    }
    // setenv acts on the whole process, so English is put back for whatever runs after this test.
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST_F(NewUserWindowTest, AFolderThatIsNotACardIsRefusedAndTheCardStays)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The space in the name has to survive the way through a file URL in the drop case, since the
    // message must contain the path as written here.
    const std::string empty = scratch.path().toStdString() + "/holiday photos";
    fs::create_directories(empty);
    const std::string other = scratch.path().toStdString() + "/other";
    // A DCIM folder alone does not make a card: the reason expected is the same as for the empty
    // folder.
    fs::create_directories(fs::path(other) / "DCIM");
    // A real recording from the shared card, so the refusal has to come from its being a file and
    // not from its content.
    const std::string file = (s_card / "REC" / kDual).string();
    // `reason` is only a part of the message. "No such file" is the start of the system's own text
    // for a missing path.
    const struct {
        const char* what;
        std::string folder;
        const char* reason;
    } folders[] = {
        {"an empty folder", empty, "none of the camera's folders"},
        {"a folder of something else", other, "none of the camera's folders"},
        {"a file", file, "not a folder"},
        {"nothing of that name", scratch.path().toStdString() + "/gone", "No such file"},
        {"/proc", "/proc", "none of the camera's folders"},
    };
    const struct {
        const char* how;
        std::function<void(const std::string&)> name;
    } ways[] = {
        {"Ctrl+O",
         [&](const std::string& f) {
             m_script.PushFolder(QString::fromStdString(f));
             QTest::keyClick(m_dlg.get(), Qt::Key_O, Qt::ControlModifier);
         }},
        {"a drop",
         [&](const std::string& f) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(f))});
             // The enter event comes first and must be accepted, as in a real drag, where a target
             // that refuses it gets no drop. Both events only point to `data`, which therefore has
             // to outlive them.
             QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(m_dlg.get(), &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(m_dlg.get(), &drop);
         }},
    };
    Click(IDC_DRIVING);
    const int rows = List()->GetItemCount();
    ASSERT_EQ(rows, 2);
    const char card = m_dlg->CardByte();
    ASSERT_NE(card, 0);
    for (const auto& w : ways) {
        for (const auto& f : folders) {
            SCOPED_TRACE(std::string(w.how) + ": " + f.what);
            m_script.ClearAsked();
            w.name(f.folder);
            // The folder is checked in the background; the message can be read only once that
            // check is over.
            ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsCheckingCardFolder(); }, 5000));
            const auto& asked = m_script.Asked();
            ASSERT_FALSE(asked.empty());
            // The last question is the refusal in both ways: Ctrl+O asks for the folder first,
            // while a drop brings up the message alone.
            const QString text = asked.back().text;
            EXPECT_EQ(asked.back().kind, CScriptedModalUi::Question::kMessageBox);
            EXPECT_TRUE(text.contains(QString::fromStdString(f.folder))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(f.reason))) << text.toStdString();
            // The card in use stays, for the list and for F2, also after the next poll.
            QTest::qWait(1100);
            EXPECT_EQ(m_dlg->CardByte(), card);
            EXPECT_EQ(List()->GetItemCount(), rows);
            QTest::keyClick(List(), Qt::Key_F2);
            EXPECT_EQ(List()->GetItemCount(), rows);
        }
    }
    // A card is taken.
    m_script.ClearAsked();
    // One recording in a REC folder is enough for a card. Its single row differs from the two of
    // the shared card, so the count shows that the list was really filled again.
    const std::string second = scratch.path().toStdString() + "/card";
    fs::create_directories(fs::path(second) / "REC");
    fs::copy_file(s_card / "REC" / kSingle, fs::path(second) / "REC" / kSingle);
    m_dlg->OpenCardFolder(second);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsCheckingCardFolder(); }, 5000));
    EXPECT_TRUE(m_script.Asked().empty());
    ASSERT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(List()->GetItemText(0, 1), kSingle);
    // The scratch folder goes away with this test, so the card folder is set back to the shared
    // card.
    CardLib_SetCardFolder(s_card.string());
}

namespace {

// The newest GPS record of the scan at or before ms (the one the window should show), or null.
const TelemetryGpsFix* NewestFixAtOrBefore(const TelemetryScanResult& scan, int64_t ms)
{
    // The last match wins, which gives the newest one only because the scan lists its fixes in
    // order of time. With fixes at 0, 1000 and 2000, 1500 ms gives the one at 1000; a time before
    // the first fix gives null. The pointer leads into `scan` and is good only as long as that
    // lives.
    const TelemetryGpsFix* newest = nullptr;
    for (const TelemetryGpsFix& f : scan.gps)
        if (f.ms <= ms)
            newest = &f;
    return newest;
}

// The scan's offset of the GPS record equal to gps; -1 when none is.
int64_t OffsetOf(const TelemetryScanResult& scan, const CGPSData& gps)
{
    // Position and speed are compared exactly, without a tolerance, so both records must come from
    // the same sentence or an equal one. If several are equal, the earliest offset is returned.
    for (const TelemetryGpsFix& f : scan.gps)
        if (f.fix.GetLatitudeDegrees() == gps.GetLatitudeDegrees() &&
            f.fix.GetLongitudeDegrees() == gps.GetLongitudeDegrees() && f.fix.GetSpeed() == gps.GetSpeed())
            return f.ms;
    return -1;
}

}  // namespace

TEST_F(NewUserWindowTest, AfterASeekTheTelemetryIsThatOfTheNewPosition)
{
    const struct {
        const char* what;
        int from, to;  // seconds
        bool paused;
    } seeks[] = {
        {"back while playing", 5, 1, false},
        {"back while paused", 5, 2, true},
        {"forward while playing", 1, 6, false},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.what);
        OpenRecording(kDual);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
        const auto scan = m_dlg->TelemetryScan();
        ASSERT_GT(scan->gps.size(), 4u);
        // Play has to reach the starting second first, so that telemetry of the old place is there
        // to be replaced.
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= s.from * 1000; }, 10000));
        WaitForHold();
        CGPSData before;
        ASSERT_TRUE(m_dlg->TextData().LastGPS(&before));
        if (s.paused) {
            Click(IDC_PAUSE);
            WaitForHold();
        }

        // The seek is made by hand in two steps: the slider takes the value, then the window gets
        // the slider's message. Both count in whole seconds, while the scan's offsets are
        // milliseconds, hence the factor of 1000 below.
        m_dlg->SeekSlider()->SetValue(s.to);
        m_dlg->SendMessage(WM_SLIDER_CHANGED, IDC_SLIDER_SEEK, s.to);
        const TelemetryGpsFix* expected = NewestFixAtOrBefore(*scan, s.to * 1000);
        ASSERT_NE(expected, nullptr);
        // With equal speeds the label check below would pass even if the label had not been
        // refreshed.
        ASSERT_NE(expected->fix.GetSpeed(), before.GetSpeed()) << "a position of another speed";
        // At once: the speed label, the G-sensor samples and the newest fix are the new place's.
        CGPSData now;
        ASSERT_TRUE(m_dlg->TextData().LastGPS(&now));
        EXPECT_EQ(OffsetOf(*scan, now), expected->ms);
        EXPECT_EQ(m_dlg->LabelText(IDC_SPEED).toStdString(), SpeedLabelText(expected->fix.GetSpeed()));
        // The bounds allow `to` samples or one fewer: after a seek to second 6 there are 5 or 6.
        // Adding 1 on the left avoids subtracting from an unsigned count that may be 0.
        const size_t samples = m_dlg->TextData().GSensorCount();
        EXPECT_GE(samples + 1, size_t(s.to));
        EXPECT_LE(samples, size_t(s.to));
        // And from then on what play brings from there, never the old place's.
        QTest::qWait(400);
        ASSERT_TRUE(m_dlg->TextData().LastGPS(&now));
        const int64_t at = OffsetOf(*scan, now);
        // A window of 1.5 seconds to both sides leaves room for the play that went on meanwhile.
        // After the seek from 5 back to 1 the upper bound is 2500 ms, which a fix left over from
        // second 5 exceeds.
        EXPECT_GE(at, s.to * 1000 - 1500);
        EXPECT_LE(at, s.to * 1000 + 1500);
        Click(IDC_STOP);
        WaitForHold();
    }
}

namespace {

// Mean brightness of the outermost rows and columns of a packed BGR picture.
double BorderBrightness(const std::vector<uint8_t>& bgr, int w, int h)
{
    long long sum = 0, n = 0;
    // Three bytes a pixel and no padding between rows: in a picture 320 wide, pixel (1, 1) starts
    // at byte (320 + 1) * 3 = 963. Blue, green and red weigh the same in the mean.
    auto at = [&](int x, int y) {
        const uint8_t* p = &bgr[(size_t(y) * size_t(w) + size_t(x)) * 3];
        sum += (p[0] + p[1] + p[2]) / 3;
        ++n;
    };
    // The corners belong to a row and a column and count twice, so an 8 by 8 picture gives 32
    // samples. The caller skips anything smaller than that.
    for (int x = 0; x < w; ++x)
        at(x, 0), at(x, h - 1);
    for (int y = 0; y < h; ++y)
        at(0, y), at(w - 1, y);
    return n ? double(sum) / double(n) : 0;
}

}  // namespace

TEST_F(NewUserWindowTest, NoPictureIsShownInAWhiteFrame)
{
    // Every picture the panes present over two whole seconds (a whole second's first picture
    // among them, twice), as the window paints it: the pane's own size, never framed in white.
    OpenRecording(kDual);
    int seen = 0, framed = 0;
    uint64_t last[2] = {0, 0};
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500) {
        CVideoPaneWidget* panes[2] = {m_dlg->FrontPane(), m_dlg->RearPane()};
        for (int i = 0; i < 2; ++i) {
            VideoPane* pane = panes[i]->Pane();
            // A changed count means a new picture. Several presented between two polls count as
            // one, which the short wait of 3 ms keeps rare.
            if (pane->PresentCount() == last[i])
                continue;
            last[i] = pane->PresentCount();
            std::vector<uint8_t> bgr;
            int w = 0, h = 0;
            if (!pane->CopyPicture(bgr, &w, &h) || w < 8 || h < 8)
                continue;
            ++seen;
            // The picture is in device pixels and the widget's size in logical ones: a pane of 320
            // by 180 at a ratio of 2 must present 640 by 360.
            EXPECT_EQ(QSize(w, h), panes[i]->size() * panes[i]->devicePixelRatioF());
            // The mean runs from 0 to 255, so only a border that is nearly white all round gets
            // above 200; a few bright spots at the edge do not.
            if (BorderBrightness(bgr, w, h) > 200)
                ++framed;
        }
        QTest::qWait(3);
    }
    // Guards the check below, which would also hold if no picture had come. Over 2.5 seconds, 60
    // pictures are 24 a second for both panes together.
    EXPECT_GT(seen, 60);
    EXPECT_EQ(framed, 0) << "of " << seen << " pictures";
}

TEST_F(NewUserWindowTest, TheInfoPanelDescribesTheOpenRecording)
{
    DemoRecordingSpec noGps = SmallSpec("20261229_100000");
    noGps.gps = false;
    const struct {
        const char* what;
        fs::path card;
        std::string name;
        const char* text;
    } cases[] = {
        {"two channels", s_card, kDual, "Front + Rear\nG-sensor \xC2\xB7 GPS"},
        {"one channel", s_card, kSingle, "Front only\nG-sensor \xC2\xB7 GPS"},
        {"no GPS receiver", CardOf("newuser-nogps", {noGps}), DemoRecordingFileName(noGps), "Front + Rear\nG-sensor \xC2\xB7 no GPS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindowOn(c.card);
        EXPECT_EQ(m_dlg->LabelText(IDC_RECORDING_PANEL).toStdString(), "Nothing open");
        OpenRecording(c.name);
        // The panel is read once the scan is in, because whether the recording has GPS is part of
        // the expected text.
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
        EXPECT_EQ(m_dlg->LabelText(IDC_RECORDING_PANEL).toStdString(), c.text);
        WaitForHold();
        Click(IDC_STOP);
        EXPECT_EQ(m_dlg->LabelText(IDC_RECORDING_PANEL).toStdString(), "Nothing open");
    }
    CardLib_SetCardFolder(s_card.string());
}

TEST_F(NewUserWindowTest, TheSmallSlotBoxNamesTheVideoItShows)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // The pane commands become usable with the first valid fix.
    ASSERT_TRUE(WaitProcessingEvents([&] { return Item(IDC_REAR_CHOICE)->isEnabled(); }, 5000));
    WaitForHold();
    // Reads the bitmap anew at each call, so the same expression serves before and after every
    // step.
    auto box = [&] { return Item<CxSkinButton>(IDC_REAR_CHOICE)->NormalBitmapId(); };
    EXPECT_EQ(box(), IDB_CHK_REAR) << "the rear video in the small slot";
    // The steps build on one another and cannot be reordered: the swap puts the front video in the
    // small slot, the map takes its place, the tick brings the front video back, and the second
    // swap returns to the start. A `smallSlot` of 0 skips the geometry check.
    const struct {
        int command;
        int smallSlot;  // what the small slot shows afterwards: a video, or the map
        int named;      // the box's bitmap: the video it shows or a tick brings
    } steps[] = {
        {IDC_SWAP, IDC_FRONT_VIDEO, IDB_CHK_FRONT},
        {IDC_MAP_CHOICE, 0, IDB_CHK_FRONT},   // the map; a tick brings the front video back
        {IDC_REAR_CHOICE, IDC_FRONT_VIDEO, IDB_CHK_FRONT},
        {IDC_SWAP, IDC_REAR_VIDEO, IDB_CHK_REAR},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.command);
        Click(st.command);
        WaitForHold();
        if (st.smallSlot == IDC_FRONT_VIDEO)
            EXPECT_EQ(m_dlg->FrontPane()->geometry(), kSmallSlot);
        if (st.smallSlot == IDC_REAR_VIDEO)
            EXPECT_EQ(m_dlg->RearPane()->geometry(), kSmallSlot);
        EXPECT_EQ(box(), st.named);
    }
}

TEST_F(NewUserWindowTest, TheSkinsWordsFollowTheLanguage)
{
    for (const char* lang : {"ko_KR.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        setenv("LANG", lang, 1);
        ShowWindow();
        const bool korean = lang[0] == 'k';
        EXPECT_EQ(SkinIsKorean(), korean);
        // The kind button as the window shows it is the art of the window's language.
        const QImage shown = Item(IDC_DRIVING)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Loads the same button in the other language by switching the skin's language for a
        // moment: 0x0412 selects Korean, 0x0409 English. The setting is shared by the whole skin,
        // so it is switched back before the lambda returns. Both images have the same format, so a
        // difference lies in the art itself.
        const QImage other = [&] {
            SetSkinLanguage(korean ? 0x0409 : 0x0412);
            QImage i = LoadSkinBitmap(IDB_DRIVING).convertToFormat(QImage::Format_RGB32);
            SetSkinLanguage(korean ? 0x0412 : 0x0409);
            return i;
        }();
        EXPECT_NE(shown, other) << "not the other language's art";
    }
    setenv("LANG", "en_US.UTF-8", 1);
}
