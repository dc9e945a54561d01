#pragma once
// The program's string table: user-visible texts in Korean/English pairs (Korean at id N, English
// at N + 1, with the few exceptions the table itself shows: 402 is single, 431 pairs with 442).
// Plain data, no Qt: the device dialogs and the command line read it too.
#include <cstdint>
#include <string>

constexpr unsigned kStringTableFirstId = 312;
constexpr unsigned kStringTableLastId = 452;

// The raw entry (UTF-8, "%%" still doubled), or null when the table has no such id.
const char* StringTableEntry(unsigned id);

// The entry formatted like printf with no arguments: "%%" becomes "%", nothing else changes.
// Empty for an id the table does not hold.
std::string LoadResString(unsigned id);

// The caller's usual choice: koreanId when the primary language id is Korean (0x12), else
// englishId.
std::string LoadResStringFor(uint16_t langId, unsigned koreanId, unsigned englishId);
