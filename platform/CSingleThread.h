#pragma once
// A worker thread that runs one callback over and over, with no pause of its own between calls,
// until StopThread. The callback paces itself with sleeps.
#include <atomic>
#include <string>
#include <thread>

class CSingleThread {
public:
    using Callback = bool (*)(void*);
    explicit CSingleThread(const char* name = nullptr);
    virtual ~CSingleThread();  // stops the thread if it still runs

    // Starts the thread; false when it already runs. The two trailing numbers are unused.
    bool BeginThread(Callback callback, void* argument, unsigned stackSize = 0, int priority = 0);
    // Returns only when the callback is no longer running. Safe to call when not started.
    void StopThread();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run();

    std::string m_name;
    Callback m_callback = nullptr;
    void* m_argument = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;  // started and joined by the owner's thread only
};
