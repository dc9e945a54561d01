#pragma once
// The machine's removable drives: mounted file systems whose block device is removable (USB mass
// storage, SD/MMC card readers, any disk with `removable` or `hotplug` set in sysfs), found in the
// mount table and the sysfs block tree. A drive is named by its mount point; the drive dialog
// shows it as "<mount point> SD CARD".
//
// Both trees can be pointed elsewhere (SetDriveTrees), so that tests give a fake machine: a mount
// table file in the /proc/self/mounts form and a folder laid out like /sys/class/block (one entry
// per disk and partition, a partition being a child folder of its disk, reached through a link as
// in sysfs).
//
// Threads: any thread; the tree roots are guarded by one lock.
#include <string>
#include <vector>

// Empty texts put back the machine's own trees (/proc/self/mounts, /sys/class/block).
void SetDriveTrees(const std::string& mountTable, const std::string& sysClassBlock);

// Mount points of removable drives, in mount table order, each once.
std::vector<std::string> RemovableMountPoints();

// The text of a drive entry: "<mount point> SD CARD".
std::string DriveEntryText(const std::string& mountPoint);

// The drive dialog's entries, sorted: one per removable drive, and shownCard (the card folder the
// viewer shows) as an entry of its own when it is not one of those drives ("" for none).
std::vector<std::string> DriveEntries(const std::string& shownCard);

// The drive root named by a dialog text: an entry gives its mount point (the text without the
// trailing " SD CARD"); a typed text is taken whole when it names a folder, else without a
// trailing " SD CARD" when it has one, else whole (a mount point may itself be called "SD CARD").
std::string DriveRootOfText(const std::string& text, const std::vector<std::string>& entries);
