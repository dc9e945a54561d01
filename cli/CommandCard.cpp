/*
 * Opens a command's card in layers: OpenCardToWrite builds on OpenCardWithRecordings, which builds
 * on OpenCommandCard, so each check runs only after the earlier ones passed. A layer whose own
 * check fails destroys the handle it was given; a handle that is returned belongs to the caller,
 * who must destroy it.
 */
#include "cli/CommandCard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/RecordingName.h"

namespace {

// Why `dir` is no card folder to look into, or "" when it is a folder.
std::string NotAFolder(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? "no such folder" : std::strerror(errno);
    return S_ISDIR(st.st_mode) ? std::string() : "it is no folder";
}

}  // namespace

HCARDLIB OpenCommandCard(ViewerMode mode, const ParsedCommand& cmd, char* card)
{
    const char* name = ViewerForm(mode).name;
    const bool haveCard = cmd.Has("--card");
    const std::string& dir = cmd.Value("--card");
    *card = 0;
    // Tested before the library is involved, so that a missing folder is told apart from one that
    // holds no card.
    if (haveCard) {
        if (const std::string why = NotAFolder(dir); !why.empty()) {
            std::fprintf(stderr, "%s: no card at %s (%s)\n", name, EscapeNameForOutput(dir).c_str(), why.c_str());
            return nullptr;
        }
    }
    CardLib_SetCardFolder(haveCard ? dir : std::string());
    HCARDLIB h = CardLib_Create();
    CardLib_GetCard(h, card);
    // Zero, set above, marks that no card was found; the handle exists even then and has to be
    // destroyed.
    if (*card != 0)
        return h;
    if (haveCard)
        std::fprintf(stderr, "%s: no card at %s (it holds none of REC/ EVENT/ PARKING/ MANUAL/ SETTING/)\n", name,
                     EscapeNameForOutput(dir).c_str());
    else
        std::fprintf(stderr, "%s: no card found on a removable volume\n", name);
    CardLib_Destroy(h);
    return nullptr;
}

bool IsListedRecording(HCARDLIB h, const std::string& name)
{
    const std::string path = CardLib_RecordingPath(h, name.c_str());
    const size_t slash = path.rfind('/');
    // Compares only the last path component, exactly: for "/c/REC/a" the slash is at 6 and the
    // comparison starts at 7. Without a slash, npos + 1 wraps to 0 and the whole path is compared.
    return !path.empty() && path.compare(slash + 1, std::string::npos, name) == 0;
}

bool CheckRecordingNames(ViewerMode mode, HCARDLIB h, const std::vector<std::string>& names)
{
    const char* name = ViewerForm(mode).name;
    bool good = true;
    // Goes on after a bad name, so one run reports them all.
    for (const std::string& n : names) {
        std::string why;
        if (!RecordingNameIsPassable(n, &why)) {
            std::fprintf(stderr, "%s: %s cannot be read: %s\n", name, EscapeNameForOutput(n).c_str(), why.c_str());
            good = false;
        } else if (!IsListedRecording(h, n)) {
            std::fprintf(stderr, "%s: no recording named %s on the card\n", name, EscapeNameForOutput(n).c_str());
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
        // The failed first stat left st without a mode, which the folder test below needs.
        if (::stat(dir.c_str(), &st) != 0)
            return false;
    }
    // Creating files in a folder takes search permission as well as write permission.
    return S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

HCARDLIB OpenCardWithRecordings(ViewerMode mode, const ParsedCommand& cmd, const std::vector<std::string>& names)
{
    char card = 0;
    HCARDLIB h = OpenCommandCard(mode, cmd, &card);
    if (h && !CheckRecordingNames(mode, h, names)) {
        CardLib_Destroy(h);
        return nullptr;
    }
    return h;
}

HCARDLIB OpenCardToWrite(ViewerMode mode, const ParsedCommand& cmd, const std::vector<std::string>& names,
                         const std::string& target)
{
    HCARDLIB h = OpenCardWithRecordings(mode, cmd, names);
    // Comes last because it may create the folder: a refused name leaves none behind.
    if (h && !IsWritableFolder(target)) {
        std::fprintf(stderr, "%s: cannot write to folder %s\n", ViewerForm(mode).name, EscapeNameForOutput(target).c_str());
        CardLib_Destroy(h);
        return nullptr;
    }
    return h;
}
