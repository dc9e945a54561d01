#pragma once
// The camera clock offsets the user set, one per card, in the viewer's own profile
// (platform/Profile.h's application profile, section "CameraClock", beside the download folder
// in "Info"): the key is the card's identity (device/CardIdentity.h), the value "+HH:MM". Only
// the profile holds them: nothing is written on the card or into a recording.
//
// Profile keys are compared without regard to case and trimmed, and a path may hold any byte, so
// the key is the identity with every byte but a-z, 0-9, '/', '.', '-', '_' and ':' written as %XX:
// two cards whose paths differ only in case keep two offsets.
//
// A card without a stored offset has none (ReadCardClockOffset says so); "+00:00" stored means
// the user decided the clock is right, and no proposal is made again.
//
// Threads: no state; any thread (each call reads or replaces the profile file whole).
#include <string>

// The profile key of an identity.
std::string CardClockKey(const std::string& identity);

enum class StoredClockOffset {
    None,     // no offset kept for this card
    Set,      // *minutes holds it
    Invalid,  // a value is kept but is not an offset (*problem says which); treated as none
};

StoredClockOffset ReadCardClockOffset(const std::string& identity, int* minutes, std::string* problem = nullptr);
// Keeps minutes as the card's offset. False (and *problem, "PATH: why") when the profile could
// not be written; the file is then as it was.
bool WriteCardClockOffset(const std::string& identity, int minutes, std::string* problem = nullptr);
