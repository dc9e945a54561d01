#pragma once
// A card that misbehaves, for tests: CCardRecordingFile's fault layer set to cut every system
// read short, to fail it with EIO over given byte ranges, to interrupt it (EINTR) now and then,
// or to hold it until the test releases it. Process-wide (the fault layer is); a forked child
// inherits it. One Scope at a time.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CCardRecordingFile.h"

namespace cardfaults {

struct Faults {
    std::string pathEnds;  // only files whose path ends so ("": every recording)
    size_t shortTo = 0;    // > 0: a system read returns at most this many bytes
    int interruptEvery = 0;  // > 0: every n-th system read fails with EINTR
    std::vector<CCardRecordingFile::ByteRange> failing;  // a read touching these fails with EIO
    bool hold = false;     // reads wait until Release
};

struct State {
    std::mutex lock;  // guards faults and released
    std::condition_variable wake;
    Faults faults;
    bool released = false;
    std::atomic<long> calls{0};
    std::atomic<long> failed{0};
    std::atomic<long> waiting{0};
};

inline State& Shared()
{
    static State s;
    return s;
}

inline CCardRecordingFile::ReadFault Hook(const char* path, uint64_t offset, size_t length)
{
    State& s = Shared();
    CCardRecordingFile::ReadFault f;
    std::unique_lock<std::mutex> g(s.lock);
    const std::string p = path;
    const std::string& end = s.faults.pathEnds;
    if (!end.empty() && (p.size() < end.size() || p.compare(p.size() - end.size(), end.size(), end) != 0))
        return f;
    const long n = ++s.calls;
    if (s.faults.hold) {
        ++s.waiting;
        s.wake.wait(g, [&] { return s.released; });
        --s.waiting;
    }
    if (s.faults.interruptEvery > 0 && n % s.faults.interruptEvery == 0) {
        f.error = EINTR;
        return f;
    }
    for (const auto& r : s.faults.failing) {
        if (offset < r.end && offset + length > r.begin) {
            ++s.failed;
            f.error = EIO;
            return f;
        }
    }
    if (s.faults.shortTo > 0)
        f.length = std::min(length, s.faults.shortTo);
    return f;
}

// Lets every held read go on (and the later ones).
inline void Release()
{
    State& s = Shared();
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.released = true;
    }
    s.wake.notify_all();
}

class Scope {
public:
    explicit Scope(const Faults& f)
    {
        State& s = Shared();
        {
            std::lock_guard<std::mutex> g(s.lock);
            s.faults = f;
            s.released = false;
        }
        s.calls = 0;
        s.failed = 0;
        CCardRecordingFile::SetFaultHook(&Hook);
    }
    ~Scope()
    {
        Release();
        CCardRecordingFile::SetFaultHook(nullptr);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace cardfaults
