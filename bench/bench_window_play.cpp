// bench_window_play --card DIR --play NAME [--no-map] [--sample-ms N]
//
// The real main window (offscreen unless QT_QPA_PLATFORM says otherwise) opens NAME from the
// card and plays it to its end, with the map page loaded as the viewer does it (--no-map: the
// web engine is never prepared, so the map pane stays empty). Prints one line:
//
//   window: cpu_ms=A self_ms=B engine_ms=C engine_processes=P wall_ms=W peak_rss_kb=R peak_pss_kb=S map=yes|no
//
// cpu_ms is the CPU time (user + system) of the viewer process and of every process it started
// (the web engine's), counted from /proc for those still running at the end of play and from
// getrusage for those already gone. With --sample-ms the process tree's resident and
// proportional set sizes are summed every N ms and the peaks reported; without it no sampling
// runs (it costs CPU of its own) and the peaks are 0.
//
// UI thread only (the window's and the sampling timer's).
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mainwnd/CSamplePlayerDlg.h"
#include "platform/CardLib.h"
#include "telemetry_view/CMapView.h"
#include "telemetry_view/MapEngine.h"
#include "tools/CStdoutMuffle.h"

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
        std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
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
    std::fprintf(stderr, "usage: bench_window_play --card DIR --play NAME [--no-map] [--sample-ms N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string card, name;
    bool map = true;
    int sampleMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--card" || a == "--play" || a == "--sample-ms") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--card")
                card = v;
            else if (a == "--play")
                name = v;
            else
                sampleMs = std::atoi(v.c_str());
        } else if (a == "--no-map") {
            map = false;
        } else {
            return Usage();
        }
    }
    if (card.empty() || name.empty() || sampleMs < 0)
        return Usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (map)
        PrepareMapEngine();
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // The engine's one line per picture stays off standard output; ours goes through muffle.
    CStdoutMuffle muffle;
    QElapsedTimer wall;
    wall.start();
    CardLib_SetCardFolder(card);

    long long peakRss = 0, peakPss = 0;
    std::map<int, long long> lastTicks;  // CPU ticks of each started process when last seen
    int result = 0;
    {
        CSamplePlayerDlg dlg;
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        if (!dlg.OpenRecording(name) || dlg.Player().GetRunState() != CKWOMediaPlayer::kPlaying) {
            std::fprintf(stderr, "bench_window_play: %s did not start playing\n", name.c_str());
            return 1;
        }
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
        // another recording; the card holds only this one).
        QTimer poll;
        int idle = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            idle = dlg.Player().GetRunState() == CKWOMediaPlayer::kIdle ? idle + 1 : 0;
            if (idle >= 2 || wall.elapsed() > 10 * 60 * 1000)
                app.quit();
        });
        poll.start(100);
        app.exec();
        if (idle < 2) {
            std::fprintf(stderr, "bench_window_play: %s did not end within 10 minutes\n", name.c_str());
            result = 1;
        }
        if (sampleMs > 0)
            sample();
        const std::map<int, ProcInfo> all = ReadProcesses();
        for (int pid : Descendants(all, getpid()))
            lastTicks[pid] = all.at(pid).cpuTicks;
        if (map && !dlg.Map()->Document()) {
            std::fprintf(stderr, "bench_window_play: the map page was not loaded at the end of play\n");
            result = 1;
        }
    }
    const long long tick = sysconf(_SC_CLK_TCK);
    long long engineMs = RusageMs(RUSAGE_CHILDREN);  // those already gone and waited for
    for (const auto& [pid, ticks] : lastTicks)
        engineMs += ticks * 1000 / tick;
    const long long selfMs = RusageMs(RUSAGE_SELF);
    char line[400];
    std::snprintf(line, sizeof line,
                  "window: cpu_ms=%lld self_ms=%lld engine_ms=%lld engine_processes=%zu wall_ms=%lld "
                  "peak_rss_kb=%lld peak_pss_kb=%lld map=%s",
                  selfMs + engineMs, selfMs, engineMs, lastTicks.size(), (long long)wall.elapsed(), peakRss, peakPss,
                  map ? "yes" : "no");
    muffle.Line(line);
    return result;
}
