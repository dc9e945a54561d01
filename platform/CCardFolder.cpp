#include "platform/CCardFolder.h"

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

// /proc/self/mounts writes space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

// Whether a block device (by its /dev name) sits on a removable disk.
bool IsRemovableDevice(const std::string& device)
{
    if (device.compare(0, 5, "/dev/") != 0)
        return false;
    std::string name = device.substr(5);
    if (name.find('/') != std::string::npos)
        return false;  // /dev/mapper/... and the like are not card slots
    if (name.compare(0, 6, "mmcblk") == 0)
        return true;  // SD slots report removable 0 although the card comes and goes
    std::string sys = "/sys/class/block/" + name;
    if (!IsDirectory(sys))
        return false;
    struct stat st {};
    if (::stat((sys + "/partition").c_str(), &st) == 0)
        sys += "/..";  // a partition: the disk one level up says whether it is removable
    return ReadFirstLine(sys + "/removable") == "1";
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

std::vector<std::string> CCardFolder::RemovableMountPoints()
{
    std::vector<std::string> out;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        if (IsRemovableDevice(device))
            out.push_back(UnescapeMountField(mountPoint));
    }
    return out;
}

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
