#pragma once
// Command-line telemetry export: blackbox-viewer --card DIR --export-telemetry NAME... [--trip] --to OUTDIR
// [--format gpx|csv] writes, per recording, its GPS track as GPX (NAME with .gpx for .avi) and
// every G-sensor sample and GPS fix as CSV (.csv), both by default, from a telemetry scan of the
// whole recording (media/CTelemetryScan). One progress line per recording on standard output;
// problems on standard error, each naming the recording (and the file) and the reason.
//
// Each file is written to a temporary file of platform/CPartFile's scheme and renamed when it is
// complete; a file that cannot be written completely is removed, so nothing under a final name
// is incomplete. A recording that cannot be read to its end gives no files.
//
// With --trip, each name stands for the trip it belongs to: one GPX and one CSV of the whole
// trip (TRIP_YYYYMMDD_HHMMSS-HHMMSS.gpx), its members' records one after the other on the trip's
// joined time line; a member that cannot be read keeps them as TRIP_....partial.gpx (exit 1).
//
// Threads: runs on the calling thread (the scan reads on its own card library handle there).
#include <string>
#include <vector>

// args: the program's arguments without the program name. Returns the exit status:
// 0 every file written with every record; 1 a file not written (no card, unknown or unreadable
// recording, folder or file not writable); 2 a usage error; 3 every file written, but records
// were damaged, left out of the track, written without their time, or lost in a text chunk that
// could not be read as a line (each named on standard error).
int RunTelemetryExportCommand(const std::vector<std::string>& args);

// For tests: called before each file is written, with its temporary path; a non-zero return is
// taken as the errno of a failed write (a full or read-only folder). nullptr: none.
using TelemetryWriteHook = int (*)(const std::string& partPath);
void SetTelemetryWriteHook(TelemetryWriteHook hook);
