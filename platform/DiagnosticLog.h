#pragma once
// The one sink for the program's diagnostic lines: the engine's notes (one per chunk, packet or
// picture, a config value read) and the libraries' (FFmpeg's, see output/FfmpegLog.h). They are
// no part of what a command or the window tells the user, so they are dropped unless the
// environment has BBV_DIAGNOSTICS set (to anything): then the engine's notes go to standard
// output and the libraries' to standard error, where they went before the sink. A library's
// errors always reach standard error.
//
// Threads: any thread; one lock keeps each line whole. BBV_DIAGNOSTICS is read once, at the
// first line or query; the choice is an atomic.
#include <cstdarg>
#include <string>

// Whether the notes are written: BBV_DIAGNOSTICS as it was when the sink was first used, unless
// SetDiagnosticsOn chose otherwise.
bool DiagnosticsOn();
// The process's choice in place of the environment's (a test that reads the engine's notes).
void SetDiagnosticsOn(bool on);

// An engine note, printf-style (the caller ends it with a newline).
void DiagnosticNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A library's line as it formats it (FFmpeg may hand a line in pieces: each piece is passed on
// as it comes). error: the library rates it an error.
void LibraryLogLine(bool error, const char* text);

// One of the command's own lines (a newline is added) to standard output, flushed, under the
// same lock as the notes, so that a note of another thread never lands inside it.
void WriteOutputLine(const std::string& text);
