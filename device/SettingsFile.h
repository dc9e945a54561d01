#pragma once
// The camera's settings file on its card: SETTING/blackbox.cfg, a profile (INI) file that the
// camera reads at start. Its sections and keys are the settings dialog's (device/CSettingDlg.h);
// this file locates it and keeps it up to date with the camera's own settings text.
//
// Threads: no state; any thread (the window runs the file's reads and writes off its own).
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
    Ready,           // the file is there and was read
    NoSettingsText,  // it had to be rebuilt and the card library gave no settings text
    CannotWrite,     // it had to be rebuilt and could not be written
    CannotRead,      // it cannot be read (an I/O error, larger than a profile file may be, or not
                     // a regular file: a FIFO or device there is never read nor written over)
};

// Makes sure an up-to-date settings file is at SettingsFilePath(root) and reads it: a file whose
// blackbox/morv_update reads 1 is kept as it is; otherwise it is replaced by the camera's
// settings text, from the handle's card when root is that card, else from the card at root.
// The text is fetched before the file is touched and the file is replaced by WriteSettingsFile,
// so a failure leaves the old file as it was. *reason (may be null) gets a short English reason
// naming the file on failure; *text (may be null) the file's text once Ready.
//
// Threads: any, but with h null when not on the thread that uses h (the card at root is then
// read without the handle, whose lock a stalled read would otherwise hold).
SettingsFileStatus RefreshSettingsFile(HCARDLIB h, const std::string& root, std::string* reason,
                                       std::string* text = nullptr);

// Replaces the settings file at path by text in one step: written whole to a temporary file of
// the project's scheme beside it (platform/CPartFile.h: stale ones of a killed writer swept first),
// flushed to the card and renamed over the old file, then the folder flushed. A failure (the
// profile write-failure hook's too) leaves the old file as it was and no temporary file; a FIFO,
// device or folder at path is never written over. False with "PATH: why" in *reason.
bool WriteSettingsFile(const std::string& path, const std::string& text, std::string* reason);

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
