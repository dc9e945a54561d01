#pragma once
// The user's language, from the process locale. Only two languages matter to the viewer:
// Korean and everything else (shown in English).
#include <cstdint>

constexpr uint16_t LANG_ENGLISH = 0x09;
constexpr uint16_t LANG_KOREAN = 0x12;

// Language id in the Windows form (primary language in the low 10 bits, sub-language above):
// 0x0412 when the locale that governs messages (LC_ALL, else LC_MESSAGES, else LANG, the first
// that is set and not empty) starts with "ko", else 0x0409. Reads the environment on each call.
uint16_t GetUserDefaultLangID();

inline uint16_t PrimaryLangId(uint16_t langId) { return langId & 0x3FF; }

// The same rule on one locale text ("ko_KR.UTF-8" -> 0x0412; null, "", "C", "ja_JP" -> 0x0409).
uint16_t LangIdFromLocale(const char* locale);
