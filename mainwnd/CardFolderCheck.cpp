/*
 * Sorts a path by one stat call, and looks for the camera's folders only once the path is known to
 * be a directory.
 */
#include "mainwnd/CardFolderCheck.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/CCardFolder.h"

CardFolderCheck CheckCardFolder(const std::string& folder)
{
    CardFolderCheck r;
    r.folder = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        r.verdict = CardFolderCheck::Verdict::kMissing;
        // Read straight after the failed stat, before another library call can overwrite errno.
        r.error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        r.verdict = CardFolderCheck::Verdict::kNotAFolder;
    } else {
        r.verdict = CCardFolder::HoldsCameraFolders(folder) ? CardFolderCheck::Verdict::kCard
                                                            : CardFolderCheck::Verdict::kNoCameraFolders;
    }
    return r;
}
