#include "output/FfmpegLog.h"

#include <cstdarg>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/DiagnosticLog.h"

namespace {

void ToSink(void* avcl, int level, const char* format, va_list args)
{
    if (level > av_log_get_level())
        return;
    const bool error = level <= AV_LOG_ERROR;
    if (!error && !DiagnosticsOn())
        return;  // not formatted at all: most of FFmpeg's notes end here
    // Whether the next piece starts a line (and so gets the "[context @ 0x...]" prefix); FFmpeg
    // keeps the same state for its own callback.
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    LibraryLogLine(error, line);
}

}  // namespace

void SendFfmpegLogToDiagnostics() { av_log_set_callback(ToSink); }
