#pragma once
// The card of a command-line mode and the recordings it names: one way for every mode to find
// the card, to check the names given and to prepare an output folder, with the same messages,
// each prefixed by the mode's name ("export: ...", "check: ...": its form's name) and written to
// standard error.
//
// Threads: plain functions; they use the card library on the calling thread.
#include <string>
#include <vector>

#include "cli/ViewerModes.h"
#include "platform/CardLib.h"

// Sets the card library to the command's --card DIR (or, without one, to the first card on a
// removable volume) and opens a handle on it. Returns the handle and sets *card, or prints why
// there is no card ("check: no card at DIR (no such folder)"), destroys the handle and returns
// nullptr.
HCARDLIB OpenCommandCard(ViewerMode mode, const ParsedCommand& cmd, char* card);

// Whether `name` is a recording the card lists, spelt as listed: the lookup the card reader
// opens it by (one lookup, not a listing of every kind folder).
bool IsListedRecording(HCARDLIB h, const std::string& name);

// True when every name can be handed to the card reader and is a recording the card lists;
// otherwise prints one line per name that is not and returns false.
bool CheckRecordingNames(ViewerMode mode, HCARDLIB h, const std::vector<std::string>& names);

// Creates `dir` when it is missing (one level). True when it is a folder this process may
// write into.
bool IsWritableFolder(const std::string& dir);

// The card, then the names: for a mode that reads named recordings. Returns the open handle,
// or prints why not, destroys the handle and returns nullptr.
HCARDLIB OpenCardWithRecordings(ViewerMode mode, const ParsedCommand& cmd, const std::vector<std::string>& names);

// The card, the names, then the output folder (made when missing): for a mode that writes files
// from named recordings. Returns the open handle, or prints why not, destroys the handle and
// returns nullptr.
HCARDLIB OpenCardToWrite(ViewerMode mode, const ParsedCommand& cmd, const std::vector<std::string>& names,
                         const std::string& target);
