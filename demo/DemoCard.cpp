// The demo card: its recordings and the camera's settings store, written on a pool of threads.
#include "demo/DemoCard.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/CardLib.h"

namespace {

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

bool MakeFolder(const std::string& path, std::string* error)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat st;
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    return Fail(error, "cannot create folder " + path + ": " + std::strerror(errno));
}

DemoRecordingSpec Spec(int kind, const char* stamp, bool dual, int seconds)
{
    DemoRecordingSpec s;
    s.kind = kind;
    s.stamp = stamp;
    s.dual = dual;
    s.seconds = seconds;
    return s;
}

// The recordings of the full card: every kind, two days and a night, mostly two channels. The
// morning drive of 25 December is five minutes cut into five one-minute recordings whose scene,
// sound and route run on across the cuts, with an event recording (a hard stop) inside it; a
// second short trip of two recordings (one channel, then two) follows that evening.
std::vector<DemoRecordingSpec> FullCard()
{
    std::vector<DemoRecordingSpec> v = {
        Spec(1, "20261225_091500", true, 60),
        Spec(1, "20261225_091600", true, 60),
        Spec(1, "20261225_091700", true, 60),
        Spec(1, "20261225_091800", true, 60),
        Spec(1, "20261225_091900", true, 60),
        Spec(1, "20261225_174210", false, 20),
        Spec(1, "20261225_174230", true, 20),
        Spec(1, "20261226_083000", true, 20),
        Spec(0, "20261225_091722", true, 20),
        Spec(0, "20261226_083512", true, 20),
        Spec(2, "20261224_231005", true, 20),
        Spec(2, "20261225_020140", false, 20),
        Spec(3, "20261225_174500", true, 20),
        Spec(3, "20261226_084100", false, 20),
    };
    for (int i = 1; i <= 4; ++i)
        v[i].driveStart = v[0].stamp;  // one drive: 09:15:00 to 09:20:00
    v[8].driveStart = v[0].stamp;      // the stop at 09:17:32, inside the drive
    v[6].driveStart = v[5].stamp;      // the evening's trip: 17:42:10 to 17:42:50
    v[7].invalidGpsAtStart = true;     // the first drive of the morning after: no fix yet
    v[8].hardBraking = true;
    v[9].hardBraking = true;
    return v;
}

std::vector<DemoRecordingSpec> SmallCard()
{
    std::vector<DemoRecordingSpec> v = {
        Spec(1, "20261225_091500", true, 4),
        Spec(1, "20261225_091504", false, 3),  // goes on with the drive before
        Spec(1, "20261226_083000", true, 3),
        Spec(0, "20261225_091722", true, 4),
        Spec(0, "20261226_083512", false, 3),
        Spec(2, "20261224_231005", true, 3),
        Spec(3, "20261225_174500", true, 3),
        Spec(3, "20261226_084100", false, 3),
    };
    for (auto& s : v) {
        s.frontWidth = 320;
        s.frontHeight = 180;
        s.rearWidth = 160;
        s.rearHeight = 90;
    }
    v[1].driveStart = v[0].stamp;
    v[2].invalidGpsAtStart = true;
    v[3].hardBraking = true;
    v[4].hardBraking = true;
    return v;
}

