/*
 * Turns folder and file names into paths on the card and reads what lies there. Callers get a root
 * from Locate and build an instance on it; kind codes and names then go through ChildPath, which
 * tries the spelling given before it scans for another case. List and StatEntry share one name
 * test and one entry builder, so a single stat and a listing agree on a file. The process-wide
 * hook is asked in StatPath and OpenDirectory, ahead of the system call.
 */
#include "platform/CCardFolder.h"

#include "platform/Drives.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::atomic<uint64_t> g_directoryScans{0};
std::atomic<CCardFolder::FolderHook> g_folderHook{nullptr};

// The folder hook's word on a look at path (errno ENOENT when it refuses).
bool HookAllows(const std::string& path)
{
    // Loaded once, so the null test and the call use the same pointer even if SetFolderHook runs
    // on another thread in between.
    const CCardFolder::FolderHook hook = g_folderHook.load();
    if (!hook || hook(path.c_str()))
        return true;
    errno = ENOENT;
    return false;
}

// stat behind the folder hook.
int StatPath(const std::string& path, struct stat* st)
{
    return HookAllows(path) ? ::stat(path.c_str(), st) : -1;
}

// opendir, counted, behind the folder hook.
DIR* OpenDirectory(const std::string& dir)
{
    if (dir.empty() || !HookAllows(dir))
        return nullptr;
    // Relaxed order is enough: the count guards no other data.
    g_directoryScans.fetch_add(1, std::memory_order_relaxed);
    return ::opendir(dir.c_str());
}

bool ListableName(const std::string& name, size_t maxNameLength)
{
    // At least 5 bytes means one character before the extension: "a.avi" passes, ".avi" does not.
    // It also keeps size() - 4 from wrapping. The upper bound is strict: a limit of 64 takes names
    // of up to 63 bytes.
    return name.size() >= 5 && name.size() < maxNameLength &&
           ::strcasecmp(name.c_str() + name.size() - 4, ".avi") == 0;
}

CCardFolder::Entry EntryFromStat(std::string name, const struct stat& st)
{
    return CCardFolder::Entry{std::move(name), static_cast<uint64_t>(st.st_size)};
}

const char* const kCameraFolders[] = {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"};

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    // The empty path is ChildPath's "missing" and is turned down without asking the hook.
    return !path.empty() && StatPath(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

}  // namespace

const char* CCardFolder::KindFolderName(int kind)
{
    switch (kind) {
    case 0: return "EVENT";
    case 1: return "REC";
    case 2: return "PARKING";
    case 3: return "MANUAL";
    default: return nullptr;
    }
}

std::string CCardFolder::ChildPath(const std::string& dir, const std::string& name)
{
    const std::string exact = Join(dir, name);
    struct stat st {};
    // On a file system that ignores case this stat finds any spelling and no scan is needed; the
    // path then keeps the caller's spelling, not the stored one.
    if (StatPath(exact, &st) == 0)
        return exact;
    DIR* d = OpenDirectory(dir);
    if (!d)
        return std::string();
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // Where several entries differ only in case, the first one readdir gives wins.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = Join(dir, e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool CCardFolder::HoldsCameraFolders(const std::string& dir)
{
    if (!IsDirectory(dir))
        return false;
    // A name not found as spelled costs a scan of dir, so a readable folder with none of the five
    // costs five scans.
    for (const char* f : kCameraFolders) {
        if (IsDirectory(ChildPath(dir, f)))
            return true;
    }
    return false;
}

// The leading :: picks the free function; without it the member would call itself without end.
std::vector<std::string> CCardFolder::RemovableMountPoints() { return ::RemovableMountPoints(); }

std::string CCardFolder::Locate(const std::string& configured)
{
    // A configured folder that holds no camera folder gives "", with no fallback to the removable
    // drives.
    if (!configured.empty())
        return HoldsCameraFolders(configured) ? configured : std::string();
    for (const std::string& m : RemovableMountPoints()) {
        if (HoldsCameraFolders(m))
            return m;
    }
    return std::string();
}

std::string CCardFolder::KindFolder(int kind) const
{
    const char* folder = KindFolderName(kind);
    if (!folder || m_root.empty())
        return std::string();
    return ChildPath(m_root, folder);
}

bool CCardFolder::StatEntry(const std::string& dir, const std::string& name, size_t maxNameLength, Entry* out)
{
    // A slash is refused because Join would let a name such as "../x.avi" reach outside dir.
    if (dir.empty() || !ListableName(name, maxNameLength) || name.find('/') != std::string::npos)
        return false;
    struct stat st {};
    if (StatPath(Join(dir, name), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (out)
        *out = EntryFromStat(name, st);
    return true;
}

std::vector<CCardFolder::Entry> CCardFolder::List(int kind, size_t maxNameLength, std::vector<Entry>* tooLong) const
{
    std::vector<Entry> out;
    const std::string dir = KindFolder(kind);
    DIR* d = OpenDirectory(dir);
    if (!d)
        return out;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        // Some file systems report no type, and a link may lead to a regular file, so both go on
        // to the stat; other types are dropped without one.
        if (e->d_type != DT_UNKNOWN && e->d_type != DT_REG && e->d_type != DT_LNK)
            continue;
        std::string name = e->d_name;
        const bool fits = ListableName(name, maxNameLength);
        // The largest size_t lifts the length limit, so a name that passes here but not above is
        // an .avi name that is merely too long.
        if (!fits && !(tooLong && ListableName(name, static_cast<size_t>(-1))))
            continue;
        struct stat st {};
        // Looked up relative to the open directory, with links followed. An entry deleted since
        // readdir returned it fails here and is skipped.
        if (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        (fits ? out : *tooLong).push_back(EntryFromStat(std::move(name), st));
    }
    ::closedir(d);
    const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(out.begin(), out.end(), byName);
    // New names are appended to what the caller's vector held, and the whole vector is sorted.
    if (tooLong)
        std::sort(tooLong->begin(), tooLong->end(), byName);
    return out;
}

uint64_t CCardFolder::DirectoryScans() { return g_directoryScans.load(std::memory_order_relaxed); }

void CCardFolder::SetFolderHook(FolderHook hook) { g_folderHook.store(hook); }

std::string CCardFolder::FindInFolder(const char* folder, const std::string& name) const
{
    // "." and ".." exist in any folder, so ChildPath would report them as found.
    if (m_root.empty() || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos)
        return std::string();
    const std::string dir = ChildPath(m_root, folder);
    if (dir.empty())
        return std::string();
    return ChildPath(dir, name);
}

std::string CCardFolder::FindRecording(const std::string& name) const
{
    // The name as given in every kind folder first: a scan (for another case) only when no
    // folder holds it as given.
    for (int pass = 0; pass < 2; ++pass) {
        // Kind order settles duplicates: a name in both EVENT and REC gives the EVENT path.
        for (int kind = 0; kind < 4; ++kind) {
            std::string p;
            if (pass == 0) {
                const std::string dir = KindFolder(kind);
                if (!dir.empty() && !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos)
                    p = Join(dir, name);
            } else {
                p = FindInFolder(KindFolderName(kind), name);
            }
            struct stat st {};
            // ChildPath accepts any type of entry, so a directory with the recording's name is
            // ruled out here.
            if (!p.empty() && StatPath(p, &st) == 0 && S_ISREG(st.st_mode))
                return p;
        }
    }
    return std::string();
}
