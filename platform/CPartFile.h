#pragma once
// The temporary file a recording is written to before it gets its final name. Every writer of
// recordings (the command-line export, the window's download) uses this one scheme, so that
// writers running at once in one folder, a killed writer and a half-written file never pass for
// a finished recording:
//
//  - Create(final): makes FINAL.<pid>.<16 hex digits>.part beside the final name with O_EXCL
//    (two writers never share a temporary file) and holds an exclusive flock on it until the
//    object is done with it. The caller then writes the file by PartPath() (the recording
//    writer opens it by name; the lock stays with this object's descriptor).
//  - Commit(): fsyncs the file, renames it to the final name and fsyncs the folder. The rename
//    never replaces a file that appeared under the final name after Create (another writer
//    finished it meanwhile): that is a clash, reported as such, and this file is removed. A file
//    that was already there at Create is replaced (writing a recording again replaces it).
//  - KeepAsPartial(): for a file that holds less than the whole recording: fsync and rename to
//    FINAL with ".avi" replaced by ".partial.avi" (REC_..._D.partial.avi), never under the final
//    name. An older partial file of that name is replaced.
//  - Discard() (also done by the destructor when neither of the above was): removes the file.
//  - SweepStale(folder): removes the temporary files of this scheme that nobody holds locked
//    (left by a writer that was killed), and nothing else: a file of another pattern, or one a
//    running writer holds, stays. Call it before writing into a folder.
//
// Example:
//   CPartFile part;
//   CPartFile::SweepStale(folder);
//   if (!part.Create(folder + "/" + name, &error)) ...;
//   write the recording to part.PartPath() ...
//   complete ? part.Commit(&error) : part.KeepAsPartial(&error);
//
// Threads: one object is used by one thread; objects on different threads (or processes) may
// work on the same folder and the same final name at once: that is what the scheme is for.
#include <string>
#include <sys/types.h>

class CPartFile {
public:
    enum class Outcome {
        Done,     // renamed (Commit: to FinalPath(); KeepAsPartial: to PartialPath())
        Clash,    // Commit: another writer finished FinalPath() after Create; nothing replaced,
                  // this file removed
        Failed,   // a system call failed (error says which and why); this file removed
    };

    CPartFile() = default;
    ~CPartFile();
    CPartFile(const CPartFile&) = delete;
    CPartFile& operator=(const CPartFile&) = delete;

    // Creates and locks the temporary file for finalPath. False (error set) when it cannot be
    // created; nothing is left behind then.
    bool Create(const std::string& finalPath, std::string* error);
    bool IsOpen() const { return m_fd >= 0; }

    const std::string& FinalPath() const { return m_final; }
    const std::string& PartPath() const { return m_part; }
    // FINAL with a trailing ".avi" (any case) replaced by ".partial.avi", a trailing ".mp4" (any
    // case) by ".partial.mp4", or ".partial.avi" appended when it has neither.
    static std::string PartialPathFor(const std::string& finalPath);
    std::string PartialPath() const { return PartialPathFor(m_final); }
    // The length of the temporary file's path Create would make for finalPath in this process
    // (for callers that hand it on through a buffer of fixed size).
    static size_t PartPathLength(const std::string& finalPath);

    Outcome Commit(std::string* error);
    Outcome KeepAsPartial(std::string* error);
    void Discard();

    // Returns how many stale temporary files it removed from folder.
    static int SweepStale(const std::string& folder);
    // Whether a file name has the form of this scheme's temporary files (NAME.<pid>.<hex>.part).
    static bool IsPartFileName(const std::string& fileName);

private:
    bool Sync(std::string* error);
    void Release();  // closes the descriptor (drops the lock); the file stays

    int m_fd = -1;
    std::string m_final, m_part;
    bool m_finalExisted = false;  // a file was at the final name at Create: its identity below
    dev_t m_finalDev = 0;
    ino_t m_finalIno = 0;
};
