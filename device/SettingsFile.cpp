#include "device/SettingsFile.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Profile.h"

std::string SettingsFilePath(const std::string& root)
{
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::string folder = "SETTING";
    if (DIR* d = ::opendir(root.empty() ? "." : root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, "SETTING") == 0) {
                folder = e->d_name;
                if (folder == "SETTING")
                    break;  // the exact name wins over another spelling
            }
        }
        ::closedir(d);
    }
    return base + folder + "/blackbox.cfg";
}

std::string SettingsFileText(const char* text, size_t length)
{
    std::string out;
    out.reserve(length + length / 16);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
}

SettingsFileStatus RefreshSettingsFile(HCARDLIB h, const std::string& root, std::string* reason)
{
    const std::string path = SettingsFilePath(root);
    char value[kSettingsValueBuffer];
    GetPrivateProfileString("blackbox", "morv_update", "0", value, sizeof value, path.c_str());
    if (std::atoi(value) == 0) {
        char text[kCardSettingsMax];
        int length = kCardSettingsMax;
        const bool theCard = h && !root.empty() && CardLib_GetCardFolder(h) == root;
        const int ok = theCard ? CardLib_GetSettingsText(h, text, &length)
                               : CardLib_GetSettingsTextAt(root, text, &length);
        if (!ok || length < 0 || length > kCardSettingsMax) {
            if (reason)
                *reason = "the camera's settings could not be read from " + root;
            return SettingsFileStatus::NoSettingsText;
        }
        if (!ReplaceFileContents(path, SettingsFileText(text, static_cast<size_t>(length)))) {
            if (reason)
                *reason = path + ": " + std::strerror(errno);
            return SettingsFileStatus::CannotWrite;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = path + ": " + std::strerror(errno);
        return SettingsFileStatus::CannotRead;
    }
    ::close(fd);
    return SettingsFileStatus::Ready;
}

int LevelPositionOfValue(int value)
{
    return value == 1 ? 1 : value == 5 ? 3 : 2;
}

int LevelValueOfPosition(int position)
{
    return position <= 1 ? 1 : position >= 3 ? 5 : 3;
}

int ShareIndexOfValue(int value)
{
    return value >= 10 && value <= 10 * kShareCount && value % 10 == 0 ? value / 10 - 1 : -1;
}

int VoltageIndexOfValue(int value)
{
    return value == 11800 || value == 12000 || value == 12200 ? (value - 11800) / 200 : -1;
}

int LastSettingYear(int currentYear)
{
    return std::max(currentYear + 1, kFirstSettingYear);
}
