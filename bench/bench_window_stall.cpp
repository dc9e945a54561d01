// bench_window_stall --card DIR [--stall-ms N] [--during open|play]
//
// The real main window (offscreen unless QT_QPA_PLATFORM says otherwise, no map engine) on a card
// whose reads of one recording stall: a read hook holds every read of the newest driving
// recording for N ms (20000) from the moment that recording is double-clicked. While the read is
// held the window gets a user's clicks, each posted as mouse events as the window system would
// deliver them: the kind buttons, a double-click of another row (which replaces the stalled
// open), a double-click of the stalled row again, Stop, and at the end the close button (its
// question answered yes). A click's response time runs from the posting of its events to the
// moment the window has handled them (a call queued behind them has run); a timer of 10 ms also
// measures the longest the window's event loop was away (a gap between its runs, less 10 ms).
//
// With --during play the newest driving recording is opened and played first (it must be
// larger than the player's packet queue, so that its reader reads on), and the stall begins
// once it plays: then the clicks are those that move the picture while the reader's read is
// held: pause, a click on the seek bar, ten seconds on and back, frame steps on and back, the
// front/rear swap, the camera button (its file name answered), play, pause, Stop, a
// double-click of another row and the close button.
//
// Prints one line:
//
//   stall: clicks=N worst_ms=W median_ms=M worst_tick_ms=T stall_ms=S held_reads=H closed_while_held=yes|no clicks_ms=A,B,...
//
// and exits 1 when the window did not close while the read was held. UI thread only, but for
// the read hook (the engine's and the probe's threads).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "platform/CCardRecordingFile.h"
#include "skin/CBitmapSlider.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"

namespace {

// The stall. g_lock guards everything below.
std::mutex g_lock;
std::condition_variable g_changed;
std::string g_stallName;
bool g_stalling = false;
std::chrono::steady_clock::time_point g_stallEnd;
int g_held = 0;       // reads held now
int g_heldTotal = 0;  // reads held in all

bool StallingRead(const char* path, uint64_t, size_t)
{
    std::unique_lock<std::mutex> g(g_lock);
    const std::string p = path ? path : "";
    const std::string& n = g_stallName;
    if (!g_stalling || n.empty() || p.size() < n.size() || p.compare(p.size() - n.size(), n.size(), n) != 0)
        return true;
    ++g_held;
    ++g_heldTotal;
    g_changed.wait_until(g, g_stallEnd, [] { return !g_stalling; });
    --g_held;
    return true;
}

void StartStall(const std::string& name, int ms)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_stallName = name;
    g_stallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    g_stalling = true;
}

void EndStall()
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_stalling = false;
    }
    g_changed.notify_all();
}

int HeldNow()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_held;
}

