#pragma once
// Polls a condition on the UI thread of a window test, processing the toolkit's events the
// whole time between polls (a web page's load takes many round trips through them): true as
// soon as it holds, false once `limitMs` has passed without it (a bound against a hanging
// test, not a timing expectation).
#include <QElapsedTimer>
#include <QTest>

template <class Pred>
bool WaitProcessingEvents(Pred done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QTest::qWait(10);
    return done();
}
