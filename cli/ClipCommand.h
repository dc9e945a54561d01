#pragma once
// Command-line clips: blackbox-viewer --card DIR --export NAME... --format mp4 [--from S]
// [--until S] [--layout tracks|front|rear|side-by-side|pip] [--overlay] [--trip] --to OUTDIR makes, per
// named recording, an MP4 clip of it (output/ClipExport.h) with its GPX beside it, in OUTDIR,
// named NAME_HHMMSS-HHMMSS.mp4 after the clip's clock times (ClipFileName). Without --from and
// --until a clip is the whole recording. One progress line per clip on standard output; problems
// on standard error, each naming the recording or the file and the reason.
//
// The names are checked against the card first, as --export checks them: a name the card does
// not list (or the card reader cannot take) stops the command before anything is written. After
// any other failure the remaining clips are still made. A clip with a damaged stretch inside it
// is kept as NAME_HHMMSS-HHMMSS.partial.mp4 (exit 1); a clip that cannot be made leaves no file.
//
// With --trip, each name stands for the trip it belongs to (a trip named twice makes one clip):
// the clip of the trip's recordings one after the other, --from and --until counted from the
// trip's start, named TRIP_YYYYMMDD_HHMMSS_HHMMSS-HHMMSS.mp4; a name that belongs to no trip is
// named (exit 1).
//
// This mode needs libavformat, so it lives in blackbox-viewer-media; blackbox-viewer hands such a
// command line over (cli/ViewerModes.h) and keeps the AVI export free of FFmpeg.
// FFmpeg's own log is set to errors only (its info lines are the muxer's and the encoders'
// notes), unless BBV_DIAGNOSTICS is set; so are the engine's diagnostic lines on standard output.
//
// Threads: runs on the calling thread; the card parser's reader thread runs meanwhile.
#include <string>
#include <vector>

// args: the program's arguments without the program name. Returns the exit status: 0 every clip
// written whole, 1 a failure (no card, unknown or unreadable recording, a start or end outside a
// recording, one kept as partial, folder not writable, a write failed), 2 a usage error.
int RunClipCommand(const std::vector<std::string>& args);