// Posts a press and release (and a double-click when `twice`) at `at` of `w`, as the window
// system delivers a click.
void PostClick(QWidget* w, QPoint at, bool twice)
{
    const QPointF local(at), global(w->mapToGlobal(at));
    auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(w, new QMouseEvent(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        post(QEvent::MouseButtonDblClick, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

void PostKey(QWidget* w, int key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void PostButton(CSamplePlayerDlg& dlg, int id)
{
    if (QWidget* w = dlg.GetDlgItem(id))
        PostClick(w, w->rect().center(), false);
}

bool PostRowDoubleClick(CSamplePlayerDlg& dlg, const std::string& name)
{
    CRecordingListView* list = dlg.List();
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 1) == name) {
            PostClick(list->viewport(), list->visualItemRect(list->topLevelItem(i)).center(), true);
            return true;
        }
    return false;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_window_stall --card DIR [--stall-ms N] [--during open|play]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string card;
    int stallMs = 20000;
    bool duringPlay = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--card") && i + 1 < argc)
            card = argv[++i];
        else if (!std::strcmp(argv[i], "--during") && i + 1 < argc &&
                 (!std::strcmp(argv[i + 1], "open") || !std::strcmp(argv[i + 1], "play")))
            duringPlay = !std::strcmp(argv[++i], "play");
        else if (!std::strcmp(argv[i], "--stall-ms") && i + 1 < argc)
            stallMs = std::max(2000, std::atoi(argv[++i]));
        else
            return Usage();
    }
    if (card.empty())
        return Usage();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    CScriptedModalUi script;
    ModalUiScope scope(&script);
    CardLib_SetCardFolder(card);
    CCardRecordingFile::SetReadHook(&StallingRead);

    std::vector<double> clicks;
    double worstTick = 0;
    bool closedWhileHeld = false;
    {
        CSamplePlayerDlg dlg;
        dlg.OnInitDialog();
        dlg.show();
        dlg.OnBnClickedDriving();
        QElapsedTimer settle;
        settle.start();
        while ((dlg.IsListProbing() || dlg.ProbeWorkers() > 0) && settle.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (dlg.List()->GetItemCount() < 2) {
            std::fprintf(stderr, "bench_window_stall: the card needs two driving recordings\n");
            return 1;
        }
        const std::string stalled = dlg.List()->GetItemText(0, 1);
        const std::string other = dlg.List()->GetItemText(1, 1);

        // What the user does while the read is held, at these times (ms after the first
        // double-click); the close comes a second before the stall would end.
        struct Step {
            int atMs;
            std::function<void()> act;
        };
        const QString shot =
            QDir::temp().filePath(QStringLiteral("bbv-stall-shot-%1.jpg").arg(QCoreApplication::applicationPid()));
        auto postSeekBarClick = [&] {
            CBitmapSlider* bar = dlg.SeekSlider();
            PostClick(bar, QPoint(bar->width() / 4, bar->height() / 2), false);
        };
        const std::vector<Step> playSteps = {
            {0, [&] { PostButton(dlg, IDC_PAUSE); }},
            {1000, postSeekBarClick},
            {2000, [&] { PostButton(dlg, IDC_FORWARD); }},
            {3000, [&] { PostButton(dlg, IDC_BACK); }},
            {4000, [&] { PostKey(&dlg, Qt::Key_Period); }},
            {5000, [&] { PostKey(&dlg, Qt::Key_Comma); }},
            {6000, [&] { PostButton(dlg, IDC_SWAP); }},
            {7000,
             [&] {
                 script.PushSaveFileName(shot);
                 PostButton(dlg, IDC_CAPTURE);
             }},
            {8000, [&] { PostButton(dlg, IDC_PLAY); }},
            {9000, [&] { PostButton(dlg, IDC_PAUSE); }},
            {10000, postSeekBarClick},
            {11000, [&] { PostButton(dlg, IDC_STOP); }},
            {12000, [&] { PostRowDoubleClick(dlg, other); }},
            {stallMs - 1000,
             [&] {
                 script.PushMessageBoxAnswer(IDYES);
                 PostButton(dlg, IDC_CLOSE);
             }},
        };
        const std::vector<Step> openSteps = {
            {0, [&] { PostRowDoubleClick(dlg, stalled); }},
            {1000, [&] { PostButton(dlg, IDC_EVENT); }},
            {2000, [&] { PostButton(dlg, IDC_ALL); }},
            {3000, [&] { PostButton(dlg, IDC_DRIVING); }},
            {4000, [&] { PostRowDoubleClick(dlg, other); }},
            {5000, [&] { PostButton(dlg, IDC_STOP); }},
            {6000, [&] { PostRowDoubleClick(dlg, stalled); }},
            {7000, [&] { PostButton(dlg, IDC_PARKING); }},
            {8000, [&] { PostButton(dlg, IDC_DRIVING); }},
            {9000, [&] { PostRowDoubleClick(dlg, other); }},
            {10000, [&] { PostButton(dlg, IDC_STOP); }},
            {11000, [&] { PostRowDoubleClick(dlg, stalled); }},
            {stallMs - 1000,
             [&] {
                 script.PushMessageBoxAnswer(IDYES);
                 PostButton(dlg, IDC_CLOSE);
             }},
        };
        const std::vector<Step>& steps = duringPlay ? playSteps : openSteps;
        if (duringPlay) {
            // Plays the stalled recording for a second and a half before its reads are held.
            PostRowDoubleClick(dlg, stalled);
            QElapsedTimer opening;
            opening.start();
            while ((dlg.IsOpening() || dlg.Player().GetPlayTimeMs() < 1500) && opening.elapsed() < 15000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (dlg.Player().GetPlayTimeMs() < 1500) {
                std::fprintf(stderr, "bench_window_stall: %s did not play\n", stalled.c_str());
                return 1;
            }
        }
        StartStall(stalled, stallMs);
        if (duringPlay) {
            QElapsedTimer reading;
            reading.start();
            while (HeldNow() == 0 && reading.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (HeldNow() == 0) {
                std::fprintf(stderr,
                             "bench_window_stall: the reader of %s read no more while it played (it needs a recording "
                             "larger than the packet queue)\n",
                             stalled.c_str());
                return 1;
            }
        }
        QElapsedTimer clock;
        clock.start();
        size_t next = 0;
        int64_t lastTick = 0;
        bool done = false;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const int64_t now = clock.elapsed();
            worstTick = std::max(worstTick, double(now - lastTick - tick.interval()));
            lastTick = now;
            while (next < steps.size() && steps[next].atMs <= now && steps[next].atMs < stallMs) {
                const bool closing = next + 1 == steps.size();
                QElapsedTimer* sent = new QElapsedTimer;
                sent->start();
                steps[next].act();
                // Runs once the events posted before it have been handled.
                QMetaObject::invokeMethod(
                    &app,
                    [&, sent, closing] {
                        clicks.push_back(double(sent->nsecsElapsed()) / 1e6);
                        delete sent;
                        if (closing) {
                            closedWhileHeld = !dlg.isVisible() && HeldNow() > 0;
                            done = true;
                        }
                    },
                    Qt::QueuedConnection);
                ++next;
            }
            if (done || now > stallMs + 5000)
                tick.stop();
        });
        tick.start();
        while (tick.isActive())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        EndStall();  // the engine's threads end with the window, after their reads
    }
    CCardRecordingFile::SetReadHook(nullptr);
    for (const char* side : {"_front.jpg", "_rear.jpg"})
        QFile::remove(
            QDir::temp().filePath(QStringLiteral("bbv-stall-shot-%1").arg(QCoreApplication::applicationPid()) + side));

    std::vector<double> sorted = clicks;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    int heldTotal = 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        heldTotal = g_heldTotal;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "stall: clicks=%zu worst_ms=%.1f median_ms=%.1f worst_tick_ms=%.1f stall_ms=%d held_reads=%d "
                  "closed_while_held=%s clicks_ms=",
                  clicks.size(), worst, median, worstTick, stallMs, heldTotal, closedWhileHeld ? "yes" : "no");
    std::string text = line;
    for (size_t i = 0; i < clicks.size(); ++i) {
        char one[32];
        std::snprintf(one, sizeof one, "%s%.1f", i ? "," : "", clicks[i]);
        text += one;
    }
    WriteOutputLine(text);
    if (!closedWhileHeld) {
        std::fprintf(stderr, "bench_window_stall: the window did not close while the read was held\n");
        return 1;
    }
    return 0;
}
