// bench_window_step --card DIR --play NAME [--steps N]
//
// The real main window (offscreen unless QT_QPA_PLATFORM says otherwise) opens NAME, plays it
// for a moment, then takes N presses of `.` (the first pauses) and N of `,`, one at a time, each
// as a key press sent to the window. For each press it times how long it takes until both
// panes (the rear one where it is shown) have painted a picture presented after the press, and
// checks that the engine stands on the frame one after (or before) the one before. Prints:
//
//   step: forward_median_ms=A forward_worst_ms=B backward_median_ms=C backward_worst_ms=D steps=N
//         rear=yes|no platform=P
//
// rear: the rear pane was shown and its paint timed too.
//
// UI thread only: the presses, the paint events (timed after the pane's own paint) and the
// polling of the engine.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"

namespace {

// Times the paint of one pane after a press: the pane's own paint runs inside the filter, so the
// time taken is that of the finished paint.
class PaintClock : public QObject {
public:
    PaintClock(CVideoPaneWidget* pane, QElapsedTimer& clock) : m_pane(pane), m_clock(clock)
    {
        pane->installEventFilter(this);
    }
    void Arm()
    {
        m_armedAt = m_pane->Pane()->PresentCount();
        m_paintedMs = -1;
    }
    double PaintedMs() const { return m_paintedMs; }
    bool Shown() const { return m_pane->isVisible() && m_pane->width() > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_pane || e->type() != QEvent::Paint)
            return false;
        const uint64_t presented = m_pane->Pane()->PresentCount();
        static_cast<QObject*>(m_pane)->event(e);  // the pane's own paint
        if (m_paintedMs < 0 && presented > m_armedAt)
            m_paintedMs = m_clock.nsecsElapsed() / 1e6;
        return true;
    }

private:
    CVideoPaneWidget* m_pane;
    QElapsedTimer& m_clock;
    uint64_t m_armedAt = 0;
    double m_paintedMs = -1;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_window_step --card DIR --play NAME [--steps N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string card, name;
    int steps = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--card" || a == "--play" || a == "--steps") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--card")
                card = v;
            else if (a == "--play")
                name = v;
            else
                steps = std::atoi(v.c_str());
        } else {
            return Usage();
        }
    }
    if (card.empty() || name.empty() || steps <= 0)
        return Usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    CardLib_SetCardFolder(card);

    CSamplePlayerDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QApplication::processEvents();
    const bool asked = dlg.OpenRecording(name);
    // The open runs on the engine's control thread; the window takes its result in its loop.
    QElapsedTimer opening;
    opening.start();
    while (asked && dlg.IsOpening() && opening.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (!asked || dlg.IsOpening() || dlg.Player().GetRunState() != CKWOMediaPlayer::kPlaying) {
        std::fprintf(stderr, "bench_window_step: %s did not start playing\n", name.c_str());
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    PaintClock front(dlg.FrontPane(), clock), rear(dlg.RearPane(), clock);
    // Play a few seconds in: the steps then start inside a group, away from the recording's start.
    while (dlg.Player().GetPlayTimeMs() < 3500) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 30000) {
            std::fprintf(stderr, "bench_window_step: %s did not play\n", name.c_str());
            return 1;
        }
    }

    std::vector<double> forward, backward;
    int failures = 0;
    bool rearTimed = false;
    for (int i = 0; i < 2 * steps; ++i) {
        const bool ahead = i < steps;
        const int before = dlg.Player().GetPictureFrame();
        front.Arm();
        rear.Arm();
        const double pressed = clock.nsecsElapsed() / 1e6;
        QKeyEvent press(QEvent::KeyPress, ahead ? Qt::Key_Period : Qt::Key_Comma, Qt::NoModifier,
                        ahead ? "." : ",");
        QCoreApplication::sendEvent(&dlg, &press);
        const bool rearShown = rear.Shown();
        rearTimed = rearTimed || rearShown;
        while (front.PaintedMs() < 0 || (rearShown && rear.PaintedMs() < 0)) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            if (clock.nsecsElapsed() / 1e6 - pressed > 5000)
                break;
        }
        const double painted = std::max(front.PaintedMs(), rearShown ? rear.PaintedMs() : 0.0);
        // The first press pauses play: the frame before it is the one painted last.
        const int want = i == 0 ? -1 : before + (ahead ? 1 : -1);
        const int got = dlg.Player().GetPictureFrame();
        if (front.PaintedMs() < 0 || (rearShown && rear.PaintedMs() < 0) || (want >= 0 && got != want)) {
            std::fprintf(stderr, "bench_window_step: press %d: frame %d (wanted %d), painted front %.1f rear %.1f\n", i,
                         got, want, front.PaintedMs(), rear.PaintedMs());
            ++failures;
            continue;
        }
        (ahead ? forward : backward).push_back(painted - pressed);
        // Let the window settle (the position timer, the labels) as between two real presses.
        const double settle = clock.nsecsElapsed() / 1e6;
        while (clock.nsecsElapsed() / 1e6 - settle < 40)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    char line[400];
    std::snprintf(line, sizeof line,
                  "step: forward_median_ms=%.1f forward_worst_ms=%.1f backward_median_ms=%.1f backward_worst_ms=%.1f "
                  "steps=%d rear=%s platform=%s",
                  Median(forward), forward.empty() ? -1 : *std::max_element(forward.begin(), forward.end()),
                  Median(backward), backward.empty() ? -1 : *std::max_element(backward.begin(), backward.end()), steps,
                  rearTimed ? "yes" : "no", qPrintable(QGuiApplication::platformName()));
    WriteOutputLine(line);
    return failures ? 1 : 0;
}
