/*
 * Chooses between two language ids from the first two letters of the governing locale text, in
 * either case.
 */
#include "platform/Lang.h"

#include <cstdlib>
#include <initializer_list>

uint16_t LangIdFromLocale(const char* locale)
{
    // Short-circuiting keeps an empty text from being read past its terminator. Korean gives 0x12
    // | 0x400 = 0x0412.
    if (locale && (locale[0] == 'k' || locale[0] == 'K') && (locale[1] == 'o' || locale[1] == 'O'))
        return static_cast<uint16_t>(LANG_KOREAN | (0x01 << 10));
    return static_cast<uint16_t>(LANG_ENGLISH | (0x01 << 10));
}

uint16_t GetUserDefaultLangID()
{
    // POSIX precedence for the messages category.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return LangIdFromLocale(value);
    }
    return LangIdFromLocale(nullptr);
}
