/*
 * Keeps one clock offset per card in the application profile and reads it back. The card's
 * identity is escaped into a profile key, and the offset is stored as the text that
 * FormatClockOffset writes and ParseClockOffset reads. Reading and writing must build the key
 * alike: a change to the escaping would leave offsets already stored under keys that are no longer
 * looked up.
 */
#include "device/ClockOffsetStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/ClockOffset.h"
#include "platform/Profile.h"

namespace {

constexpr const char* kSection = "CameraClock";

}  // namespace

std::string CardClockKey(const std::string& identity)
{
    std::string key;
    key.reserve(identity.size());
    for (const unsigned char c : identity) {
        // '%' is not in the plain set and becomes %25, so two different identities cannot share a
        // key. "uuid:1A" becomes "uuid:1%41".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' ||
                           c == '_' || c == ':';
        if (plain) {
            key += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            key += hex;
        }
    }
    return key;
}

StoredClockOffset ReadCardClockOffset(const std::string& identity, int* minutes, std::string* problem)
{
    // A value cannot be empty when set: "" is the missing key.
    const std::string value = GetApplicationProfileString(kSection, CardClockKey(identity), "");
    if (value.empty())
        return StoredClockOffset::None;
    // On failure minutes keeps the caller's value, as it does for a missing key.
    if (!ParseClockOffset(value, minutes)) {
        if (problem)
            *problem = ApplicationProfilePath() + ": the camera clock offset \"" + value + "\" kept for " + identity +
                       " is not of the form +HH:MM";
        return StoredClockOffset::Invalid;
    }
    return StoredClockOffset::Set;
}

bool WriteCardClockOffset(const std::string& identity, int minutes, std::string* problem)
{
    // The same limit as in ParseClockOffset, so that what is stored can be read back.
    if (identity.empty() || minutes < -kMaxClockOffsetMinutes || minutes > kMaxClockOffsetMinutes) {
        if (problem)
            *problem = "no camera clock offset " + FormatClockOffset(minutes) + " can be kept for this card";
        return false;
    }
    if (WriteApplicationProfileString(kSection, CardClockKey(identity), FormatClockOffset(minutes)))
        return true;
    if (problem)
        *problem = ApplicationProfilePath() + ": " + std::strerror(errno);
    return false;
}
