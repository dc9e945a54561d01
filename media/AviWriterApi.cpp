/*
 * Passes each call on to one CAVIWriter shared by the whole process, with g_mutex held until the
 * forwarded call has returned.
 */
#include "media/AviWriterApi.h"

#include <cstdio>
#include <mutex>

#include "media/CAVIWriter.h"
#include "platform/DiagnosticLog.h"

namespace {

std::mutex g_mutex;  // guards the writer inside Writer()

CAVIWriter& Writer()
{
    // Built on the first call, while the caller holds g_mutex. Its destructor runs at process exit
    // and closes a file still open without finishing its header.
    static CAVIWriter writer;
    return writer;
}

}  // namespace

namespace AviWriter {

bool Open(const char* path)
{
    std::lock_guard<std::mutex> g(g_mutex);
    return Writer().Open(path);
}

bool AddData(const void* data, int length, int slot)
{
    // The lock covers the chunk's header, body and index entry together, so chunks from two
    // threads cannot mix in the file.
    std::lock_guard<std::mutex> g(g_mutex);
    DiagnosticNote("aviAddData \n");
    return Writer().AddData(data, length, slot);
}

int Close()
{
    std::lock_guard<std::mutex> g(g_mutex);
    return Writer().Close();
}

void SetVideoSize(int channel, int width, int height)
{
    std::lock_guard<std::mutex> g(g_mutex);
    Writer().SetVideoSize(channel, width, height);
}

void SetFps(int channel, int fps)
{
    std::lock_guard<std::mutex> g(g_mutex);
    Writer().SetFps(channel, fps);
}

void SetSampleRate(int rate)
{
    std::lock_guard<std::mutex> g(g_mutex);
    Writer().SetSampleRate(rate);
}

void SetDualChannel(bool dual)
{
    std::lock_guard<std::mutex> g(g_mutex);
    Writer().SetDualChannel(dual);
}

bool HadWriteError()
{
    std::lock_guard<std::mutex> g(g_mutex);
    return Writer().HadWriteError();
}

int WriteErrorNumber()
{
    std::lock_guard<std::mutex> g(g_mutex);
    return Writer().WriteErrorNumber();
}

}  // namespace AviWriter
