/*
 * Finds removable file systems by reading the mount table and asking the sysfs block tree about
 * each device, then turns mount points into dialog texts and back. RemovableMountPoints does the
 * scan on every call, and DriveEntries builds on it, so nothing is cached. The tree roots are the
 * only shared state; each scan works on its own copies of them.
 */
#include "platform/Drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

const char kSuffix[] = " SD CARD";

std::mutex g_treeLock;  // guards g_mountTable, g_sysBlock
std::string g_mountTable;
std::string g_sysBlock;

// Copies both roots under the lock, so the slow file reads that follow run without it and see a
// matching pair.
void Trees(std::string* mounts, std::string* sysBlock)
{
    std::lock_guard<std::mutex> g(g_treeLock);
    *mounts = g_mountTable.empty() ? "/proc/self/mounts" : g_mountTable;
    *sysBlock = g_sysBlock.empty() ? "/sys/class/block" : g_sysBlock;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FirstLine(const std::string& path)
{
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

// The mount table writes space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 because \377 is the largest byte. For \040 the sum is 0*64 +
        // 4*8 + 0 = 32, a space. A backslash without three such digits is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Whether a block device (by its /dev name) sits on a removable disk.
bool IsRemovableDevice(const std::string& device, const std::string& sysBlock)
{
    // Sources such as proc, tmpfs or a network share have no /dev name and drop out here.
    if (device.compare(0, 5, "/dev/") != 0)
        return false;
    const std::string name = device.substr(5);
    if (name.empty() || name.find('/') != std::string::npos)
        return false;  // /dev/mapper/... and the like are no card slots
    std::string disk = sysBlock + "/" + name;
    if (!IsDirectory(disk))
        return false;
    // For sda1 the entry is a link into its disk's folder. The system follows the link before it
    // applies "..", so the path ends at the disk and not at the folder of links.
    struct stat st {};
    if (::stat((disk + "/partition").c_str(), &st) == 0)
        disk += "/..";  // a partition: its disk, one level up, says whether it is removable
    if (FirstLine(disk + "/removable") == "1" || FirstLine(disk + "/hotplug") == "1")
        return true;
    // SD slots report removable 0 although the card comes and goes; soldered eMMC says "MMC".
    if (name.compare(0, 6, "mmcblk") == 0)
        return FirstLine(disk + "/device/type") != "MMC";
    // Disks behind a USB bridge (card readers, sticks) whatever they report.
    char resolved[PATH_MAX];
    // The entry is a link, so only its resolved path shows the chain of buses the disk hangs on.
    if (::realpath(disk.c_str(), resolved))
    {
        const std::string path = resolved;
        // The search goes on after a hit without a digit, since a folder name may merely begin
        // with "usb".
        for (size_t at = path.find("/usb"); at != std::string::npos; at = path.find("/usb", at + 1))
            if (at + 4 < path.size() && path[at + 4] >= '0' && path[at + 4] <= '9')
                return true;  // .../usb1/1-2/...: a port of a USB host
    }
    return false;
}

bool EndsWithSuffix(const std::string& text)
{
    // sizeof counts the terminating null, so n is 8 here.
    const size_t n = sizeof kSuffix - 1;
    return text.size() >= n && text.compare(text.size() - n, n, kSuffix) == 0;
}

std::string WithoutTrailingSlash(std::string path)
{
    // The size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

void SetDriveTrees(const std::string& mountTable, const std::string& sysClassBlock)
{
    std::lock_guard<std::mutex> g(g_treeLock);
    g_mountTable = mountTable;
    g_sysBlock = sysClassBlock;
}

std::vector<std::string> RemovableMountPoints()
{
    std::string mountsPath, sysBlock;
    Trees(&mountsPath, &sysBlock);
    std::vector<std::string> out;
    std::ifstream mounts(mountsPath);
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        if (!IsRemovableDevice(device, sysBlock))
            continue;
        const std::string m = UnescapeMountField(mountPoint);
        // Several mounts can be stacked on one folder; it is listed once.
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    }
    return out;
}

std::string DriveEntryText(const std::string& mountPoint) { return mountPoint + kSuffix; }

std::vector<std::string> DriveEntries(const std::string& shownCard)
{
    std::vector<std::string> entries;
    const std::vector<std::string> mounts = RemovableMountPoints();
    for (const std::string& m : mounts)
        entries.push_back(DriveEntryText(m));
    if (!shownCard.empty()) {
        // Mount points carry no trailing slash, so "/media/card/" has to lose its own to match
        // "/media/card".
        const std::string card = WithoutTrailingSlash(shownCard);
        if (std::find(mounts.begin(), mounts.end(), card) == mounts.end())
            entries.push_back(DriveEntryText(card));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string DriveRootOfText(const std::string& text, const std::vector<std::string>& entries)
{
    const size_t n = sizeof kSuffix - 1;
    const bool isEntry = std::find(entries.begin(), entries.end(), text) != entries.end();
    // A typed "/media/My SD CARD" that is a folder stays whole, while the entry "/media/My SD CARD
    // SD CARD" loses one suffix and gives that same folder. Being an entry wins over the folder
    // test.
    if (EndsWithSuffix(text) && (isEntry || !IsDirectory(text)))
        return text.substr(0, text.size() - n);
    return text;
}
