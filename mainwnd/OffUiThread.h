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
#include <functional>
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
