#include "platform/CPartFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string Why(const char* what, const std::string& path, int err)
{
    return std::string(what) + " " + path + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder's entry is on the disk too. Folders that cannot be
// synced (some file systems refuse) are left as they are.
void SyncFolder(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

CPartFile::~CPartFile() { Discard(); }

bool CPartFile::Create(const std::string& finalPath, std::string* error)
{
    Discard();
    if (finalPath.empty() || finalPath.back() == '/') {
        if (error)
            *error = "no file name in " + finalPath;
        return false;
    }
    // What is at the final name now: a file appearing there later is another writer's.
    struct stat existing {};
    const bool existed = ::stat(finalPath.c_str(), &existing) == 0;
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const unsigned long long r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%016llx.part", static_cast<long>(::getpid()), r);
        const std::string part = finalPath + suffix;
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = Why("cannot create", part, errno);
            return false;
        }
        // Between the open and the lock a sweep may take the still unlocked file for a stale one
        // and remove it: then the name no longer leads to this descriptor, and a new name is tried.
        if (::flock(fd, LOCK_EX) != 0) {
            const int err = errno;
            ::unlink(part.c_str());
            ::close(fd);
            if (error)
                *error = Why("cannot lock", part, err);
            return false;
        }
        struct stat byFd {}, byName {};
        if (::fstat(fd, &byFd) != 0 || ::stat(part.c_str(), &byName) != 0 || !SameFile(byFd, byName)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_final = finalPath;
        m_part = part;
        m_finalExisted = existed;
        m_finalDev = existing.st_dev;
        m_finalIno = existing.st_ino;
        return true;
    }
    if (error)
        *error = "cannot create a temporary file beside " + finalPath;
    return false;
}

size_t CPartFile::PartPathLength(const std::string& finalPath)
{
    char suffix[64];
    const int n = std::snprintf(suffix, sizeof suffix, ".%ld.%016llx.part", static_cast<long>(::getpid()), 0ULL);
    return finalPath.size() + static_cast<size_t>(n);
}

std::string CPartFile::PartialPathFor(const std::string& finalPath)
{
    std::string base = finalPath;
    // A clip keeps its own type, so that players still take the partial file.
    if (base.size() >= 4 && ::strcasecmp(base.c_str() + base.size() - 4, ".mp4") == 0)
        return base.substr(0, base.size() - 4) + ".partial.mp4";
    if (base.size() >= 4 && ::strcasecmp(base.c_str() + base.size() - 4, ".avi") == 0)
        base.resize(base.size() - 4);
    return base + ".partial.avi";
}

bool CPartFile::Sync(std::string* error)
{
    if (m_fd < 0) {
        if (error)
            *error = "no file is being written";
        return false;
    }
    if (::fsync(m_fd) != 0) {
        if (error)
            *error = Why("cannot write", m_part, errno) + " (sync)";
        Discard();
        return false;
    }
    return true;
}

CPartFile::Outcome CPartFile::Commit(std::string* error)
{
    if (!Sync(error))
        return Outcome::Failed;
    bool moved = ::renameat2(AT_FDCWD, m_part.c_str(), AT_FDCWD, m_final.c_str(), RENAME_NOREPLACE) == 0;
    int err = moved ? 0 : errno;
    if (!moved && (err == EINVAL || err == ENOSYS || err == ENOTSUP)) {
        // No RENAME_NOREPLACE on this file system: a hard link fails the same way on an existing name.
        if (::link(m_part.c_str(), m_final.c_str()) == 0) {
            ::unlink(m_part.c_str());
            moved = true;
        } else {
            err = errno;
            if (err == EPERM || err == ENOTSUP || err == ENOSYS) {
                // No hard links either (FAT): check, then rename; the window between is the best
                // such a file system allows.
                struct stat st {};
                if (::stat(m_final.c_str(), &st) == 0)
                    err = EEXIST;
                else
                    moved = ::rename(m_part.c_str(), m_final.c_str()) == 0, err = moved ? 0 : errno;
            }
        }
    }
    if (!moved && err == EEXIST) {
        struct stat now {};
        const bool there = ::stat(m_final.c_str(), &now) == 0;
        if (there && m_finalExisted && now.st_dev == m_finalDev && now.st_ino == m_finalIno) {
            // The file that was there before this one was begun: written again, so replaced.
            moved = ::rename(m_part.c_str(), m_final.c_str()) == 0;
            err = moved ? 0 : errno;
        } else {
            if (error)
                *error = m_final + " was finished by another writer meanwhile; it was kept and this copy removed";
            Discard();
            return Outcome::Clash;
        }
    }
    if (!moved) {
        if (error)
            *error = Why("cannot rename", m_part, err);
        Discard();
        return Outcome::Failed;
    }
    SyncFolder(m_final);
    m_part.clear();
    Release();
    return Outcome::Done;
}

CPartFile::Outcome CPartFile::KeepAsPartial(std::string* error)
{
    if (!Sync(error))
        return Outcome::Failed;
    const std::string partial = PartialPath();
    if (::rename(m_part.c_str(), partial.c_str()) != 0) {
        if (error)
            *error = Why("cannot rename", m_part, errno);
        Discard();
        return Outcome::Failed;
    }
    SyncFolder(partial);
    m_part.clear();
    Release();
    return Outcome::Done;
}

void CPartFile::Discard()
{
    // Removed while still locked, so no sweep can meanwhile take the name for a stale file.
    if (m_fd >= 0 && !m_part.empty())
        ::unlink(m_part.c_str());
    m_part.clear();
    Release();
}

void CPartFile::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CPartFile::IsPartFileName(const std::string& fileName)
{
    // NAME '.' digits '.' 16 hex digits ".part"
    const size_t n = fileName.size();
    if (n < 5 + 17 + 2 + 1 || fileName.compare(n - 5, 5, ".part") != 0)
        return false;
    const size_t hexAt = n - 5 - 16;
    if (fileName[hexAt - 1] != '.')
        return false;
    for (size_t i = hexAt; i < n - 5; ++i) {
        const char c = fileName[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    size_t p = hexAt - 1;  // the '.' before the hex digits
    size_t digits = 0;
    while (p > 0 && fileName[p - 1] >= '0' && fileName[p - 1] <= '9') {
        --p;
        ++digits;
    }
    return digits >= 1 && digits <= 10 && p >= 2 && fileName[p - 1] == '.';
}

int CPartFile::SweepStale(const std::string& folder)
{
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return 0;
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsPartFileName(name))
            continue;
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat byFd {}, byName {};
        // A writer holds its file locked from its creation on: a lock taken here means nobody
        // writes it any more.
        if (::fstat(fd, &byFd) == 0 && S_ISREG(byFd.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &byName) == 0 && SameFile(byFd, byName) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}
