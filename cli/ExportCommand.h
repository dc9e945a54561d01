#pragma once
// Command-line export: blackbox-viewer --card DIR --export NAME... [--trip] [--format avi] --to OUTDIR
// converts the named recordings of the card into AVI files in OUTDIR, one progress line per file
// on standard output, errors on standard error. (--format mp4 makes clips instead: another mode,
// cli/ClipCommand.h, in another executable, since it needs libavformat.)
//
// Each file is written by ExportRecordingToFile (device/ExportToFile.h), as the window's download
// writes: to a temporary file of its own beside the final name (platform/CPartFile:
// OUTDIR/NAME.<pid>.<random>.part, locked while written), renamed to OUTDIR/NAME only when the
// whole recording was read and every write succeeded; a failed file is removed, so nothing in
// OUTDIR that looks finished is half written. Temporary files left by killed exports are
// removed first; another export's file of the same name finished meanwhile is not replaced
// (reported, exit 1). A recording that cannot be read at all gives no file. One whose reading
// stopped on a failure, passed over a frame (too large for the packet queue: the rest is still
// exported) or brought fewer front frames than its open announced is kept only as
// OUTDIR/NAME.partial.avi (".avi" replaced), said on standard error with the front frames written
// of the total and the reason (exit 1). OUTDIR is created when it is missing (one level); a
// destination that is the recording itself (OUTDIR being the card's own folder) is refused. The
// engine's diagnostic lines (one per chunk) are kept off standard output while converting,
// unless BBV_DIAGNOSTICS is set.
//
// With --trip, each name stands for the trip it belongs to (media/Trips.h): one AVI file of the
// whole trip, TRIP_YYYYMMDD_HHMMSS-HHMMSS.avi, by the same rules (device/ExportToFile.h,
// ExportTripToFile); a name that belongs to no trip is named (exit 1).
//
// Threads: runs on the calling thread; the card parser's reader thread runs meanwhile.
#include <string>
#include <vector>

// args: the program's arguments without the program name. Returns the exit status: 0 all files
// written whole, 1 a failure (no card, unknown or unreadable recording, one kept as partial,
// folder not writable, a write failed), 2 a usage error.
int RunExportCommand(const std::vector<std::string>& args);
