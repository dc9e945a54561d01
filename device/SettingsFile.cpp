/*
 * Finds, reads and rewrites a card's blackbox.cfg, and converts a few setting values to positions
 * or indexes. RefreshSettingsFile drives the file work: it locates the file, decides from the
 * morv_update flag whether its text stands or is replaced by the camera's, and in the second case
 * normalises the line ends and writes through a temporary file. The conversions at the end are
 * pure and share no state with it.
 */
#include "device/SettingsFile.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/CPartFile.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"

std::string SettingsFilePath(const std::string& root)
{
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::string folder = "SETTING";
    // Without an exact match the last other spelling listed is used; "SETTING" stays when there is
    // none or root cannot be opened. An empty root means the current directory.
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
    // Dropping every CR and adding one before each LF gives CRLF whatever came in: "a\r\nb\n"
    // becomes "a\r\nb\r\n", and text already in CRLF is not doubled.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
}

bool WriteSettingsFile(const std::string& path, const std::string& text, std::string* reason)
{
    auto fail = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (const int e = ProfileWriteFailureFor(path))
        return fail(path + ": " + std::strerror(e));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(path + " is not a regular file (it is " + FileKindText(st.st_mode) + "); nothing was written");
    const size_t slash = path.rfind('/');
    // Swept before Create, so this call's own temporary file is not yet there to be taken. A bare
    // file name gives ".", and "/x" gives "/".
    CPartFile::SweepStale(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    CPartFile part;
    std::string error;
    if (!part.Create(path, &error))
        return fail(error);
    const int fd = ::open(part.PartPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(part.PartPath() + ": " + std::strerror(errno));
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from `done`.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is saved before close can change it; a write of 0 bytes sets none, so it
            // counts as EIO.
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(path + ": " + std::strerror(e));
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so this must succeed before the
    // commit replaces the old file.
    if (::close(fd) != 0)
        return fail(path + ": " + std::strerror(errno));
    return part.Commit(&error) == CPartFile::Outcome::Done || fail(error);
}

SettingsFileStatus RefreshSettingsFile(HCARDLIB h, const std::string& root, std::string* reason,
                                       std::string* textOut)
{
    const std::string path = SettingsFilePath(root);
    std::string text, why;
    bool tooBig = false;
    const FileRead read = ReadProfileFile(path, &text, &tooBig, &why);
    if (read == FileRead::Failed) {
        if (reason)
            *reason = why;
        return SettingsFileStatus::CannotRead;
    }
    // The flag as the dialog's 10-character buffer reads it.
    const std::string flag = ProfileStringOfText(text, "blackbox", "morv_update", "0").substr(0, kSettingsValueBuffer - 1);
    // A flag that is 0, absent or not a number takes the camera's text. This comes before the size
    // test, so an oversized file with a zero flag is replaced, not rejected.
    if (read == FileRead::Missing || std::atoi(flag.c_str()) == 0) {
        char camera[kCardSettingsMax];
        int length = kCardSettingsMax;
        // The open handle serves only when root is its own card folder; otherwise the settings are
        // read from root.
        const bool theCard = h && !root.empty() && CardLib_GetCardFolder(h) == root;
        why.clear();
        const int ok = theCard ? CardLib_GetSettingsText(h, camera, &length)
                               : CardLib_GetSettingsTextAt(root, camera, &length, &why);
        // The length is checked before it is used to read from the fixed buffer.
        if (!ok || length < 0 || length > kCardSettingsMax) {
            if (reason)
                *reason = "the camera's settings could not be read from " + root + (why.empty() ? "" : ": " + why);
            return SettingsFileStatus::NoSettingsText;
        }
        text = SettingsFileText(camera, static_cast<size_t>(length));
        if (!WriteSettingsFile(path, text, reason))
            return SettingsFileStatus::CannotWrite;
    } else if (tooBig) {
        if (reason)
            *reason = path + " is larger than a settings file may be (" + std::to_string(kProfileMaxBytes) + " bytes)";
        return SettingsFileStatus::CannotRead;
    }
    if (textOut)
        *textOut = std::move(text);
    return SettingsFileStatus::Ready;
}

int LevelPositionOfValue(int value)
{
    // Any value but 1 and 5 lands in the middle, so 3 and an unexpected 4 both give 2.
    return value == 1 ? 1 : value == 5 ? 3 : 2;
}

int LevelValueOfPosition(int position)
{
    // Positions outside 1 to 3 are clamped to the nearest end.
    return position <= 1 ? 1 : position >= 3 ? 5 : 3;
}

int ShareIndexOfValue(int value)
{
    // With the range checked first, 10 gives 0 and 20 gives 1, while 0 and 15 give -1.
    return value >= 10 && value <= 10 * kShareCount && value % 10 == 0 ? value / 10 - 1 : -1;
}

int VoltageIndexOfValue(int value)
{
    // Matched exactly before dividing, since 11900 would otherwise round down to index 0; 12200
    // gives 400 / 200 = 2.
    return value == 11800 || value == 12000 || value == 12200 ? (value - 11800) / 200 : -1;
}

int LastSettingYear(int currentYear)
{
    // A clock set far back still yields kFirstSettingYear.
    return std::max(currentYear + 1, kFirstSettingYear);
}
