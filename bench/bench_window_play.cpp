// bench_window_play --card DIR --play NAME [--no-map] [--map-small] [--sample-ms N]
//                   [--idle-ms N] [--first-picture] [--speed X] [--zoom Z]
//
// The real main window (offscreen unless QT_QPA_PLATFORM says otherwise) opens NAME from the
// card and plays it to its end, with the map page loaded as the viewer does it (--no-map: the
// web engine is never prepared, so the map pane stays empty; --map-small: once the first fix
// enables the pane commands, the map is put in the small slot as the map choice box does it).
// Prints one line:
//
//   window: cpu_ms=A self_ms=B engine_ms=C engine_processes=P wall_ms=W peak_rss_kb=R peak_pss_kb=S
//           idle_ppm=I first_picture_ms=F map=no|hidden|small
//
// cpu_ms is the CPU time (user + system) of the viewer process and of every process it started
// (the web engine's), counted from /proc for those still running at the end of play and from
// getrusage for those already gone. With --sample-ms the process tree's resident and
// proportional set sizes are summed every N ms and the peaks reported; without it no sampling
// runs (it costs CPU of its own) and the peaks are 0. --speed X plays at X times the recorded
// pace (1/8 to 8), as the window's speed keys set it. --zoom Z (1 to 8) zooms both video panes
// Z times about their middles once play has started, as the mouse wheel does.
//
// --idle-ms N: instead of playing to the end, plays 5 s, pauses through the pause button's
// handler, lets 5 s settle (the web engine finishes the work of the last moves) and then sums
// the CPU time of every thread of the process tree
// (/proc/PID/task/TID/schedstat, nanoseconds) over N ms: idle_ppm is that time in millionths
// of the measured span (10,000 = 1 % of a core); idle_self_ppm the viewer's own share of it.
// cpu_ms then covers the whole run.
//
// --first-picture: ends at the first paint of the front pane that shows a decoded picture;
// first_picture_ms is the time from the start of main() to the end of that paint, and the line
// "window: first picture" goes to standard error at that moment (for a timer outside).
//
// UI thread only (the window's and the sampling timer's).
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"
#include "telemetry_view/CMapView.h"
#include "telemetry_view/MapEngine.h"

namespace {

struct ProcInfo {
    int ppid = 0;
    long long cpuTicks = 0;  // utime + stime
};

// Every process of the machine that can be read: its parent and CPU ticks.
std::map<int, ProcInfo> ReadProcesses()
{
    std::map<int, ProcInfo> out;
    DIR* d = opendir("/proc");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0)
            continue;
        // One line; getline (unlike a stream buffer iterator) turns the read error of a process
        // that ended after the open into a failed stream instead of an exception.
        std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
        std::string text;
        if (!std::getline(f, text))
            continue;
        // The command name may hold spaces and parentheses: the fields start after the last ')'.
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::vector<std::string> fields;
        for (std::string s; rest >> s;)
            fields.push_back(s);
        if (fields.size() < 13)
            continue;
        ProcInfo p;
        p.ppid = std::atoi(fields[1].c_str());                                       // field 4
        p.cpuTicks = std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());  // 14, 15
        out[int(pid)] = p;
    }
    closedir(d);
    return out;
}

// The processes below root (not root itself).
std::vector<int> Descendants(const std::map<int, ProcInfo>& all, int root)
{
    std::vector<int> out, todo{root};
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        for (const auto& [pid, info] : all)
            if (info.ppid == p) {
                out.push_back(pid);
                todo.push_back(pid);
            }
    }
    return out;
}

// "Rss:" and "Pss:" of a process in kB (smaps_rollup), 0 when it has gone.
void ReadMemory(int pid, long long* rssKb, long long* pssKb)
{
    *rssKb = *pssKb = 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(f, line);) {
        if (line.rfind("Rss:", 0) == 0)
            *rssKb = std::atoll(line.c_str() + 4);
        else if (line.rfind("Pss:", 0) == 0)
            *pssKb = std::atoll(line.c_str() + 4);
    }
}

// CPU nanoseconds run so far by every thread of pid (0 when it has gone).
long long ThreadsCpuNs(int pid)
{
    long long ns = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        long long run = 0;
        if (f >> run)
            ns += run;
    }
    closedir(d);
    return ns;
}

// The same for the process and all its descendants.
long long TreeCpuNs()
{
    long long ns = ThreadsCpuNs(getpid());
    for (int pid : Descendants(ReadProcesses(), getpid()))
        ns += ThreadsCpuNs(pid);
    return ns;
}

