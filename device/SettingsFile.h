#pragma once
// The camera's settings file on its card: SETTING/blackbox.cfg, a profile (INI) file that the
// camera reads at start. Its sections and keys are the settings dialog's (device/CSettingDlg.h);
// this file locates it and keeps it up to date with the camera's own settings text.
//
// Threads: no state; the window thread calls these.
#include <cstddef>
#include <string>

#include "platform/CardLib.h"

// Every value of the file is read into a buffer of this size (9 characters seen).
constexpr int kSettingsValueBuffer = 10;

// <root>/SETTING/blackbox.cfg, the SETTING folder matched without regard to case as a FAT card
// may show it either way; <root>/SETTING/blackbox.cfg when there is no such folder.
std::string SettingsFilePath(const std::string& root);

// A settings text as the file stores it: carriage returns removed, then every line feed written
// as carriage return and line feed; nothing added at the end.
std::string SettingsFileText(const char* text, size_t length);

enum class SettingsFileStatus {
    Ready,           // the file is there and can be read
    NoSettingsText,  // it had to be rebuilt and the card library gave no settings text
    CannotWrite,     // it had to be rebuilt and could not be written
    CannotRead,      // it cannot be opened for reading
};

// Makes sure an up-to-date settings file is at SettingsFilePath(root): a file whose
// blackbox/morv_update reads 1 is kept as it is; otherwise it is replaced by the camera's
// settings text, from the handle's card when root is that card, else from the card at root.
// The text is fetched before the file is touched and the file is replaced through a temporary
// file and a rename, so a failure leaves the old file as it was. *reason (may be null) gets a
// short English reason on failure.
SettingsFileStatus RefreshSettingsFile(HCARDLIB h, const std::string& root, std::string* reason);

// --- value forms of the file's keys (shared by the settings dialog and its tests) ------------

// Levels: trackbar position 1, 2, 3 <-> file value 1, 3, 5. Reading, 1 and 5 are recognised and
// every other value is the middle position.
int LevelPositionOfValue(int value);
int LevelValueOfPosition(int position);

// The storage shares a box offers: 10, 20, ... 70. Index of a file value, -1 when the value is
// not one of them (15 is no share: the box is left without a selection).
constexpr int kShareCount = 7;
int ShareIndexOfValue(int value);

// The cut-off voltages: 11800, 12000, 12200 millivolts (items "11.8v/23.6v" ...). Index of a
// file value, -1 when it is none of them.
int VoltageIndexOfValue(int value);

// The years the clock box lists: 2013 up to the year after currentYear (a camera must be
// settable to the present year whatever year it is).
constexpr int kFirstSettingYear = 2013;
int LastSettingYear(int currentYear);