// Sets key=value in [section] of an INI text (names compared without case), adding the key at
// the end of the section when it is missing. Lines are kept as they are otherwise.
std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value)
{
    auto lower = [](std::string s) {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto trim = [](const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    bool inSection = false;
    int insertAt = -1;
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string t = trim(lines[i]);
        if (!t.empty() && t.front() == '[') {
            if (inSection)
                break;
            inSection = lower(t) == "[" + lower(section) + "]";
            if (inSection)
                insertAt = static_cast<int>(i) + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!t.empty())
            insertAt = static_cast<int>(i) + 1;
        size_t eq = t.find('=');
        if (eq != std::string::npos && lower(trim(t.substr(0, eq))) == lower(key)) {
            lines[i] = key + "=" + value;
            done = true;
        }
    }
    if (!done) {
        if (insertAt < 0) {
            lines.push_back("[" + section + "]");
            insertAt = static_cast<int>(lines.size());
        }
        lines.insert(lines.begin() + insertAt, key + "=" + value);
    }
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

bool WriteCameraSettings(const std::string& path, std::string* error)
{
    // The camera's own store: its factory settings as a user changed them on the camera.
    std::string text = CardLib_FactorySettingsText();
    text = SetIniValue(text, "blackbox", "mic_volume", "5");
    text = SetIniValue(text, "blackbox", "acc_level", "5");
    text = SetIniValue(text, "blackbox", "power_off_vlt", "12200");
    text = SetIniValue(text, "capacity", "const", "40");
    text = SetIniValue(text, "capacity", "park", "30");
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
        return Fail(error, "cannot create " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return Fail(error, "cannot write " + path);
    }
    return true;
}

// One worker per processor this process may run on (taskset limits count), at least one.
unsigned WorkerCount()
{
    unsigned n = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int allowed = CPU_COUNT(&set);
        if (allowed > 0 && (n == 0 || static_cast<unsigned>(allowed) < n))
            n = static_cast<unsigned>(allowed);
    }
    return std::max(1u, n);
}

}  // namespace

std::vector<DemoRecordingSpec> DemoCardSpecs(bool small) { return small ? SmallCard() : FullCard(); }

int DemoCardRecordingCount(bool small)
{
    return static_cast<int>(DemoCardSpecs(small).size());
}

bool MakeDemoCard(const std::string& dir, bool small, std::string* error, const DemoCardProgress& progress)
{
    if (dir.empty())
        return Fail(error, "no card folder given");
    if (!MakeFolder(dir, error))
        return false;
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"}) {
        if (!MakeFolder(dir + "/" + sub, error))
            return false;
    }
    if (!WriteCameraSettings(dir + "/SETTING/CAMERA.DAT", error))
        return false;

    std::vector<DemoRecordingSpec> specs = DemoCardSpecs(small);
    // Longest first, so that the long recording does not finish last on its own.
    std::vector<size_t> order(specs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto work = [&](const DemoRecordingSpec& s) {
        return static_cast<double>(s.seconds) *
               (s.frontWidth * s.frontHeight + (s.dual ? s.rearWidth * s.rearHeight : 0));
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work(specs[a]) > work(specs[b]); });

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;  // guards firstError, done, and the progress callback
    std::string firstError;
    size_t done = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto worker = [&]() {
        for (;;) {
            size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= order.size() || failed.load(std::memory_order_relaxed))
                return;
            const DemoRecordingSpec& s = specs[order[k]];
            const std::string name = DemoRecordingFileName(s);
            const std::string path = dir + "/" + DemoKindFolder(s.kind) + "/" + name;
            std::string err;
            const bool ok = WriteDemoRecording(path, s, &err);
            std::lock_guard<std::mutex> g(lock);
            if (!ok) {
                if (!failed.exchange(true))
                    firstError = name + ": " + err;
                return;
            }
            ++done;
            if (progress) {
                struct stat st;
                DemoCardStep step;
                step.done = static_cast<int>(done);
                step.total = static_cast<int>(specs.size());
                step.spec = s;
                step.name = name;
                step.bytes = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
                step.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                char line[256];
                std::snprintf(line, sizeof line, "[%zu/%zu] %s/%s %d s %s %lld bytes (%.1f s)", done, specs.size(),
                              DemoKindFolder(s.kind).c_str(), name.c_str(), s.seconds,
                              s.dual ? "2ch" : "1ch", step.bytes, step.elapsedSeconds);
                step.line = line;
                progress(step);
            }
        }
    };
    unsigned n = WorkerCount();
    n = std::min<unsigned>(n, static_cast<unsigned>(specs.size()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    if (failed.load())
        return Fail(error, firstError);
    return true;
}
