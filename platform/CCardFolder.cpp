#include "platform/CCardFolder.h"

#include "platform/Drives.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char* const kCameraFolders[] = {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"};

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    if (::stat(exact.c_str(), &st) == 0)
        return exact;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return std::string();
    std::string found;
    while (dirent* e = ::readdir(d)) {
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
    for (const char* f : kCameraFolders) {
        if (IsDirectory(ChildPath(dir, f)))
            return true;
    }
    return false;
}

std::vector<std::string> CCardFolder::RemovableMountPoints() { return ::RemovableMountPoints(); }

std::string CCardFolder::Locate(const std::string& configured)
{
    if (!configured.empty())
        return HoldsCameraFolders(configured) ? configured : std::string();
    for (const std::string& m : RemovableMountPoints()) {
        if (HoldsCameraFolders(m))
            return m;
    }
    return std::string();
}

std::vector<CCardFolder::Entry> CCardFolder::List(int kind, size_t maxNameLength) const
{
    std::vector<Entry> out;
    const char* folder = KindFolderName(kind);
    if (!folder || m_root.empty())
        return out;
    const std::string dir = ChildPath(m_root, folder);
    DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 5 || name.size() >= maxNameLength)
            continue;
        if (::strcasecmp(name.c_str() + name.size() - 4, ".avi") != 0)
            continue;
        struct stat st {};
        if (::stat(Join(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        out.push_back(Entry{name, static_cast<uint64_t>(st.st_size)});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

std::string CCardFolder::FindInFolder(const char* folder, const std::string& name) const
{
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
    for (int kind = 0; kind < 4; ++kind) {
        std::string p = FindInFolder(KindFolderName(kind), name);
        struct stat st {};
        if (!p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return p;
    }
    return std::string();
}
