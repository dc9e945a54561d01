// The window layer: posted and sent messages, key pre-translation while a child has the focus,
// numbered controls and timers, ending a modal dialog, dragging a borderless window, and the
// scripted answers to modal dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include "mainwnd/ControlIds.h"
#include "platform/ui/CQtModalUi.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "tests/skin/SkinTestUtil.h"
#include "tests/support/WaitProcessingEvents.h"

namespace {

TEST(WindowMessages, PostFromAnotherThreadArrivesOnTheUiThread)
{
    RecorderDialog dlg;
    std::thread poster([&dlg] {
        for (int i = 0; i < 50; ++i)
            dlg.PostMessage(0x7E8, WPARAM(i), LPARAM(-i));
    });
    // Joining first means all fifty posts have been made before the check below. The recorder must
    // still be empty, because this thread has not run its event loop since.
    poster.join();
    EXPECT_TRUE(dlg.messages.empty()) << "posted messages wait for the event loop";
    ASSERT_TRUE(WaitProcessingEvents([&] { return dlg.messages.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(dlg.messages[i].message, 0x7E8u);
        EXPECT_EQ(dlg.messages[i].wParam, WPARAM(i));  // in posting order
        EXPECT_EQ(dlg.messages[i].lParam, LPARAM(-i));
        // The recorder notes the thread that handled each message, so this shows delivery on the
        // application's thread although the posts came from another one.
        EXPECT_EQ(dlg.messages[i].thread, QApplication::instance()->thread());
    }
}

TEST(WindowMessages, PostedMessagesPassPreTranslateFirst)
{
    RecorderDialog dlg;
    dlg.PostMessage(0x7E8, 1, 2);
    Pump();
    ASSERT_EQ(dlg.preTranslated.size(), 1u);
    EXPECT_EQ(dlg.preTranslated[0].message, 0x7E8u);
    EXPECT_EQ(dlg.preTranslated[0].hwnd, &dlg);
    EXPECT_EQ(dlg.MessagesOf(0x7E8).size(), 1u);

    // From here the dialog's pre-translation claims posted messages. The second post still raises
    // the pre-translated count from 1 to 2, but the handled count stays at 1.
    dlg.swallowPosted = true;
    dlg.PostMessage(0x7E8, 3, 4);
    Pump();
    EXPECT_EQ(dlg.preTranslated.size(), 2u);
    EXPECT_EQ(dlg.MessagesOf(0x7E8).size(), 1u) << "consumed by PreTranslateMessage";
}

TEST(WindowMessages, SendIsImmediateAndSkipsPreTranslate)
{
    RecorderDialog dlg;
    // The recorder answers WM_USER + 7 with the sum of its parameters, 40 + 2 here and 1 + 1
    // below. Getting the sum back as the return value shows that the handler ran inside the call,
    // with no event loop needed.
    EXPECT_EQ(dlg.SendMessage(WM_USER + 7, 40, 2), 42);
    EXPECT_EQ(::SendMessage(&dlg, WM_USER + 7, 1, 1), 2);
    EXPECT_EQ(dlg.messages.size(), 2u);
    EXPECT_TRUE(dlg.preTranslated.empty());
    // A null window is an accepted argument for both free functions: sending yields 0 and posting
    // reports false.
    EXPECT_EQ(::SendMessage(nullptr, WM_USER), 0);
    EXPECT_FALSE(::PostMessage(nullptr, WM_USER));
}

TEST(WindowMessages, CommandReachesOnCommand)
{
    RecorderDialog dlg;
    // The low word of wParam carries the control's id and the high word its notification code. The
    // dialog must split them again before OnCommand, which is why the recorded entry is a pair.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAY, BN_CLICKED), 0);
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(int(IDC_PLAY), BN_CLICKED));
}

TEST(DialogControls, FoundByTheirIds)
{
    RecorderDialog dlg;
    auto* list = new QListWidget;
    auto* other = new QWidget;
    dlg.AddControl(IDC_LIST, list);
    dlg.AddControl(IDC_FRONT_VIDEO, other);
    EXPECT_EQ(dlg.GetDlgItem(IDC_LIST), list);
    EXPECT_EQ(dlg.GetDlgItemAs<QListWidget>(IDC_LIST), list);
    // The id exists, but its widget is a plain QWidget, so the typed lookup gives null instead of
    // a wrongly cast pointer.
    EXPECT_EQ(dlg.GetDlgItemAs<QListWidget>(IDC_FRONT_VIDEO), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(999), nullptr);
    EXPECT_EQ(list->parentWidget(), &dlg);
    EXPECT_EQ(CDialogBase::GetDlgCtrlID(list), IDC_LIST);
    // Qt takes a destroyed child out of its parent's list, so deleting a control early does not
    // lead to a second delete when the dialog goes. The id lookup has to drop its entry as well,
    // or it would return a dangling pointer.
    delete other;
    EXPECT_EQ(dlg.GetDlgItem(IDC_FRONT_VIDEO), nullptr) << "a destroyed control is forgotten";
}

// Fixture with a shown dialog whose list control holds the focus. Tests send keys to the list or
// the dialog and then read what the dialog's pre-translation recorded. The list becomes a child of
// the dialog, which therefore deletes it; the pointer here is only for access.
class KeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = new QListWidget;
        for (int i = 0; i < 5; ++i)
            list->addItem(QString::number(i));
        // Row 2 of rows 0 to 4 leaves room to move either way, so a key that reaches the list
        // changes the current row visibly.
        list->setCurrentRow(2);
        dlg.AddControl(IDC_LIST, list);
        list->setGeometry(10, 10, 100, 100);
        dlg.show();
        dlg.activateWindow();
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    RecorderDialog dlg;
    QListWidget* list = nullptr;

    // Counts key presses only. A key click also produces a release, and other messages may pass
    // through pre-translation too, so the plain size of the record would not do. The comparison
    // adds 0 or 1 per entry.
    size_t KeysSeen() const
    {
        size_t n = 0;
        for (const MSG& m : dlg.preTranslated)
            n += m.message == WM_KEYDOWN;
        return n;
    }
};

TEST_F(KeyFilterTest, SeesKeysOfAFocusedChildOnce)
{
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(KeysSeen(), 1u);
    const MSG& m = dlg.preTranslated.back();
    EXPECT_EQ(m.wParam, WPARAM(VK_DOWN));
    EXPECT_EQ(m.hwnd, list);
    EXPECT_EQ(list->currentRow(), 3) << "not swallowed: the list moved";

    // A key the list ignores travels on to the dialog: still one pre-translation.
    QTest::keyClick(list, Qt::Key_F3);
    // The record is not cleared between the two clicks, so this is a running total: one for Down
    // and one for F3. A total of 3 would mean that F3 was pre-translated again on its way from the
    // list to the dialog.
    EXPECT_EQ(KeysSeen(), 2u);
    EXPECT_EQ(dlg.preTranslated.back().wParam, WPARAM(VK_F3));
}

TEST_F(KeyFilterTest, EachNewPressIsSeenEvenWhereTheLastOneWentOn)
{
    // Each press below is a fresh event object, often at the address of the one before; the
    // second of each pair goes to a parent of the first one's receiver, where the first one
    // also travelled (unhandled) or not (handled by the list).
    const struct {
        Qt::Key key;
        WPARAM vk;
    } cases[] = {{Qt::Key_F3, VK_F3}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Space, VK_SPACE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        // Cleared for each key so that indexes 0 to 2 match the three clicks below: the list
        // first, then the dialog twice.
        dlg.preTranslated.clear();
        QTest::keyClick(list, c.key);
        QTest::keyClick(&dlg, c.key);
        QTest::keyClick(&dlg, c.key);
        ASSERT_EQ(KeysSeen(), 3u);
        EXPECT_EQ(dlg.preTranslated[0].hwnd, list);
        EXPECT_EQ(dlg.preTranslated[1].hwnd, &dlg);
        EXPECT_EQ(dlg.preTranslated[2].hwnd, &dlg);
        for (const MSG& m : dlg.preTranslated)
            EXPECT_EQ(m.wParam, c.vk);
    }

    // The same with events of our own, each at the same address as the one before.
    dlg.preTranslated.clear();
    // Building the events in one fixed buffer guarantees the equal addresses that heap allocation
    // gives only by chance. A filter that told events apart by address alone would take the second
    // and third press for the first one and miss them.
    alignas(QKeyEvent) unsigned char storage[sizeof(QKeyEvent)];
    for (QObject* to : {static_cast<QObject*>(list), static_cast<QObject*>(&dlg), static_cast<QObject*>(list)}) {
        auto* e = new (storage) QKeyEvent(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        QApplication::sendEvent(to, e);
        // The event lives in the local buffer, so its destructor has to be called by hand before
        // the next one is built in the same place; there is nothing to delete.
        e->~QKeyEvent();
    }
    ASSERT_EQ(KeysSeen(), 3u);
    EXPECT_EQ(dlg.preTranslated[1].hwnd, &dlg);
    EXPECT_EQ(dlg.preTranslated[2].hwnd, list);
}

TEST_F(KeyFilterTest, AKeyTheChildIgnoresReachesTheDialogOnce)
{
    QTest::keyClick(list, Qt::Key_Escape);
    // The press passes through two receivers, the list and then the dialog, yet must be
    // pre-translated once. The cancel count below checks the other half, that the dialog still
    // acted on it.
    EXPECT_EQ(KeysSeen(), 1u);
    EXPECT_EQ(dlg.cancels, 1) << "the dialog's own Escape handling ran once";
}

TEST_F(KeyFilterTest, SwallowedKeysNeverReachTheChild)
{
    dlg.swallowKeys = true;
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(KeysSeen(), 2u);
    EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(KeyFilterTest, KeysOfOtherWindowsAreNotSeen)
{
    // This list has no parent and is a window of its own, so its keys do not belong to the dialog
    // even though both live in the same application.
    QListWidget stranger;
    stranger.show();
    QTest::keyClick(&stranger, Qt::Key_Down);
    EXPECT_EQ(KeysSeen(), 0u);
}

TEST(DialogTimers, TickUntilKilled)
{
    RecorderDialog dlg;
    // An interval of 0 is refused, and SetTimer reports that through its return value.
    EXPECT_FALSE(dlg.SetTimer(5, 0));
    ASSERT_TRUE(dlg.SetTimer(100, 10));
    ASSERT_TRUE(dlg.SetTimer(101, 15));
    EXPECT_TRUE(dlg.IsTimerRunning(100));
    // Waits for tick counts instead of a fixed time, so a slow machine only makes the test take
    // longer. Both timers must advance, which shows that they run side by side under their own
    // ids.
    ASSERT_TRUE(WaitProcessingEvents([&] {
        return std::count(dlg.ticks.begin(), dlg.ticks.end(), 100) >= 3 &&
               std::count(dlg.ticks.begin(), dlg.ticks.end(), 101) >= 2;
    }));
    EXPECT_TRUE(dlg.KillTimer(100));
    // Killing a timer that is no longer running reports false and does no harm.
    EXPECT_FALSE(dlg.KillTimer(100));
    EXPECT_FALSE(dlg.IsTimerRunning(100));
    const auto before = std::count(dlg.ticks.begin(), dlg.ticks.end(), 100);
    // Timer 101 keeps ticking, so the loop has had its chances to run 100 again.
    const auto ticks101 = std::count(dlg.ticks.begin(), dlg.ticks.end(), 101);
    ASSERT_TRUE(WaitProcessingEvents([&] { return std::count(dlg.ticks.begin(), dlg.ticks.end(), 101) >= ticks101 + 3; }));
    EXPECT_EQ(std::count(dlg.ticks.begin(), dlg.ticks.end(), 100), before);
}

TEST(DialogTimers, KilledFromItsOwnTick)
{
    RecorderDialog dlg;
    dlg.SetTimer(1, 5);
    dlg.SetTimer(2, 5);
    // The handler kills timer 1 while that timer's own tick is being delivered. Timer 2 has the
    // same interval and serves as the clock: by its fifth tick, timer 1 would have fired again if
    // the kill had not taken effect.
    dlg.onTimer = [&dlg](UINT_PTR id) {
        if (id == 1)
            dlg.KillTimer(1);
    };
    ASSERT_TRUE(WaitProcessingEvents([&] { return std::count(dlg.ticks.begin(), dlg.ticks.end(), 2) >= 5; }));
    EXPECT_EQ(std::count(dlg.ticks.begin(), dlg.ticks.end(), 1), 1);
}

TEST(DialogModal, EndDialogReturnsItsResultAndDestroysOnce)
{
    struct Dlg : RecorderDialog {
        int destroyed = 0;
        void OnDestroy() override { ++destroyed; }
    } dlg;
    // DoModal does not return until the dialog ends, so the close has to be queued beforehand. The
    // zero timer fires once the modal loop runs.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.SendMessage(WM_CLOSE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.destroyed, 1);
    EXPECT_FALSE(dlg.isVisible());
    // Ending a dialog that has already ended must not run OnDestroy a second time, so the count
    // stays at 1.
    dlg.EndDialog(IDOK);
    EXPECT_EQ(dlg.destroyed, 1);
}

TEST(DialogModal, OpensCentredOverItsOwnerAndOnItsScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first two owners leave room around their centre: the 400 by 300 one, at 40 and 30 from
    // the corner, puts a 300 by 200 dialog about 90 and 80 inside the screen. The last one starts
    // 100 left of the right edge and 80 above the bottom, so its centre lies off the screen and
    // centring has to give way.
    const struct {
        QRect owner;
        bool centred;  // else pushed back onto the screen
    } cases[] = {
        {QRect(screen.left() + 200, screen.top() + 100, 800, 600), true},
        {QRect(screen.left() + 40, screen.top() + 30, 400, 300), true},
        {QRect(screen.right() - 100, screen.bottom() - 80, 800, 600), false},
    };
    for (const auto& c : cases) {
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        RecorderDialog dlg;
        // The Qt::Dialog flag keeps the dialog a window of its own while making the other widget
        // its owner. Without a window flag it would become a child drawn inside the owner.
        dlg.setParent(&owner, Qt::Dialog);
        QRect shown, frame;
        // Both rectangles are taken while the dialog is still open. geometry() leaves out the
        // window frame and serves the size check; frameGeometry() includes it and serves the
        // position checks.
        QTimer::singleShot(0, &dlg, [&] {
            shown = dlg.geometry();
            frame = dlg.frameGeometry();
            dlg.SendMessage(WM_CLOSE);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(shown.size(), QSize(300, 200)) << "the dialog keeps its size";
        // The distance is the horizontal plus the vertical offset. Two pixels are allowed because
        // the centre of a rectangle is rounded to whole pixels.
        if (c.centred)
            EXPECT_LE((frame.center() - owner.frameGeometry().center()).manhattanLength(), 2);
        else
            EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    }
}

TEST(DialogModal, EscapeCancels)
{
    RecorderDialog dlg;
    QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A modal dialog blocks its owner only, as a modal dialog disables its owner window: an
// unowned window (the magnifier) takes keys from the window system both while the main
// dialog runs modal and while a dialog it owns runs modal; the owner itself is blocked.
TEST(DialogModal, BlocksItsOwnerOnly)
{
    struct Case {
        const char* name;
        bool ownedDialog;  // a second, owned dialog runs modal on top of the first
    } cases[] = {{"main dialog modal", false}, {"owned dialog modal over it", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderDialog main;
        RecorderDialog free;    // no owner
        RecorderDialog* owned = new RecorderDialog;
        owned->setParent(&main, Qt::Dialog);
        // Swallowing the keys keeps F3 from going any further once it is recorded, so the counts
        // below show just whether the press got to the window.
        free.swallowKeys = main.swallowKeys = true;
        auto keys = [](const RecorderDialog& d) {
            return std::count_if(d.preTranslated.begin(), d.preTranslated.end(),
                                 [](const MSG& m) { return m.message == WM_KEYDOWN && m.wParam == VK_F3; });
        };
        QTimer::singleShot(0, &main, [&] {
            free.move(50, 50);
            free.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&free));
            auto press = [&] {
                // Pressing through the window handle sends the key by the window system's route,
                // where modal blocking is applied. A click aimed at the widget would hand the
                // event straight to it and so could not show the block.
                QTest::keyClick(free.windowHandle(), Qt::Key_F3);
                QTest::keyClick(main.windowHandle(), Qt::Key_F3);
            };
            if (!c.ownedDialog) {
                press();
                main.EndDialog(IDOK);
                return;
            }
            // Queued before owned->DoModal, because that call holds up this handler until the
            // owned dialog ends. The inner step therefore runs in the nested loop, while the
            // locals it refers to are still alive. It ends the owned dialog first and then the
            // main one, so the loops unwind from the inside out.
            QTimer::singleShot(0, owned, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(owned));
                press();
                owned->EndDialog(IDOK);
                main.EndDialog(IDOK);
            });
            owned->DoModal();
        });
        main.DoModal();
        EXPECT_EQ(keys(free), 1) << "the unowned window was blocked";
        // With the main dialog alone modal, it takes its own key, giving 1. With the owned dialog
        // on top, the main one is a blocked owner, giving 0, while the free window gets its key in
        // both cases.
        EXPECT_EQ(keys(main), c.ownedDialog ? 0 : 1) << "the owner of a modal dialog takes keys";
        // Deleted while its owner still exists. Qt then removes it from the owner's children, so
        // the owner does not delete it again at the end of the pass.
        delete owned;
    }
}

TEST(DialogDrag, BorderlessWindowFollowsTheBackground)
{
    RecorderDialog dlg;
    dlg.SetBorderless(true);
    dlg.move(100, 100);
    auto* child = new QListWidget;
    dlg.AddControl(IDC_LIST, child);
    child->setGeometry(200, 100, 80, 80);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Read after the window is exposed, since the window system may have placed it somewhere other
    // than the requested position.
    const QPoint start = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // A drag move is built by hand: no button changed, but the left one is still held. The global
    // position is given along with the local one, because the local one shifts as the window
    // moves. From the press at (20, 20) to (70, 50) the window must travel by (50, 30).
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 50), dlg.mapToGlobal(QPointF(70, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move);
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    EXPECT_EQ(dlg.pos(), start + QPoint(50, 30));

    // A press on a control does not drag.
    const QPoint after = dlg.pos();
    // A list widget receives its mouse events on its viewport, so the press is aimed there and not
    // at the list itself.
    QTest::mousePress(child->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(child->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dlg.pos(), after);
}

TEST(VirtualKeyCodes, MapBothWays)
{
    const std::pair<int, int> table[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},     {Qt::Key_Home, VK_HOME},
        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},       {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},     {Qt::Key_F2, VK_F2},       {Qt::Key_F3, VK_F3},
        {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_A, 'A'},          {Qt::Key_7, '7'},
    };
    for (const auto& [qt, vk] : table) {
        EXPECT_EQ(QtKeyToVk(qt), vk) << qt;
        EXPECT_EQ(VkToQtKey(vk), qt) << vk;
    }
    // Two Qt keys share VK_RETURN, and the way back gives Key_Return. The keypad's Enter therefore
    // maps in one direction only and cannot stand in the table above.
    EXPECT_EQ(QtKeyToVk(Qt::Key_Enter), VK_RETURN);
    // A key without a counterpart maps to 0.
    EXPECT_EQ(QtKeyToVk(Qt::Key_MediaPlay), 0);
}

TEST(ScriptedModalUi, AnswersFromItsQueuesAndRecords)
{
    CScriptedModalUi script;
    // Makes the script the instance that GetModalUi returns until the end of the test, so the
    // calls below go through the same access point as other callers.
    ModalUiScope scope(&script);
    script.PushMessageBoxAnswer(IDYES);
    script.PushSaveFileName("/tmp/a.jpg");
    script.PushFolder("/tmp/out");
    QString path, folder;
    EXPECT_EQ(GetModalUi().MessageBox(nullptr, "quit?", "viewer", MB_YESNO | MB_USERICON), IDYES);
    EXPECT_TRUE(GetModalUi().GetSaveFileName(nullptr, "save", "a.jpg", "JPEG (*.jpg)", &path));
    EXPECT_EQ(path, "/tmp/a.jpg");
    EXPECT_TRUE(GetModalUi().BrowseForFolder(nullptr, "folder", "/tmp", &folder));
    EXPECT_EQ(folder, "/tmp/out");
    ASSERT_EQ(script.Asked().size(), 3u);
    EXPECT_EQ(script.Asked()[0].kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_EQ(script.Asked()[0].text, "quit?");
    EXPECT_EQ(script.Asked()[0].flags, MB_YESNO | MB_USERICON);
    // For a folder question the recorded text is the start folder, not the caption. The index is 2
    // because all three kinds of question share one list, in the order they were asked.
    EXPECT_EQ(script.Asked()[2].text, "/tmp");
}

TEST(ScriptedModalUi, EmptyQueuesAnswerLikeCancelling)
{
    CScriptedModalUi script;
    ModalUiScope scope(&script);
    const std::pair<unsigned, int> boxes[] = {
        {MB_OK, IDOK}, {MB_YESNO, IDNO}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}};
    // The icon bit is added to show that the default answer depends on the button set alone. Each
    // set gives its most cautious button, and a box that has just OK gives IDOK.
    for (const auto& [flags, answer] : boxes)
        EXPECT_EQ(GetModalUi().MessageBox(nullptr, "t", "c", flags | MB_ICONQUESTION), answer) << flags;
    QString path = "unchanged";
    EXPECT_FALSE(GetModalUi().GetSaveFileName(nullptr, "s", "x", "", &path));
    EXPECT_EQ(path, "unchanged");
    // An empty folder in the queue also counts as a cancelled dialog, so a script can state a
    // refusal explicitly.
    script.PushFolder("");
    EXPECT_FALSE(GetModalUi().BrowseForFolder(nullptr, "f", "/", &path));
}

// The toolkit's folder browser: its own dialog (also where a desktop would offer another), with
// a name box that takes a typed folder; Escape cancels.
TEST(ToolkitModalUi, FolderBrowserTakesATypedFolderInItsNameBox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("target/inner"));
    const struct {
        const char* typed;  // relative to the start folder; null: Escape
        bool chosen;
        const char* result;
    } cases[] = {
        {"target", true, "target"},
        {"target/inner", true, "target/inner"},
        {nullptr, false, ""},
    };
    CQtModalUi ui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "Escape");
        bool sawNameBox = false, sawCaption = false;
        // BrowseForFolder blocks, so the dialog has to be operated from a timer that its loop
        // keeps serving. Polling retries until the dialog is visible, then stops so that the
        // answer is given once.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll.stop();
            sawCaption = d->windowTitle() == QString::fromUtf8("저장 폴더 지정");
            QLineEdit* name = d->findChild<QLineEdit*>("fileNameEdit");
            sawNameBox = name && name->isVisible();
            // Escape is also the way out when the name box is missing. The dialog then closes and
            // the checks after the call report the problem, where otherwise the call would never
            // return.
            if (!c.typed || !name) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            name->setText(QString(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll.start(20);
        QString folder = "unchanged";
        EXPECT_EQ(ui.BrowseForFolder(nullptr, QString::fromUtf8("저장 폴더 지정"), dir.path(), &folder), c.chosen);
        EXPECT_TRUE(sawNameBox);
        EXPECT_TRUE(sawCaption);
        // Paths are cleaned on both sides so that a trailing or doubled separator makes no
        // difference. After Escape the caller's string must still hold its old value.
        EXPECT_EQ(QDir::cleanPath(folder), c.chosen ? QDir::cleanPath(dir.path() + "/" + c.result) : QString("unchanged"));
    }
}

namespace {

// WCAG contrast ratio of two colours (1 to 21).
double Contrast(QRgb a, QRgb b)
{
    // Relative luminance, from 0 for black to 1 for white. Each channel is first turned from its
    // gamma-encoded value into linear light, then weighted; green counts most because the eye is
    // most sensitive to it.
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value over the smaller makes the order of the arguments irrelevant. Black
    // against white gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of an image (its background) and the colour that stands out from it most
// (its text).
std::pair<QRgb, QRgb> BackgroundAndText(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    // Starts from the background, so an image of a single colour returns the same colour twice,
    // with a contrast of 1. The blended pixels at the edges of letters lie between the two colours
    // and lose to the full text colour.
    QRgb text = background;
    for (const auto& c : counts)
        if (Contrast(c.first, background) > Contrast(text, background))
            text = c.first;
    return {background, text};
}

}  // namespace

// Every message box is drawn in the skin's dialog colours, readable whatever the desktop's
// theme gives the application (a dark theme's light text on the toolkit's light face was
// light grey on light grey).
TEST(ToolkitModalUi, MessageBoxesAreReadableInTheSkinsColours)
{
    // The palette belongs to the whole application, so the original is kept here and put back at
    // the end for the tests that follow.
    const QPalette original = QApplication::palette();
    QPalette greyOnGrey = original;
    greyOnGrey.setColor(QPalette::WindowText, QColor(0xc8, 0xc8, 0xc8));
    greyOnGrey.setColor(QPalette::Text, QColor(0xc8, 0xc8, 0xc8));
    greyOnGrey.setColor(QPalette::ButtonText, QColor(0xc8, 0xc8, 0xc8));
    const struct {
        const char* theme;
        QPalette palette;
    } themes[] = {{"the toolkit's own", original}, {"light text of a dark theme", greyOnGrey}};
    const unsigned kinds[] = {MB_OK, MB_YESNO | MB_ICONQUESTION, MB_OK | MB_ICONHAND};
    CQtModalUi ui;
    for (const auto& t : themes) {
        QApplication::setPalette(t.palette);
        for (unsigned flags : kinds) {
            SCOPED_TRACE(std::string(t.theme) + ", flags " + std::to_string(flags));
            QRgb face = 0, background = 0, text = 0;
            bool seen = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                poll.stop();
                seen = true;
                // A pixel close to the corner lies clear of the text and buttons and so shows the
                // box's own face. The alpha bits are set so that it compares equal to a qRgb
                // value.
                face = box->grab().toImage().pixel(2, 2) | 0xFF000000;
                // This is the object name Qt gives the text label of its message box. If the label
                // is not found, both colours stay 0, their contrast is 1 and the check below
                // fails.
                if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
                    std::tie(background, text) = BackgroundAndText(label->grab().toImage());
                // The colours have been taken from the open box by now; closing it lets the
                // blocked MessageBox call return.
                box->done(0);
            });
            poll.start(20);
            ui.MessageBox(nullptr, QStringLiteral("Blackbox info not found.\nPlease check location of drive"),
                          QStringLiteral("Configuration Error"), flags);
            ASSERT_TRUE(seen);
            EXPECT_EQ(face, qRgb(0x10, 0x12, 0x14)) << "the skin's dialog face";
            // A ratio of 7 is the stricter of the WCAG levels for normal text.
            EXPECT_GE(Contrast(background, text), 7.0) << std::hex << background << " " << text;
        }
    }
    QApplication::setPalette(original);
}

