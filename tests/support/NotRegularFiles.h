#pragma once
// Things that can stand where a settings file is expected: a FIFO, a device (reached through a
// symbolic link to /dev/null), a folder. A reader that opens a FIFO with no writer blocks there
// for good, so ReturnsWithoutAWriter fails the test instead of hanging it: it runs the call on
// a thread of its own, and once the bound has passed frees a reader stuck in open by opening the
// FIFO for writing and closing it again (the reader then sees the end of the file), as often as
// the call opens it anew.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace notregular {

enum class Kind { Fifo, Device, Folder };

struct Case {
    Kind kind;
    const char* text;  // as the readers name it
};

inline const Case kCases[] = {
    {Kind::Fifo, "a FIFO"},
    {Kind::Device, "a character device"},
    {Kind::Folder, "a folder"},
};

inline bool Make(const std::string& path, Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return ::mkfifo(path.c_str(), 0644) == 0;
    case Kind::Device: return ::symlink("/dev/null", path.c_str()) == 0;
    case Kind::Folder: return ::mkdir(path.c_str(), 0755) == 0;
    }
    return false;
}

// Whether what stands at path is still what Make put there.
inline bool StillThere(const std::string& path, Kind kind)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    switch (kind) {
    case Kind::Fifo: return S_ISFIFO(st.st_mode);
    case Kind::Device: return S_ISLNK(st.st_mode);
    case Kind::Folder: return S_ISDIR(st.st_mode);
    }
    return false;
}

inline bool ReturnsWithoutAWriter(const std::string& path, const std::function<void()>& call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // The call may open the FIFO again after each release: released until it returns.
    do {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return false;
}

}  // namespace notregular
