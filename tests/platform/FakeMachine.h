#pragma once
// A fake machine for the drive scan: a mount table file and a sysfs block tree in a temporary
// folder, installed with SetDriveTrees for the fixture's life. Disks are folders of the tree;
// a partition is a child folder of its disk with a `partition` file, reached through a link in
// the tree's top level, as in sysfs.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Drives.h"
#include "tests/platform/CardFixture.h"

namespace cardtest {

class FakeMachine {
public:
    explicit FakeMachine(const std::string& name) : m_root(TempDir("machine_" + name))
    {
        MakeFolder(m_root + "/block");
        MakeFolder(m_root + "/media");
        WriteMounts();
        SetDriveTrees(m_root + "/mounts", m_root + "/block");
    }
    ~FakeMachine()
    {
        SetDriveTrees("", "");
        RemoveTree(m_root);
    }
    const std::string& Root() const { return m_root; }

    // A disk (e.g. "sdb") with its removable flag; attributes are extra files of the disk
    // folder ("device/type" -> "SD").
    void AddDisk(const std::string& disk, bool removable)
    {
        MakeFolder(m_root + "/block/" + disk);
        WriteText(m_root + "/block/" + disk + "/removable", removable ? "1\n" : "0\n");
    }
    void SetDiskAttribute(const std::string& disk, const std::string& file, const std::string& value)
    {
        const std::string path = m_root + "/block/" + disk + "/" + file;
        MakeFolder(path.substr(0, path.rfind('/')));
        WriteText(path, value + "\n");
    }
    // A partition of disk, mounted at mountPoint (a folder made under Root()/media when the
    // text is relative). Returns the mount point's path. The mount table writes spaces as \040.
    std::string Mount(const std::string& disk, const std::string& partition, const std::string& mountPoint)
    {
        const std::string path = mountPoint[0] == '/' ? mountPoint : m_root + "/media/" + mountPoint;
        if (!partition.empty()) {
            MakeFolder(m_root + "/block/" + disk + "/" + partition);
            WriteText(m_root + "/block/" + disk + "/" + partition + "/partition", "1\n");
            if (::symlink((disk + "/" + partition).c_str(), (m_root + "/block/" + partition).c_str()) != 0) {
            }
        }
        ::mkdir(path.c_str(), 0755);
        m_mounts.push_back("/dev/" + (partition.empty() ? disk : partition) + " " + Escape(path) +
                           " vfat rw,nosuid 0 0");
        WriteMounts();
        return path;
    }
    void UnmountAll()
    {
        m_mounts.clear();
        WriteMounts();
    }

private:
    static std::string Escape(const std::string& s)
    {
        std::string out;
        for (char c : s)
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        return out;
    }
    void WriteMounts()
    {
        std::string text = "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n";
        for (const std::string& m : m_mounts)
            text += m + "\n";
        WriteText(m_root + "/mounts", text);
    }
    std::string m_root;
    std::vector<std::string> m_mounts;
};

}  // namespace cardtest
