#pragma once
// Which recording names can be handed to the card reader, and how names are printed.
//
// The card reader splits what it is given at a comma or space (the rest is read as a list
// index), and the card library keeps names in 40-byte slots (39 bytes and the NUL), so a name
// with a comma, a space or 40 bytes or more would open another recording or none. Every entry
// point that hands a name to the reader (the window's double-click and download, --play,
// --export) asks RecordingNameIsPassable first and shows its reason when it refuses.
//
// Names come from the card's file system and may hold any byte but '/' and NUL: anything printed
// for a person or a script goes through EscapeNameForOutput, so that a newline or tab in a name
// cannot forge a row of a listing.
//
// Threads: plain functions without state.
#include <string>
#include <vector>

// Longest name the card library can hand out, in bytes.
constexpr size_t kLongestRecordingName = 39;

// True when the reader opens exactly this recording by this name. Otherwise false, and *reason
// (when given) says why, e.g. "its name holds a comma or space ...".
bool RecordingNameIsPassable(const std::string& name, std::string* reason);

// The name with every control byte (below 0x20, and 0x7F) written as \n, \t, \r or \xNN and every
// backslash doubled, so that the printed text stands for one name only. Other bytes, UTF-8 among
// them, stay as they are.
std::string EscapeNameForOutput(const std::string& name);
