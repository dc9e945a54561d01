#pragma once
// Work the window must not wait for (reads of a card that may stall for minutes) runs on a
// thread of its own; its result comes back to the UI thread through a QFutureWatcher.
//
// RunOffUiThread(context, work, done): work runs on a new detached thread and must own all it
// uses (copies, no pointers into the window); done runs later on the UI thread with work's
// result, unless context has been destroyed by then (the result is then dropped, and the thread
// ends on its own whenever its read returns). Nothing ever waits for the thread: neither the
// window's close nor the program's end is held by a stalled read.
//
// RunOffUiThreadFor(context, waitMs, work, done): the same, but the caller first waits up to
// waitMs for work (no events run meanwhile): when work is done in that time, done runs at once,
// before it returns (true); else it returns false and done follows on the UI thread as above.
// For work that is quick on a good card, so that the window shows its result in the same turn,
// yet never waits longer than waitMs for a card that stalls.
//
// WaitOffUiThread(work, &result): the same, but the caller waits in an event loop of its own
// while the window goes on painting and answering (for a modal dialog's own step, whose controls
// the caller keeps from starting it again meanwhile). False when the loop was ended from outside
// (the program quits) before work finished; result is then untouched.
//
// Threads: both are called on the UI thread.
#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

template <class T>
QFuture<T> StartOffUiThread(std::function<T()> work)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    std::thread([p = std::move(promise), work = std::move(work)]() mutable {
        p.start();
        p.addResult(work());
        p.finish();
    }).detach();
    return future;
}

template <class T>
void RunOffUiThread(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        T result = watcher->result();
        // done may run a modal dialog: it works on copies, whatever becomes of the watcher.
        const std::function<void(T)> call = done;
        watcher->deleteLater();
        call(std::move(result));
    });
    watcher->setFuture(StartOffUiThread<T>(std::move(work)));
}

template <class T>
bool RunOffUiThreadFor(QObject* context, int waitMs, std::function<T()> work, std::function<void(T)> done)
{
    // The worker marks its end here before it hands the result to the future.
    struct Ended {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;  // guarded by lock
    };
    auto ended = std::make_shared<Ended>();
    QFuture<T> future = StartOffUiThread<T>([ended, work = std::move(work)]() {
        T result = work();
        {
            std::lock_guard<std::mutex> g(ended->lock);
            ended->ended = true;
        }
        ended->changed.notify_all();
        return result;
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> g(ended->lock);
        inTime = ended->changed.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return ended->ended; });
    }
    if (inTime) {
        done(future.result());  // the result follows the mark at once
        return true;
    }
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        T result = watcher->result();
        const std::function<void(T)> call = done;
        watcher->deleteLater();
        call(std::move(result));
    });
    watcher->setFuture(future);
    return false;
}

template <class T>
bool WaitOffUiThread(std::function<T()> work, T* result)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(StartOffUiThread<T>(std::move(work)));
    if (!watcher.isFinished())
        loop.exec();
    if (!watcher.isFinished())
        return false;
    *result = watcher.result();
    return true;
}
