#pragma once
// Polls a condition from a test thread: true as soon as it holds, false once `limit` has passed
// without it (a bound against a hanging test, not a timing expectation).
#include <chrono>
#include <thread>

template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
