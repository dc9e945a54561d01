/*
 * Sends lines to standard output or standard error under one mutex. An atomic switch is tested
 * before that mutex is taken, so a dropped line costs no locking or formatting.
 */
#include "platform/DiagnosticLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_sinkLock;  // guards the writes to both streams, so that lines of threads do not mix

std::atomic<bool>& Choice()
{
    // A function-local static is initialised once even when several threads arrive together.
    static std::atomic<bool> on{std::getenv("BBV_DIAGNOSTICS") != nullptr};
    return on;
}

}  // namespace

bool DiagnosticsOn() { return Choice().load(std::memory_order_relaxed); }

void SetDiagnosticsOn(bool on) { Choice().store(on, std::memory_order_relaxed); }

void DiagnosticNote(const char* format, ...)
{
    if (!DiagnosticsOn())
        return;
    std::va_list args;
    va_start(args, format);
    {
        // The flush happens inside the lock, so a note is handed over before the next writer
        // starts.
        std::lock_guard<std::mutex> g(g_sinkLock);
        std::vfprintf(stdout, format, args);
        std::fflush(stdout);
    }
    va_end(args);
}

void LibraryLogLine(bool error, const char* text)
{
    if (!error && !DiagnosticsOn())
        return;
    std::lock_guard<std::mutex> g(g_sinkLock);
    std::fputs(text, stderr);
}

void WriteOutputLine(const std::string& text)
{
    std::lock_guard<std::mutex> g(g_sinkLock);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
