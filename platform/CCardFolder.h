#pragma once
// Where the camera's card is and what it holds. A card is a folder with at least one of the
// camera's folders REC/ EVENT/ PARKING/ MANUAL/ SETTING/ (names matched without regard to case,
// as a FAT card may show them either way): the folder given on the command line, or else the
// mount point of a removable volume.
//
// Threads: no state beyond the root; any thread may use its own instance. The scan counter is
// atomic and shared by all instances.
#include <cstdint>
#include <string>
#include <vector>

class CCardFolder {
public:
    struct Entry {
        std::string name;  // file name, as stored
        uint64_t size = 0;
    };

    // Folder names of the library's kind codes (0 event, 1 regular, 2 parking, 3 manual);
    // nullptr for any other code.
    static const char* KindFolderName(int kind);

    // The card's root: `configured` when it holds a camera folder, else (when `configured` is
    // empty) the first removable volume that does; "" when there is none.
    static std::string Locate(const std::string& configured);
    // Whether dir holds one of the camera's folders.
    static bool HoldsCameraFolders(const std::string& dir);
    // Mount points of removable drives (platform/Drives.h).
    static std::vector<std::string> RemovableMountPoints();

    explicit CCardFolder(std::string root = std::string()) : m_root(std::move(root)) {}
    const std::string& Root() const { return m_root; }
    bool Empty() const { return m_root.empty(); }

    // The recordings of one kind: regular files named *.avi, sorted by name; one directory scan
    // and one stat per file. Names of maxNameLength or more bytes are left out (the caller's
    // name texts cannot hold them); when tooLong is given, they are put there, sorted.
    std::vector<Entry> List(int kind, size_t maxNameLength, std::vector<Entry>* tooLong = nullptr) const;
    // The kind folder's path (matched without regard to case), "" when the card has none.
    std::string KindFolder(int kind) const;
    // One stat of dir/name: true when it is an entry List would give (a regular file named
    // *.avi of fewer than maxNameLength bytes), with its size in *out.
    static bool StatEntry(const std::string& dir, const std::string& name, size_t maxNameLength, Entry* out);
    // Full path of a recording given by its bare file name, searched in every kind folder;
    // "" when it is not on the card or the name is not a plain file name.
    std::string FindRecording(const std::string& name) const;
    // Full path of an entry of a camera folder (case-insensitive), "" when missing.
    std::string FindInFolder(const char* folder, const std::string& name) const;

    // Directories read (opened and walked) by any instance since the process started: what a
    // caller counts to see how many scans an operation costs.
    static uint64_t DirectoryScans();

    // A process-wide check run before every look at the card's folders (each stat of a folder
    // or an entry, each directory read), with the path about to be looked at: returning false
    // makes that look fail as for an entry that is not there. It may block, as a stalled card
    // does. For card-fault tests; none by default. Called on the thread that looks.
    using FolderHook = bool (*)(const char* path);
    static void SetFolderHook(FolderHook hook);

private:
    // Path of a direct child of dir matched without regard to case; "" when missing.
    static std::string ChildPath(const std::string& dir, const std::string& name);

    std::string m_root;
};
