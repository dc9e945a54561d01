#include "device/CardIdentity.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// True when dir is the root of the file system it is on: its parent lies on another device, or
// is dir itself ("/").
bool IsVolumeRoot(const std::string& dir, dev_t* device)
{
    struct stat self {}, parent {};
    if (::stat(dir.c_str(), &self) != 0 || ::stat((dir + "/..").c_str(), &parent) != 0)
        return false;
    *device = self.st_dev;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// The name of the link in folder whose block device is `device`; "" when none. The names are
// udev's, with its own escapes (\x20 for a space) kept as they stand.
std::string LinkNamingDevice(const std::string& folder, dev_t device)
{
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), ::closedir);
    if (!d)
        return std::string();
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device)
            return name;
    }
    return std::string();
}

}  // namespace

std::string CardIdentityOf(const std::string& cardDir, const CardIdentityTrees& trees)
{
    char resolved[PATH_MAX];
    if (cardDir.empty() || !::realpath(cardDir.c_str(), resolved))
        return std::string();
    const std::string path = resolved;
    dev_t device = 0;
    if (IsVolumeRoot(path, &device)) {
        if (std::string uuid = LinkNamingDevice(trees.byUuid, device); !uuid.empty())
            return "uuid:" + uuid;
        if (std::string label = LinkNamingDevice(trees.byLabel, device); !label.empty())
            return "label:" + label;
    }
    return "path:" + path;
}
