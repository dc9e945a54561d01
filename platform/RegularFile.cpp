/*
 * Opens, reads and writes whole texts through file descriptors, with errno carrying the cause of a
 * failure. ReadRegularFile chains the steps: OpenRegularFile checks and opens the name, ReadUpTo
 * drains the descriptor, and the descriptor is closed before returning. WriteWhole is the writing
 * counterpart, for a descriptor its caller has opened. Because close and message building may
 * overwrite errno, it is saved first and put back last.
 */
#include "platform/RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_hookLock;  // guards g_openHook
std::function<void(const std::string&)> g_openHook;

}  // namespace

std::string FileKindText(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    default: return "not a plain file";
    }
}

int OpenRegularFile(const std::string& path, std::string* reason)
{
    std::function<void(const std::string&)> hook;
    {
        // Copied under the lock and called after it is released, so a hook that blocks does not
        // hold up SetRegularFileOpenHook or opens on other threads.
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_openHook;
    }
    if (hook)
        hook(path);
    // Symbolic links are followed, so a link to a regular file is accepted. O_NOCTTY keeps a
    // terminal at this name from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (reason)
            *reason = path + ": " + std::strerror(e);
        errno = e;
        return -1;
    }
    struct stat st {};
    // Asks about the open descriptor, not the name, so a file swapped in after the open cannot
    // pass the check for another.
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        if (reason)
            *reason = path + ": " + std::strerror(e);
        errno = e;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = path + " is not a regular file (it is " + FileKindText(st.st_mode) + ")";
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Reads of a regular file never see EAGAIN, but the flag has no business staying on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool WriteWhole(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        // After a short write only the rest is offered again: 4 of 10 bytes taken leaves 6,
        // starting at data + 4.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadUpTo(int fd, size_t limit, std::string* out, bool* more)
{
    out->clear();
    if (more)
        *more = false;
    char buf[65536];
    for (;;) {
        // One byte past the limit tells a file of exactly limit bytes from a longer one.
        const size_t want = std::min(sizeof buf, limit + 1 - out->size());
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out->append(buf, static_cast<size_t>(n));
        // With limit 10, a 12-byte file gives 11 bytes, which are cut to 10 with *more set. A
        // 10-byte file gives 10, then a 1-byte request meets the end and *more stays false.
        if (out->size() > limit) {
            out->resize(limit);
            if (more)
                *more = true;
            return true;
        }
    }
}

FileRead ReadRegularFile(const std::string& path, size_t limit, std::string* text, bool* more,
                         std::string* reason)
{
    text->clear();
    if (more)
        *more = false;
    const int fd = OpenRegularFile(path, reason);
    if (fd < 0) {
        // Relies on OpenRegularFile restoring errno. The message it wrote is cleared, since a
        // missing file is not reported as a failure.
        if (errno == ENOENT) {
            if (reason)
                reason->clear();
            return FileRead::Missing;
        }
        return FileRead::Failed;
    }
    const bool ok = ReadUpTo(fd, limit, text, more);
    const int e = errno;
    ::close(fd);
    if (!ok) {
        if (reason)
            *reason = path + ": " + std::strerror(e);
        // Drops what arrived before the error, so a Failed result never comes with part of a text.
        text->clear();
        errno = e;
        return FileRead::Failed;
    }
    return FileRead::Read;
}

void SetRegularFileOpenHook(std::function<void(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_openHook = std::move(hook);
}
