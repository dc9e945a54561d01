#pragma once
// Turns one telemetry text packet into a record of the open recording's telemetry:
// "G?xxRMC,..." lines (an RMC sentence of any two-letter talker: GP, GN, GL, GA, GB, BD, GQ...)
// become GPS records (always appended, parsed or not, damaged or not); 'M' lines become
// G-sensor samples, at most one per whole second of packet time (sample k is taken from the
// first 'M' line at or after (k+1) * 1000 ms). Other lines, and packets longer than
// kMaxTelemetryLineBytes, are ignored.
//
// Threads: runs on the playback thread; CTextData locks its own arrays.
#include <cstddef>

#include "media/CTextData.h"

// The longest text packet that is a telemetry line (real ones are under 100 bytes). The
// telemetry scan reads no more of a text chunk, so the window takes no longer packet either:
// the track, the export and the marker hold the same records.
constexpr int kMaxTelemetryLineBytes = 4096;

// text: the packet's bytes (need not be NUL-terminated); length: its length in bytes (an 'M'
// line shorter than 4 bytes is ignored, as is a packet longer than kMaxTelemetryLineBytes);
// timeMs: the packet's play time.
void HandleTextLine(CTextData& data, const char* text, int length, int timeMs);

// The kinds of line, the one rule of the window, the telemetry scan and the export. A GPS line
// is judged on its text up to the first NUL (`length` of that text): 'G', one byte not looked
// at (the sentence's '$'), two capital letters of a talker, "RMC". A G-sensor line on the
// packet's bytes (`length` of the packet: its sample bytes are raw, 0x00 is a value).
bool IsGpsTextLine(const char* line, size_t length);
bool IsGSensorTextLine(const char* line, size_t length);
