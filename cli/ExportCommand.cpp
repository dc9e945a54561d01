#include "cli/ExportCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/ConvertRecording.h"
#include "media/CMorvParser.h"
#include "media/RecordingName.h"
#include "platform/CCardFolder.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "cli/CStdoutMuffle.h"
#include "cli/CommandCard.h"

namespace {

struct ExportArgs {
    std::string card;
    bool haveCard = false;
    std::vector<std::string> names;
    std::string target;
    bool haveTarget = false;
    bool haveFormat = false;  // --format avi
};

bool ParseArgs(const std::vector<std::string>& args, ExportArgs* out, std::string* error)
{
    bool inNames = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--card" || a == "--to") {
            if (i + 1 >= args.size()) {
                *error = a + " needs a folder";
                return false;
            }
            (a == "--card" ? out->card : out->target) = args[++i];
            (a == "--card" ? out->haveCard : out->haveTarget) = true;
            inNames = false;
        } else if (a == "--export") {
            inNames = true;
        } else if (a == "--format") {
            // avi, the default, may be spelt out; mp4 is the clip export's (cli/ClipCommand.h).
            if (out->haveFormat) {
                *error = "--format is given twice";
                return false;
            }
            if (i + 1 >= args.size() || args[i + 1] != "avi") {
                if (i + 1 >= args.size() || args[i + 1].compare(0, 2, "--") == 0)
                    *error = "--format needs avi or mp4";
                else if (args[i + 1] == "mp4")
                    *error = "--format mp4 is written by blackbox-viewer-media: start blackbox-viewer";
                else
                    *error = "--format " + EscapeNameForOutput(args[i + 1]) + " is neither avi nor mp4";
                return false;
            }
            out->haveFormat = true;
            ++i;
            inNames = false;
        } else if (a == "--from" || a == "--until" || a == "--layout" || a == "--overlay") {
            *error = a + " makes a clip: it needs --format mp4";
            return false;
        } else if (inNames && a.compare(0, 2, "--") != 0) {
            out->names.push_back(a);
        } else {
            *error = "unexpected argument " + a;
            return false;
        }
    }
    if (out->names.empty()) {
        *error = "--export needs at least one recording name";
        return false;
    }
    if (!out->haveTarget || out->target.empty()) {
        *error = "--to OUTDIR is missing";
        return false;
    }
    return true;
}

bool NoProgress(void*, int, int) { return true; }

// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args)
{
    ExportArgs a;
    std::string error;
    if (!ParseArgs(args, &a, &error)) {
        std::fprintf(stderr, "export: %s\nusage: blackbox-viewer --card DIR --export NAME... [--format avi] --to OUTDIR\n",
                     error.c_str());
        return 2;
    }

    HCARDLIB h = OpenCardToWrite("export", a.haveCard, a.card, a.names, a.target);
    if (!h)
        return 1;

    CardLib_SetCurrentHandle(h);
    // No reader thread: the export takes every packet as it comes, so the frames are read on
    // this thread, without the queue's copies and hand-overs.
    CMorvParser parser;
    parser.SetCallerReads(true);
    int status = 0;
    {
        CStdoutMuffle out;
        std::atomic<int> exporting{1};
        const size_t total = a.names.size();
        CPartFile::SweepStale(a.target);  // left by killed exports; files others still write stay
        for (size_t i = 0; i < total; ++i) {
            const std::string& name = a.names[i];
            std::string finalPath;
            if (!BuildDownloadDestination(a.target, name, &finalPath)) {
                std::fprintf(stderr, "export: %s/%s: path too long\n", a.target.c_str(), name.c_str());
                status = 1;
                continue;
            }
            // Exporting into the card's own folder must not replace the recording with its copy.
            if (SameFile(finalPath, CardLib_RecordingPath(h, name.c_str()))) {
                std::fprintf(stderr, "export: %s is the recording itself; choose another folder\n", finalPath.c_str());
                status = 1;
                continue;
            }
            CPartFile part;
            std::string why;
            if (!part.Create(finalPath, &why)) {
                std::fprintf(stderr, "export: %s\n", why.c_str());
                status = 1;
                continue;
            }
            if (part.PartPath().size() >= static_cast<size_t>(kDownloadPathSize)) {
                std::fprintf(stderr, "export: %s: path too long for its temporary file\n", finalPath.c_str());
                status = 1;
                continue;
            }
            exporting.store(1);
            const ConvertResult r =
                ConvertRecording(parser, name.c_str(), part.PartPath().c_str(), exporting, nullptr, &NoProgress);
            if (!r.opened) {
                std::fprintf(stderr, "export: %s cannot be read: %s\n", name.c_str(),
                             r.reason.empty() ? "the card reader cannot open it" : r.reason.c_str());
                status = 1;
                continue;  // the temporary file goes with `part`: no output file
            }
            if (!r.writerOpened || r.writeError || r.riffSize <= 0) {
                // The system's reason when it gave one ("No space left on device").
                const std::string why = r.writeErrno != 0 ? std::string(" (") + std::strerror(r.writeErrno) + ")" : "";
                if (!r.writerOpened)
                    std::fprintf(stderr, "export: cannot create %s%s\n", part.PartPath().c_str(), why.c_str());
                else
                    std::fprintf(stderr, "export: writing %s failed%s; nothing was kept\n", part.PartPath().c_str(),
                                 why.c_str());
                status = 1;
                continue;
            }
            if (!r.completed || r.partial) {
                // What was read is kept, under a name that says it is not the whole recording.
                const std::string reason = r.completed ? r.reason : "reading was stopped";
                if (part.KeepAsPartial(&why) == CPartFile::Outcome::Done)
                    std::fprintf(stderr, "export: %s is incomplete: %d of %d front frames written (%s); kept as %s\n",
                                 name.c_str(), r.frames, r.total, reason.c_str(), part.PartialPath().c_str());
                else
                    std::fprintf(stderr, "export: %s is incomplete: %d of %d front frames written (%s); %s\n",
                                 name.c_str(), r.frames, r.total, reason.c_str(), why.c_str());
                status = 1;
                continue;
            }
            if (part.Commit(&why) != CPartFile::Outcome::Done) {
                std::fprintf(stderr, "export: %s\n", why.c_str());
                status = 1;
                continue;
            }
            char line[512];
            std::snprintf(line, sizeof line, "export %zu/%zu %s: %d frames, %.1f MB", i + 1, total, name.c_str(),
                          r.frames, (static_cast<double>(r.riffSize) + 8) / 1e6);
            out.Line(line);
        }
    }
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    return status;
}
