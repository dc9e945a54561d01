// The language rule, the string table and the window's texts.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdlib>

#include "platform/Lang.h"
#include "mainwnd/WindowTexts.h"
#include "resources/StringTable.h"

namespace {

// Only the primary language is compared, so "ko", "ko_KR.UTF-8" and "ko_KP" all count as Korean.
// Other languages, an empty or null locale and the lone letter "k" fall back to English.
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

// The process environment is shared with the other tests of the run, so the three variables are
// saved first and put back last. The checks between are EXPECT, not ASSERT: an early return would
// skip the restoring loop.
TEST(Language, MessagesLocaleFollowsPosixPrecedence)
{
    // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
    // tells a variable that was unset from one set to an empty string.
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

    // The last argument, 1, overwrites a value inherited from the shell; with 0 the result would
    // depend on the machine.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(PrimaryLangId(GetUserDefaultLangID()), LANG_KOREAN);  // empty LC_ALL is skipped
    // A filled LC_ALL wins over the Korean LC_MESSAGES still set from the step before, and German
    // falls back to English.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(PrimaryLangId(GetUserDefaultLangID()), LANG_ENGLISH);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // LANG decides only now that both stronger variables are gone. The whole id is compared here,
    // and the eucKR suffix does not change it.
    setenv("LANG", "ko_KR.eucKR", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0412);
    unsetenv("LANG");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);

    // A variable that was unset must be removed again, not set to an empty string.
    for (auto& s : saved) {
        if (s.set)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
}

// Both bounds belong to the range, and the ids just outside it give a null entry. LoadResString
// turns an absent text into an empty string instead: id 0 gives "".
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
    // The comparison is exact: a single per cent sign must come out, and the line breaks count
    // too, CR LF in 426 but a lone LF between spaces in 446.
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
    // The Korean id comes first in each call, the English one second. A language that is neither,
    // here Japanese, takes the second. The low ten bits hold the primary language: 0x0412 and
    // 0x0812 both give 0x12, so both are Korean.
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
    // The second check catches a Korean id that loads the English words, which the first check
    // alone would let pass.
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.english);
        EXPECT_EQ(LoadResString(p.english), p.text);
        EXPECT_NE(LoadResString(p.korean), LoadResString(p.english));
    }
    // Every Korean text has a partner that is not Korean (431 pairs with 442).
    auto hangul = [](const std::string& t) {
        // The range covers the composed Hangul syllables, and one of them anywhere in the text is
        // enough to match.
        return QString::fromStdString(t).contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]")));
    };
    // The scan covers the entire table, so a new Korean text must have a text without Hangul at
    // the next id, or an exception beside the one for 431.
    for (unsigned id = kStringTableFirstId; id <= kStringTableLastId; ++id) {
        if (!hangul(LoadResString(id)))
            continue;
        const unsigned partner = id == 431 ? 442 : id + 1;
        EXPECT_FALSE(hangul(LoadResString(partner))) << id << " and " << partner << ": " << LoadResString(partner);
    }
}

}  // namespace

namespace {

// The loop relies on the enum's values running from 0 without gaps, with Count last. English is
// passed as a primary language and Korean as a full id, so both forms must be understood.
TEST(WindowTexts, EveryTextHasItsWordsInBothLanguages)
{
    for (int i = 0; i < static_cast<int>(WindowText::Count); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(LoadWindowText(static_cast<WindowText>(i), LANG_ENGLISH).isEmpty());
        EXPECT_FALSE(LoadWindowText(static_cast<WindowText>(i), 0x0412).isEmpty());
    }
}

TEST(WindowTexts, ArgumentsKeepTheirNumberAndAreNeverReadAsPlaceholders)
{
    const struct {
        WindowText text;
        uint16_t lang;
        // An initializer_list does not own its strings. Braces written directly in the table keep
        // them alive as long as the table itself.
        std::initializer_list<QString> args;
        const char* filled;
    } cases[] = {
        // English leaves out the counts: the size still lands where %3 stands.
        {WindowText::ListTheOneTooSmall, LANG_ENGLISH, {"1", "1", "512"},
         "The one file of this kind is not a recording that can be played: it is too small to be one (under 512 KiB)."},
        {WindowText::ListTheOneTooSmall, LANG_KOREAN, {"1", "1", "512"},
         "이 종류의 파일 1개 중 재생할 수 있는 녹화가 없습니다 (1개는 녹화로 보기에 너무 작습니다: 512 KiB 미만)"},
        {WindowText::ListNonePlayableOneTooSmall, LANG_ENGLISH, {"3", "1", "512"},
         "None of the 3 files of this kind is a recording that can be played: 1 is too small to be one (under 512 KiB)."},
        // Korean has words of its own for the name check's English reason.
        {WindowText::NameRefused, LANG_ENGLISH, {"the name holds a comma"}, "the name holds a comma"},
        {WindowText::NameRefused, 0x0412, {"the name holds a comma"},
         "카드 리더가 열 수 없는 이름입니다 (쉼표, 공백, 제어 문자 또는 40바이트 이상)"},
        // A name with a per cent sign and a digit is shown as it is.
        {WindowText::Skipped, LANG_ENGLISH, {"REC_%2.avi", "the file is empty"}, "Skipped REC_%2.avi: the file is empty"},
        {WindowText::PlaybackStoppedAt, LANG_KOREAN, {"REC_%1.avi", "00:00:07", "읽기 오류"},
         "REC_%1.avi 재생이 00:00:07에서 멈춤: 읽기 오류"},
        {WindowText::PlayedWithGapOne, LANG_ENGLISH, {"REC.avi", "1"}, "REC.avi played with gaps: 1 frame damaged or too large"},
        // The languages put the arguments in their own order.
        {WindowText::ClockProposal, LANG_ENGLISH, {"09:00", "ahead", "UTC+09:00"},
         "By the GPS time, the camera's clock runs 09:00 ahead of this computer's time zone (UTC+09:00). Click to put it "
         "right."},
        {WindowText::ClockProposal, LANG_KOREAN, {"09:00", "빠릅니다", "UTC+09:00"},
         "GPS 시각으로 보면 카메라 시계가 이 컴퓨터의 시간대(UTC+09:00)보다 09:00 빠릅니다. 눌러서 보정하세요."},
        {WindowText::DownloadSummary, LANG_ENGLISH, {"3", "2", "/tmp/out"}, "2 of 3 recordings were saved in /tmp/out."},
        {WindowText::DownloadSummary, LANG_KOREAN, {"3", "2", "/tmp/out"}, "녹화 3개 중 2개를 /tmp/out 폴더에 저장했습니다."},
        // Fewer arguments than placeholders: the missing ones are left empty.
        {WindowText::NotOpened, LANG_ENGLISH, {"REC.avi"}, "Not opened REC.avi: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filled);
        // The arguments must go in together. Filling one after another would take the %2 inside
        // "REC_%2.avi" for a placeholder and put "the file is empty" into the name. The result is
        // compared as UTF-8 bytes, so the Korean literals must be compiled as UTF-8.
        EXPECT_EQ(LoadWindowText(c.text, c.lang, c.args).toStdString(), c.filled);
    }
}

}  // namespace
