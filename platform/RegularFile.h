#pragma once
// Reading and writing whole texts through a descriptor. Opening a file for reading when anything
// may stand at its name: a FIFO or a device put on a
// card or in the working folder must neither hold the caller in open() (a FIFO with no writer
// blocks there for good) nor be read as if it were a settings text. Every open here is
// O_NONBLOCK, and what was opened is checked with fstat to be a regular file before a byte is
// read; reads loop over short counts and EINTR.
//
// Threads: any; no state but the test hook (its own lock; the hook runs outside it).
#include <cstddef>
#include <functional>
#include <string>

enum class FileRead {
    Read,     // the text (maybe cut at the limit, see *more)
    Missing,  // nothing at the name (ENOENT): an empty text
    Failed,   // errno set and *reason "PATH: why"
};

// Opens path for reading as above. Returns the descriptor (the caller closes it), or -1 with
// errno (ENOENT for a missing file; EISDIR for a folder and EINVAL for any other kind of file
// that is not a regular file) and, when reason is given, "PATH: why" for a message.
int OpenRegularFile(const std::string& path, std::string* reason);

// Reads from fd until limit bytes, the end of the file or an error; *more (may be null) is set
// when the file holds more than limit. False with errno set on a read error.
bool ReadUpTo(int fd, size_t limit, std::string* out, bool* more);

// Writes all `size` bytes to fd, asking again after a short or interrupted write. False with
// errno set on a write error (EIO when the system wrote nothing and gave no reason).
bool WriteWhole(int fd, const char* data, size_t size);

// OpenRegularFile and ReadUpTo in one.
FileRead ReadRegularFile(const std::string& path, size_t limit, std::string* text, bool* more,
                         std::string* reason);

// "a FIFO", "a folder", "a character device", ... for a stat mode that is not a regular file.
std::string FileKindText(unsigned mode);

// Test hook: called with the path before every OpenRegularFile, on the calling thread (a test
// blocks in it to stand for a card read that stalls). An empty function removes it.
void SetRegularFileOpenHook(std::function<void(const std::string& path)> hook);
