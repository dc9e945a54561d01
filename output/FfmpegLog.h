#pragma once
// FFmpeg's log (av_log) through the program's diagnostic sink (platform/DiagnosticLog.h): its
// errors always reach standard error, its notes (the muxer moving the moov atom, the encoders'
// figures) only with BBV_DIAGNOSTICS set. Installed by the modes that run FFmpeg for the user
// (the window, the MP4 clip command); process-wide, once is enough, any thread.
void SendFfmpegLogToDiagnostics();