// The folder and file choosers name a file's type by its name, never by opening it: typing a
// folder such as /proc/ showed /proc/kmsg, whose read blocks, and froze the window.
TEST(ToolkitModalUi, ChoosersNeverReadAFilesContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/notes";  // no extension: only its content tells
    {
        // The inner block closes the file, so its content is on disk before the type is looked up.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    }
    // Sets the baseline: the default provider recognises the type from the content. If it answered
    // "File" as well, the comparison in the loop could not tell a provider that reads files from
    // one that does not.
    const QString sniffed = QFileIconProvider().type(QFileInfo(file));
    ASSERT_NE(sniffed, QStringLiteral("File")) << "the toolkit's provider reads the content";
    CQtModalUi ui;
    const struct {
        const char* chooser;
        std::function<void()> run;
    } choosers[] = {
        {"folder", [&] { QString f; ui.BrowseForFolder(nullptr, "f", dir.path(), &f); }},
        {"save file", [&] { QString f; ui.GetSaveFileName(nullptr, "s", dir.path() + "/x.jpg", "", &f); }},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.chooser);
        QString type;
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll.stop();
            seen = true;
            // The chooser's own provider is asked about the same file. If none is set, the type
            // stays empty and the check for "File" fails.
            if (d->iconProvider())
                type = d->iconProvider()->type(QFileInfo(file));
            // Cancels the chooser so that the blocked call returns; the path it would have chosen
            // is of no interest here.
            d->reject();
        });
        poll.start(20);
        c.run();
        ASSERT_TRUE(seen);
        EXPECT_EQ(type, QStringLiteral("File"));
        EXPECT_NE(type, sniffed);
    }
}

TEST(ScriptedModalUi, ScopeRestoresThePreviousInstance)
{
    CScriptedModalUi outer, inner;
    // The address of the instance in place before any scope, to be compared again once both scopes
    // have ended.
    IModalUi* toolkit = &GetModalUi();
    {
        ModalUiScope a(&outer);
        EXPECT_EQ(&GetModalUi(), &outer);
        {
            // Scopes nest: the inner one must bring back the outer script and not the toolkit's
            // instance, so each has to remember what it replaced. This relies on their ending in
            // reverse order, which the blocks ensure.
            ModalUiScope b(&inner);
            EXPECT_EQ(&GetModalUi(), &inner);
        }
        EXPECT_EQ(&GetModalUi(), &outer);
    }
    EXPECT_EQ(&GetModalUi(), toolkit);
}

}  // namespace