// Notes the end of the first paint of a pane that has been given a picture.
class FirstPictureWatch : public QObject {
public:
    FirstPictureWatch(CVideoPaneWidget* pane, std::function<void()> seen) : m_pane(pane), m_seen(std::move(seen))
    {
        pane->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pane && event->type() == QEvent::Paint && !m_done && m_pane->Pane()->PresentCount() > 0) {
            m_done = true;
            // After the widget's own paint handler: queued behind it on this thread.
            QTimer::singleShot(0, this, m_seen);
        }
        return false;
    }

private:
    CVideoPaneWidget* m_pane;
    std::function<void()> m_seen;
    bool m_done = false;
};

long long RusageMs(int who)
{
    rusage ru{};
    if (::getrusage(who, &ru) != 0)
        return 0;
    return ru.ru_utime.tv_sec * 1000LL + ru.ru_utime.tv_usec / 1000 + ru.ru_stime.tv_sec * 1000LL +
           ru.ru_stime.tv_usec / 1000;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: bench_window_play --card DIR --play NAME [--no-map] [--map-small] [--sample-ms N] "
                 "[--idle-ms N] [--first-picture] [--speed X] [--zoom Z]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    std::string card, name;
    bool map = true, mapSmall = false, firstPicture = false;
    int sampleMs = 0, idleMs = 0;
    double speed = 1, zoom = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--card" || a == "--play" || a == "--sample-ms" || a == "--idle-ms" || a == "--speed" ||
             a == "--zoom") &&
            i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--speed")
                speed = std::atof(v.c_str());
            else if (a == "--zoom")
                zoom = std::atof(v.c_str());
            else if (a == "--card")
                card = v;
            else if (a == "--play")
                name = v;
            else if (a == "--sample-ms")
                sampleMs = std::atoi(v.c_str());
            else
                idleMs = std::atoi(v.c_str());
        } else if (a == "--no-map") {
            map = false;
        } else if (a == "--map-small") {
            mapSmall = true;
        } else if (a == "--first-picture") {
            firstPicture = true;
        } else {
            return Usage();
        }
    }
    if (card.empty() || name.empty() || sampleMs < 0 || idleMs < 0 || (mapSmall && !map) ||
        !(speed >= 0.125 && speed <= 8) || !(zoom >= 1 && zoom <= VideoPane::kMaxZoom))
        return Usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (map)
        PrepareMapEngine();
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QElapsedTimer wall;
    wall.start();
    CardLib_SetCardFolder(card);

    long long peakRss = 0, peakPss = 0;
    std::map<int, long long> lastTicks;  // CPU ticks of each started process when last seen
    int result = 0;
    long long idlePpm = 0, idleSelfPpm = 0, firstPictureMs = 0;
    {
        CSamplePlayerDlg dlg;
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        std::unique_ptr<FirstPictureWatch> watch;
        if (firstPicture)
            watch = std::make_unique<FirstPictureWatch>(dlg.FrontPane(), [&] {
                firstPictureMs = sinceMain.elapsed();
                std::fprintf(stderr, "window: first picture\n");
                std::fflush(stderr);
                QCoreApplication::exit(0);  // not quit(): that asks the windows, which may refuse
            });
        const bool asked = dlg.OpenRecording(name);
        // The open runs on the engine's control thread; the window takes its result in its loop.
        QElapsedTimer opening;
        opening.start();
        while (asked && dlg.IsOpening() && opening.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        if (!asked || dlg.IsOpening() || dlg.Player().GetRunState() != CKWOMediaPlayer::kPlaying) {
            std::fprintf(stderr, "bench_window_play: %s did not start playing\n", name.c_str());
            return 1;
        }
        dlg.Player().SetSpeed(speed);
        if (zoom > 1)
            for (CVideoPaneWidget* pane : {dlg.FrontPane(), dlg.RearPane()})
                pane->Pane()->ZoomAbout(zoom, 0.5, 0.5);
        auto sample = [&] {
            long long rss = 0, pss = 0, r = 0, p = 0;
            ReadMemory(getpid(), &r, &p);
            rss += r, pss += p;
            for (int pid : Descendants(ReadProcesses(), getpid())) {
                ReadMemory(pid, &r, &p);
                rss += r, pss += p;
            }
            peakRss = std::max(peakRss, rss);
            peakPss = std::max(peakPss, pss);
        };
        QTimer sampler;
        if (sampleMs > 0) {
            QObject::connect(&sampler, &QTimer::timeout, sample);
            sampler.start(sampleMs);
        }
        // The end of play: the engine idle twice in a row (the window would then move on to
        // another recording; the card holds only this one), the idle span measured, or the
        // first picture seen.
        QTimer poll;
        int idle = 0;
        bool ended = false, mapPlaced = !mapSmall;
        const qint64 playStart = wall.elapsed();
        enum { kPlaying, kSettling, kMeasuring } idleStep = kPlaying;
        qint64 stepAt = 0;
        long long idleNs0 = 0, idleSelfNs0 = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* choice = dlg.GetDlgItem(IDC_MAP_CHOICE);
            if (!mapPlaced && choice && choice->isEnabled()) {
                dlg.OnBnClickedMapView();
                mapPlaced = true;
            }
            const qint64 now = wall.elapsed();
            if (idleMs > 0) {
                if (idleStep == kPlaying && now - playStart >= 5000 && mapPlaced && !dlg.IsTransportHeld()) {
                    dlg.OnBnClickedPause();
                    idleStep = kSettling, stepAt = now;
                } else if (idleStep == kSettling && now - stepAt >= 5000) {
                    idleNs0 = TreeCpuNs();
                    idleSelfNs0 = ThreadsCpuNs(getpid());
                    idleStep = kMeasuring, stepAt = now;
                } else if (idleStep == kMeasuring && now - stepAt >= idleMs) {
                    const long long ns = TreeCpuNs() - idleNs0;
                    const long long selfNs = ThreadsCpuNs(getpid()) - idleSelfNs0;
                    const qint64 spanMs = std::max<qint64>(1, now - stepAt);
                    idlePpm = ns / 1000 * 1000 / spanMs;
                    idleSelfPpm = selfNs / 1000 * 1000 / spanMs;
                    ended = true;
                    QCoreApplication::exit(0);  // not quit(): that asks the windows, which may refuse
                }
            } else {
                idle = dlg.Player().GetRunState() == CKWOMediaPlayer::kIdle ? idle + 1 : 0;
                if (idle >= 2) {
                    ended = true;
                    QCoreApplication::exit(0);  // not quit(): that asks the windows, which may refuse
                }
            }
            if (now > 10 * 60 * 1000)
                QCoreApplication::exit(0);  // not quit(): that asks the windows, which may refuse
        });
        poll.start(100);
        if (!(firstPicture && firstPictureMs != 0))  // it may already have come while the open was waited for
            app.exec();
        if (firstPicture && firstPictureMs == 0) {
            std::fprintf(stderr, "bench_window_play: %s showed no picture\n", name.c_str());
            result = 1;
        } else if (!firstPicture && !ended) {
            std::fprintf(stderr, "bench_window_play: %s did not end within 10 minutes\n", name.c_str());
            result = 1;
        }
        if (sampleMs > 0)
            sample();
        const std::map<int, ProcInfo> all = ReadProcesses();
        for (int pid : Descendants(all, getpid()))
            lastTicks[pid] = all.at(pid).cpuTicks;
        if (mapSmall && dlg.MapView() != PaneSlot::Small) {
            std::fprintf(stderr, "bench_window_play: the map never went to the small slot\n");
            result = 1;
        }
        if (map && !firstPicture && !dlg.Map()->Document()) {
            std::fprintf(stderr, "bench_window_play: the map page was not loaded at the end of play\n");
            result = 1;
        }
    }
    const long long tick = sysconf(_SC_CLK_TCK);
    long long engineMs = RusageMs(RUSAGE_CHILDREN);  // those already gone and waited for
    for (const auto& [pid, ticks] : lastTicks)
        engineMs += ticks * 1000 / tick;
    const long long selfMs = RusageMs(RUSAGE_SELF);
    char line[500];
    std::snprintf(line, sizeof line,
                  "window: cpu_ms=%lld self_ms=%lld engine_ms=%lld engine_processes=%zu wall_ms=%lld "
                  "peak_rss_kb=%lld peak_pss_kb=%lld idle_ppm=%lld idle_self_ppm=%lld first_picture_ms=%lld map=%s",
                  selfMs + engineMs, selfMs, engineMs, lastTicks.size(), (long long)wall.elapsed(), peakRss, peakPss,
                  idlePpm, idleSelfPpm, firstPictureMs, !map ? "no" : mapSmall ? "small" : "hidden");
    WriteOutputLine(line);
    return result;
}
