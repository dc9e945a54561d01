#pragma once
// Profile (INI) files with the Windows profile functions' behaviour: "[section]" lines, one
// key=value pair per line, section and key names compared without regard to ASCII case, spaces
// and tabs around names and values trimmed, a value wrapped in one pair of matching quotes read
// without them, the first of duplicate sections or keys wins, lines starting with ';' or '#' are
// comments. A write changes or adds exactly one line (or removes a key or section) and keeps every
// other byte of the file, line ends included; new lines take the file's own line end (CR LF for a
// new file). Files are read up to kProfileMaxBytes; a longer file is read only that far and never
// rewritten, so nothing past the cap is lost. Files are opened as platform/RegularFile.h opens
// them: never blocking in open, and only a regular file is read (a FIFO, device or folder at the
// name is a failed read, errno EINVAL or EISDIR) or replaced.
//
// A write never leaves a half-written file: the new text goes to a temporary file beside the
// target (flushed to the device), which then replaces the target by a rename.
//
// Threads: no shared state except the write-failure hook (set it before other threads run).
// Concurrent writers of one file are not serialised: the last rename wins.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/RegularFile.h"

constexpr size_t kProfileMaxBytes = 1 << 20;

// Copies the value of key in section into out (at most size - 1 characters, always terminated
// when size > 0) and returns the number of characters copied. A missing file, section or key, or
// a null section or key, copies def (trailing spaces removed; null reads as "").
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* out,
                                 uint32_t size, const char* file);
// The value as an integer: leading decimal digits (with an optional sign) of the value, 0 when
// it starts with none, def when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// Sets key in section to value, creating the file, section and key as needed. A null value
// removes the key; a null key removes the whole section. False (errno set) when the file could
// not be read or written, or is larger than kProfileMaxBytes; the file is then as it was.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// The same on std::string, for callers that keep texts.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& def, const std::string& file);

// --- the same rules on a text held in memory, for a caller that reads a file once, makes all
// its changes and writes the result once

// Reads file whole as the functions above do; *tooBig (may be null) when it holds more than
// kProfileMaxBytes (the text is then cut there and must not be written back). *reason (may be
// null) is "PATH: why" on failure.
FileRead ReadProfileFile(const std::string& file, std::string* text, bool* tooBig, std::string* reason);
// ReadProfileString on a text.
std::string ProfileStringOfText(const std::string& text, const std::string& section,
                                const std::string& key, const std::string& def);
// What WritePrivateProfileString does to a file, done to text. False (errno EINVAL, text as it
// was) for a section, key or value that would change other lines.
bool SetProfileStringInText(std::string* text, const char* section, const char* key, const char* value);
// The write-failure hook's answer for path (0: none set, or it lets the write go on), for
// writers outside this file that honour it too.
int ProfileWriteFailureFor(const std::string& path);

// The viewer's own profile: <XDG config folder>/<program name>.ini, the XDG config folder being
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config. Read anew on each call.
std::string ApplicationProfilePath();
// Section/key of the application profile (what the framework's GetProfileString and
// WriteProfileString do); the write creates the config folder when it is missing.
std::string GetApplicationProfileString(const std::string& section, const std::string& key,
                                        const std::string& def);
bool WriteApplicationProfileString(const std::string& section, const std::string& key,
                                   const std::string& value);

// Replaces the whole of path by text the way profile writes do (a temporary file beside it,
// flushed, renamed over it); the write-failure hook applies. False (errno set; EINVAL or EISDIR
// when what stands at path is no regular file, which is never replaced) with the old file, if
// any, as it was.
bool ReplaceFileContents(const std::string& path, const std::string& text);

// Test hook: when set, every write asks it first with the target path; a non-zero result is
// taken as the errno of a failed write (so tests running as root can still see a card that
// cannot be written). Pass an empty function to clear it.
void SetProfileWriteFailureHook(std::function<int(const std::string& path)> hook);
