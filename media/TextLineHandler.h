#pragma once
// Turns one telemetry text packet into a record of the open recording's telemetry:
// "G?GPRMC,..." lines become GPS records (always appended, parsed or not); 'M' lines become
// G-sensor samples, at most one per whole second of packet time (sample k is taken from the
// first 'M' line at or after (k+1) * 1000 ms). Other lines are ignored.
//
// Threads: runs on the playback thread; CTextData locks its own arrays.
#include "media/CTextData.h"

// text: the packet's bytes (need not be NUL-terminated); length: its length in bytes (an 'M'
// line shorter than 4 bytes is ignored); timeMs: the packet's play time.
void HandleTextLine(CTextData& data, const char* text, int length, int timeMs);
