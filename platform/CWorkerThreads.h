#pragma once
// Threads that may be left to finish on their own: a worker stuck in a card read is never waited
// for while the owner goes on; it is joined once it has finished (at the next Start or Running)
// or, at the latest, by JoinAll.
//
// Threads: every call from the owner's one controlling thread; each worker only sets its own
// finished flag, the last thing it does.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class CWorkerThreads {
public:
    CWorkerThreads() = default;
    ~CWorkerThreads() { JoinAll(); }
    CWorkerThreads(const CWorkerThreads&) = delete;
    CWorkerThreads& operator=(const CWorkerThreads&) = delete;

    // Runs `work` on a new thread, after joining the workers that have finished.
    void Start(std::function<void()> work)
    {
        Reap();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread t([work = std::move(work), finished] {
            work();
            finished->store(true);
        });
        m_workers.push_back({std::move(t), std::move(finished)});
    }
    // Workers not finished yet (a cancelled one may still be in a read).
    size_t Running()
    {
        Reap();
        return m_workers.size();
    }
    // Waits for every worker.
    void JoinAll()
    {
        for (auto& w : m_workers)
            w.thread.join();
        m_workers.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void Reap()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::vector<Worker> m_workers;
};
