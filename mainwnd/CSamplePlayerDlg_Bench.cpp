// The window's benchmark runs (bench/idle-cpu.sh): drives the window through the states whose
// cost is measured from outside the process, through the same handlers a user's clicks reach.
#include <QTimer>
#include <cstdio>

#include "mainwnd/CSamplePlayerDlg.h"

namespace {

void SayState(const char* state)
{
    // Standard error: standard output is kept off the terminal in the window.
    std::fprintf(stderr, "bench-idle: %s\n", state);
    std::fflush(stderr);
}

}  // namespace

void CSamplePlayerDlg::StartIdleBench(int seconds)
{
    // Each state lasts the measured time and a margin for the script's settling and sampling.
    const int hold = (seconds + 5) * 1000;
    const int playMs = 3000;
    QTimer::singleShot(0, this, [] { SayState("nothing-open"); });
    QTimer::singleShot(hold, this, [this] {
        OnBnClickedAll();
        OnBnClickedPlay();
        SayState("playing");
    });
    QTimer::singleShot(hold + playMs, this, [this] {
        OnBnClickedPause();
        SayState("paused");
    });
    QTimer::singleShot(2 * hold + playMs, this, [this] {
        OnBnClickedStop();
        SayState("stopped");
    });
    QTimer::singleShot(3 * hold + playMs, this, [this] {
        SayState("done");
        EndDialog(IDOK);
    });
}
