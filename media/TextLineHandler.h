#pragma once
// Turns one telemetry text packet into a record of the open recording's telemetry:
// "G?GPRMC,..." lines become GPS records (always appended, parsed or not); 'M' lines become
// G-sensor samples, at most one per whole second of packet time (sample k is taken from the
// first 'M' line at or after (k+1) * 1000 ms). Other lines are ignored.
//
// Threads: runs on the playback thread; CTextData locks its own arrays.
#include <cstddef>

#include "media/CTextData.h"

// text: the packet's bytes (need not be NUL-terminated); length: its length in bytes (an 'M'
// line shorter than 4 bytes is ignored); timeMs: the packet's play time.
void HandleTextLine(CTextData& data, const char* text, int length, int timeMs);

// The kinds of line, the one rule of the window and the telemetry scan. A GPS line is judged
// on its text up to the first NUL (`length` of that text); a G-sensor line on the packet's
// bytes (`length` of the packet: its sample bytes are raw, 0x00 is a value).
bool IsGpsTextLine(const char* line, size_t length);
bool IsGSensorTextLine(const char* line, size_t length);
