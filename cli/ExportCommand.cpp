#include "cli/ExportCommand.h"

#include <atomic>
#include <cstdio>

#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "device/ExportToFile.h"
#include "media/CMorvParser.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"

namespace {

bool NoProgress(void*, int, int) { return true; }

// Says how one recording's export went; false when it was not written whole.
bool Report(const ExportFileOutcome& o, const std::string& name, const std::string& finalPath, size_t index,
            size_t total)
{
    const ConvertResult& r = o.convert;
    switch (o.kind) {
    case ExportFileOutcome::Saved: {
        char line[512];
        std::snprintf(line, sizeof line, "export %zu/%zu %s: %d frames, %.1f MB", index + 1, total, name.c_str(),
                      r.frames, (static_cast<double>(r.riffSize) + 8) / 1e6);
        WriteOutputLine(line);
        return true;
    }
    case ExportFileOutcome::KeptPartial:
        // What was read is kept, under a name that says it is not the whole recording.
        std::fprintf(stderr, "export: %s is incomplete: %d of %d front frames written (%s); kept as %s\n", name.c_str(),
                     r.frames, r.total, o.reason.c_str(), o.path.c_str());
        return false;
    case ExportFileOutcome::NotReadable:
        std::fprintf(stderr, "export: %s cannot be read: %s\n", name.c_str(), o.reason.c_str());
        return false;
    case ExportFileOutcome::WriteFailed:
        // The system's reason when it gave one ("No space left on device").
        if (r.opened && !r.writerOpened)
            std::fprintf(stderr, "export: cannot create %s (%s)\n", finalPath.c_str(), o.reason.c_str());
        else
            std::fprintf(stderr, "export: writing %s failed (%s); nothing was kept\n", finalPath.c_str(),
                         o.reason.c_str());
        return false;
    case ExportFileOutcome::Refused:
        break;
    }
    // A path too long for the card reader's buffer, or the recording itself (OUTDIR on the card).
    std::fprintf(stderr, "export: %s: %s; choose another folder\n", finalPath.c_str(), o.reason.c_str());
    return false;
}

int Export(const ParsedCommand& a)
{
    const std::vector<std::string>& names = a.Values("--export");
    const std::string& target = a.Value("--to");

    HCARDLIB h = OpenCardToWrite(ViewerMode::Export, a, names, target);
    if (!h)
        return 1;

    CardLib_SetCurrentHandle(h);
    // No reader thread: the export takes every packet as it comes, so the frames are read on
    // this thread, without the queue's copies and hand-overs.
    CMorvParser parser;
    parser.SetCallerReads(true);
    int status = 0;
    {
        std::atomic<int> exporting{1};
        CPartFile::SweepStale(target);  // left by killed exports; files others still write stay
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            const std::string finalPath = target + (target.back() == '/' ? "" : "/") + name;
            exporting.store(1);
            const ExportFileOutcome o = ExportRecordingToFile(parser, name, finalPath, exporting, nullptr, &NoProgress);
            if (!Report(o, name, finalPath, i, names.size()))
                status = 1;
        }
    }
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    return status;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) { return RunViewerCommand(ViewerMode::Export, args, &Export); }
