#include "cli/CommandCard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "media/RecordingName.h"

namespace {

// The names asked for that the card lists, spelt as listed: one lookup each, not a listing of
// every kind folder (a card of many recordings would cost more than the export).
std::set<std::string> ListedNames(HCARDLIB h, const std::vector<std::string>& asked)
{
    std::set<std::string> names;
    for (const std::string& n : asked) {
        const std::string path = CardLib_RecordingPath(h, n.c_str());
        const size_t slash = path.rfind('/');
        if (!path.empty() && path.compare(slash + 1, std::string::npos, n) == 0)
            names.insert(n);
    }
    return names;
}

}  // namespace

HCARDLIB OpenCommandCard(const char* mode, bool haveCard, const std::string& dir, char* card)
{
    CardLib_SetCardFolder(haveCard ? dir : std::string());
    HCARDLIB h = CardLib_Create();
    *card = 0;
    CardLib_GetCard(h, card);
    if (*card != 0)
        return h;
    if (haveCard)
        std::fprintf(stderr, "%s: no card at %s (it holds none of REC/ EVENT/ PARKING/ MANUAL/ SETTING/)\n", mode,
                     dir.c_str());
    else
        std::fprintf(stderr, "%s: no card found on a removable volume\n", mode);
    CardLib_Destroy(h);
    return nullptr;
}

bool CheckRecordingNames(const char* mode, HCARDLIB h, const std::vector<std::string>& names)
{
    const std::set<std::string> listed = ListedNames(h, names);
    bool good = true;
    for (const std::string& n : names) {
        std::string why;
        if (!RecordingNameIsPassable(n, &why)) {
            std::fprintf(stderr, "%s: %s cannot be read: %s\n", mode, EscapeNameForOutput(n).c_str(), why.c_str());
            good = false;
        } else if (!listed.count(n)) {
            std::fprintf(stderr, "%s: no recording named %s on the card\n", mode, EscapeNameForOutput(n).c_str());
            good = false;
        }
    }
    return good;
}

bool IsWritableFolder(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (::mkdir(dir.c_str(), 0777) != 0)
            return false;
        if (::stat(dir.c_str(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

HCARDLIB OpenCardToWrite(const char* mode, bool haveCard, const std::string& dir,
                         const std::vector<std::string>& names, const std::string& target)
{
    char card = 0;
    HCARDLIB h = OpenCommandCard(mode, haveCard, dir, &card);
    if (!h)
        return nullptr;
    if (!CheckRecordingNames(mode, h, names)) {
        CardLib_Destroy(h);
        return nullptr;
    }
    if (!IsWritableFolder(target)) {
        std::fprintf(stderr, "%s: cannot write to folder %s\n", mode, EscapeNameForOutput(target).c_str());
        CardLib_Destroy(h);
        return nullptr;
    }
    return h;
}
