/*
 * Exports one recording, or the members of a trip, to an AVI file that gets its final name only
 * when nothing is missing from it. Both exports take the same path: checks made before any file is
 * created, a temporary file from CPartFile, the conversion into it, then the conversion's result
 * tested in a fixed order to pick the outcome. Only FinishPartFile, the last step, keeps the file;
 * a return before it lets the local `part` take the temporary file away.
 */
#include "device/ExportToFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "media/RecordingFailure.h"
#include "platform/CCardFolder.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"

bool ExportPathFits(const std::string& finalPath)
{
    // The limit includes the terminating NUL, so 255 characters is the longest path that passes.
    // The conversion writes to the temporary path, so that one has to fit as well.
    const size_t limit = static_cast<size_t>(kDownloadPathSize);
    return !finalPath.empty() && finalPath.size() < limit && CPartFile::PartPathLength(finalPath) < limit;
}

namespace {

// Keeps the written file as partial or gives it its final name, and says so in `out` (an
// ExportFileOutcome or a TripFileOutcome): WriteFailed with the reason when that fails.
template <class Outcome>
Outcome FinishPartFile(CPartFile& part, bool keepPartial, const std::string& finalPath, Outcome& out)
{
    std::string why;
    // Success leaves out.reason alone, so a caller that keeps a partial file must set its reason
    // beforehand.
    const CPartFile::Outcome done = keepPartial ? part.KeepAsPartial(&why) : part.Commit(&why);
    if (done != CPartFile::Outcome::Done) {
        out.kind = ExportFileOutcome::WriteFailed;
        out.reason = why;
        return out;
    }
    out.kind = keepPartial ? ExportFileOutcome::KeptPartial : ExportFileOutcome::Saved;
    out.path = keepPartial ? part.PartialPath() : finalPath;
    return out;
}

}  // namespace

ExportFileOutcome ExportRecordingToFile(VMediaParser& parser, const std::string& name, const std::string& finalPath,
                                        std::atomic<int>& run, void* user, ConvertProgress progress)
{
    ExportFileOutcome out;
    if (!ExportPathFits(finalPath)) {
        out.reason = "the path is too long (" + std::to_string(kDownloadPathSize - 1) + " characters at most)";
        return out;
    }
    // Settled before a file is created, because the final rename would put the new file over the
    // recording it was read from.
    if (IsCardRecordingFile(name, finalPath)) {
        out.reason = "the target is the recording itself on the card";
        return out;
    }
    CPartFile part;
    // Cleared so that a Create failure that sets no errno is reported as 0 and not with an earlier
    // call's error.
    errno = 0;
    if (!part.Create(finalPath, &out.reason)) {
        out.kind = ExportFileOutcome::WriteFailed;
        out.errorNumber = errno;
        return out;
    }
    out.convert = ConvertRecording(parser, name.c_str(), part.PartPath().c_str(), run, user, progress);
    const ConvertResult& r = out.convert;
    if (r.refused) {
        out.reason = "the destination was refused";
        return out;  // the temporary file goes with `part`
    }
    // Tested before the writer's flags: no destination file is created for an unreadable
    // recording, so writerOpened is false here too and the next test would report a write failure.
    if (!r.opened) {
        out.kind = ExportFileOutcome::NotReadable;
        out.reason = r.reason.empty() ? RecordingFailureText(RecordingFailure::NotOpened) : r.reason;
        return out;
    }
    if (!r.writerOpened || r.writeError || r.riffSize <= 0) {
        out.kind = ExportFileOutcome::WriteFailed;
        out.errorNumber = r.writeErrno;
        out.reason = r.writeErrno != 0 ? std::strerror(r.writeErrno)
                                       : (r.writerOpened ? "the file could not be written" : "the file could not be created");
        return out;
    }
    // When a stopped conversion is also partial, "stopped" wins; the reader's own reason stays in
    // out.convert.
    if (!r.completed || r.partial) {
        out.stopped = !r.completed;
        out.reason = r.completed ? r.reason : "stopped";
        return FinishPartFile(part, true, finalPath, out);
    }
    return FinishPartFile(part, false, finalPath, out);
}

TripFileOutcome ExportTripToFile(VMediaParser& parser, const std::vector<TripSource>& members,
                                 const std::string& finalPath, std::atomic<int>& run, void* user,
                                 ConvertProgress progress)
{
    TripFileOutcome out;
    if (!ExportPathFits(finalPath)) {
        out.reason = "the path is too long (" + std::to_string(kDownloadPathSize - 1) + " characters at most)";
        return out;
    }
    // The file holds about what its members hold; an AVI file's sizes are 32-bit.
    int64_t bytes = 0;
    // One pass checks each member against the target and adds up the sizes. A member whose file
    // cannot be found or examined adds nothing to the sum.
    for (const TripSource& m : members) {
        if (IsCardRecordingFile(m.name, finalPath)) {
            out.reason = "the target is a recording of the trip on the card";
            return out;
        }
        struct stat st {};
        const std::string source = CardLib_RecordingPath(CardLib_GetCurrentHandle(), m.name.c_str());
        if (!source.empty() && ::stat(source.c_str(), &st) == 0)
            bytes += static_cast<int64_t>(st.st_size);
    }
    // The limit is 2147483647 - 1048576 = 2146435071 bytes. Members of 1500000000 and 700000000
    // bytes make 2200000000, refused as "2200 MB".
    if (bytes > kTripAviLimit) {
        out.reason = "its recordings hold " + std::to_string(bytes / 1000000) +
                     " MB, more than an AVI file can (2 GiB); a clip of part of it (--format mp4) can hold it";
        return out;
    }
    CPartFile part;
    errno = 0;
    if (!part.Create(finalPath, &out.reason)) {
        out.kind = ExportFileOutcome::WriteFailed;
        out.errorNumber = errno;
        return out;
    }
    out.convert = ConvertTrip(parser, members, part.PartPath().c_str(), run, user, progress);
    const TripConvertResult& r = out.convert;
    // Joined before the outcome is chosen because the unreadable and partial outcomes both report
    // it; a refusal or a write failure replaces it.
    for (const TripMemberResult& m : r.members)
        if (!m.reason.empty())
            out.reason += (out.reason.empty() ? "" : "; ") + m.name + ": " + m.reason;
    if (r.refused) {
        out.reason = "the destination was refused";
        return out;
    }
    if (!r.opened) {
        out.kind = ExportFileOutcome::NotReadable;
        if (out.reason.empty())
            out.reason = "the trip has no recording";
        return out;
    }
    if (!r.writerOpened || r.writeError || r.riffSize <= 0) {
        out.kind = ExportFileOutcome::WriteFailed;
        out.errorNumber = r.writeErrno;
        out.reason = r.writeErrno != 0 ? std::strerror(r.writeErrno)
                                       : (r.writerOpened ? "the file could not be written" : "the file could not be created");
        return out;
    }
    if (!r.completed || r.Partial()) {
        out.stopped = !r.completed;
        // The members' reasons are kept after the word, as in "stopped; NAME: reason".
        if (!r.completed)
            out.reason = "stopped" + (out.reason.empty() ? std::string() : "; " + out.reason);
        return FinishPartFile(part, true, finalPath, out);
    }
    return FinishPartFile(part, false, finalPath, out);
}
