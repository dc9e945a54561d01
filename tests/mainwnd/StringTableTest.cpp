// The language rule and the string table.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdlib>

#include "platform/Lang.h"
#include "resources/StringTable.h"

namespace {

TEST(Language, LocaleChoosesKoreanOrEnglish)
{
    const struct {
        const char* locale;
        uint16_t primary;
    } cases[] = {
        {"ko_KR.UTF-8", LANG_KOREAN}, {"ko", LANG_KOREAN},       {"ko_KP", LANG_KOREAN},
        {"en_US.UTF-8", LANG_ENGLISH}, {"ja_JP.UTF-8", LANG_ENGLISH}, {"C", LANG_ENGLISH},
        {"", LANG_ENGLISH},           {"k", LANG_ENGLISH},        {nullptr, LANG_ENGLISH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "(null)");
        EXPECT_EQ(PrimaryLangId(LangIdFromLocale(c.locale)), c.primary);
    }
}

TEST(Language, MessagesLocaleFollowsPosixPrecedence)
{
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
    for (auto& s : saved)
        if (const char* v = std::getenv(s.name)) {
            s.value = v;
            s.set = true;
        }

    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(PrimaryLangId(GetUserDefaultLangID()), LANG_KOREAN);  // empty LC_ALL is skipped
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(PrimaryLangId(GetUserDefaultLangID()), LANG_ENGLISH);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ko_KR.eucKR", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0412);
    unsetenv("LANG");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);

    for (auto& s : saved) {
        if (s.set)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
}

TEST(StringTable, EveryIdOfTheRangeIsPresent)
{
    for (unsigned id = kStringTableFirstId; id <= kStringTableLastId; ++id)
        EXPECT_NE(StringTableEntry(id), nullptr) << id;
    EXPECT_EQ(StringTableEntry(kStringTableFirstId - 1), nullptr);
    EXPECT_EQ(StringTableEntry(kStringTableLastId + 1), nullptr);
    EXPECT_EQ(LoadResString(0), "");
}

TEST(StringTable, TextsAndPercentEscapes)
{
    EXPECT_EQ(LoadResString(313), "Storage (%)");
    EXPECT_EQ(LoadResString(312), "저장 공간 (%)");
    EXPECT_EQ(LoadResString(323), "Notice) Total Size = 100%");
    EXPECT_EQ(LoadResString(426), "Please check storage percetege.\r\nTotal sum should equal 100%");
    EXPECT_EQ(LoadResString(402), "Morv PC Viewer");
    EXPECT_EQ(LoadResString(442), "Type");
    EXPECT_EQ(LoadResString(431), "종류");
    EXPECT_EQ(LoadResString(446), "Does not recognize SD Card. \n Please try again in a few minutes.");
}

TEST(StringTable, PairsFollowTheLanguage)
{
    const uint16_t korean = 0x0412, english = 0x0409, japanese = 0x0411;
    EXPECT_EQ(LoadResStringFor(korean, 413, 414), "종료 하시겠습니까?");
    EXPECT_EQ(LoadResStringFor(english, 413, 414), "Are you sure you want to quit?");
    EXPECT_EQ(LoadResStringFor(japanese, 413, 414), "Are you sure you want to quit?");
    // Sub-language does not matter.
    EXPECT_EQ(LoadResStringFor(0x0812, 443, 444), "후방");
}

TEST(StringTable, EveryKoreanTextHasItsEnglish)
{
    // The pairs N (Korean), N + 1 (English) of the window's own messages: the English half is
    // never Korean.
    const struct {
        unsigned korean, english;
        const char* text;
    } pairs[] = {
        {447, 448, "Please tick the recordings to save."},  // nothing ticked for the download
        {449, 450, "Choose the folder to save in"},         // the download's folder chooser
        {451, 452, "Cancel"},                               // the progress window's Cancel
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.english);
        EXPECT_EQ(LoadResString(p.english), p.text);
        EXPECT_NE(LoadResString(p.korean), LoadResString(p.english));
    }
    // Every Korean text has a partner that is not Korean (431 pairs with 442).
    auto hangul = [](const std::string& t) {
        return QString::fromStdString(t).contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")));
    };
    for (unsigned id = kStringTableFirstId; id <= kStringTableLastId; ++id) {
        if (!hangul(LoadResString(id)))
            continue;
        const unsigned partner = id == 431 ? 442 : id + 1;
        EXPECT_FALSE(hangul(LoadResString(partner))) << id << " and " << partner << ": " << LoadResString(partner);
    }
}

}  // namespace
