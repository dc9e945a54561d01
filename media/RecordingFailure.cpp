/*
 * Gives each recording failure its words, by wording and language, and turns the card library's
 * result codes into failures. The two tables are indexed directly by the enumerator's value, which
 * is why static_asserts hold them to its order and length. A text is looked up in the Korean table
 * first when that language is asked for, then in the English one, and last as the English reason,
 * so the result is never null.
 */
#include "media/RecordingFailure.h"

#include "platform/CardLib.h"
#include "platform/Lang.h"

namespace {

// One table row. The reason is required; a null in another column sends RecordingFailureText on to
// the next source, which for a Korean row is the same column in English, not the Korean reason.
struct FailureTexts {
    RecordingFailure failure;
    const char* reason;
    const char* check;     // null: as reason
    const char* sentence;  // null: as reason
};

// One row per enumerator, in its order.
constexpr FailureTexts kEnglish[] = {
    {RecordingFailure::None, "", nullptr, nullptr},
    {RecordingFailure::NotFound, "no such recording on the card", nullptr, "it is not on the card"},
    {RecordingFailure::Empty, "the file is empty", nullptr, "it is empty (zero length)"},
    {RecordingFailure::NotRecording, "not a recording (no RIFF AVI data)", "not a recording (no RIFF AVI data list)",
     "it is not a RIFF AVI file with a data list"},
    {RecordingFailure::Unreadable, "the file cannot be read", nullptr, "it cannot be opened or read"},
    {RecordingFailure::NoFrontFrame, "no front camera picture can be read", "no front picture can be read",
     "it holds no front picture that can be read"},
    {RecordingFailure::ReadError, "a read from the card failed", "read error", "read error"},
    {RecordingFailure::Changed, "the file changed while it was read", nullptr, nullptr},
    {RecordingFailure::NotOpened, "the card reader cannot open it", nullptr, nullptr},
};

// The window's words; the command line's wordings are English only.
constexpr FailureTexts kKorean[] = {
    {RecordingFailure::None, "", nullptr, nullptr},
    {RecordingFailure::NotFound, "파일을 찾을 수 없습니다", nullptr, nullptr},
    {RecordingFailure::Empty, "빈 파일입니다", nullptr, nullptr},
    {RecordingFailure::NotRecording, "녹화 파일이 아닙니다", nullptr, nullptr},
    {RecordingFailure::Unreadable, "파일을 읽을 수 없습니다", nullptr, nullptr},
    {RecordingFailure::NoFrontFrame, "읽을 수 있는 전방 영상이 없습니다", nullptr, nullptr},
    {RecordingFailure::ReadError, "읽기 오류", nullptr, nullptr},
    {RecordingFailure::Changed, "읽는 중에 파일이 바뀌었습니다", nullptr, nullptr},
    {RecordingFailure::NotOpened, "카드 리더가 열 수 없습니다", nullptr, nullptr},
};

// Evaluated at compile time: swapping two rows, or a table whose length differs from
// kRecordingFailureCount, stops the build instead of pairing a failure with another's text.
template <size_t N>
constexpr bool RowsInEnumOrder(const FailureTexts (&rows)[N])
{
    if (N != static_cast<size_t>(kRecordingFailureCount))
        return false;
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].failure) != i || rows[i].reason == nullptr)
            return false;
    return true;
}
static_assert(RowsInEnumOrder(kEnglish), "the English failure table needs one row per RecordingFailure, in order");
static_assert(RowsInEnumOrder(kKorean), "the Korean failure table needs one row per RecordingFailure, in order");

const char* Cell(const FailureTexts& row, FailureWording wording)
{
    switch (wording) {
    case FailureWording::Reason: return row.reason;
    case FailureWording::Check: return row.check;
    case FailureWording::Sentence: return row.sentence;
    }
    // Reached only by a value outside the enumerators; the caller takes the null as an empty cell.
    return nullptr;
}

}  // namespace

const char* RecordingFailureText(RecordingFailure failure, FailureWording wording, uint16_t langId)
{
    const int i = static_cast<int>(failure);
    // Keeps a value from outside the enum away from the table index.
    if (i < 0 || i >= kRecordingFailureCount)
        return "";
    // NotFound in Korean as Sentence has a null cell here and comes out as "it is not on the
    // card"; as Check both cells are null and it ends at the English reason.
    if (PrimaryLangId(langId) == LANG_KOREAN)
        if (const char* text = Cell(kKorean[i], wording))
            return text;
    const char* text = Cell(kEnglish[i], wording);
    return text ? text : kEnglish[i].reason;
}

RecordingFailure RecordingFailureOfOpen(int cardOpenResult)
{
    switch (cardOpenResult) {
    case CARD_OPEN_OK: return RecordingFailure::None;
    case CARD_OPEN_NOT_FOUND: return RecordingFailure::NotFound;
    case CARD_OPEN_EMPTY: return RecordingFailure::Empty;
    case CARD_OPEN_NOT_RECORDING: return RecordingFailure::NotRecording;
    case CARD_OPEN_NO_FRONT_FRAME: return RecordingFailure::NoFrontFrame;
    // An open result not listed above still counts as a failure.
    default: return RecordingFailure::Unreadable;
    }
}

RecordingFailure RecordingFailureOfRead(int cardReadResult)
{
    switch (cardReadResult) {
    case CARD_READ_FAILED: return RecordingFailure::ReadError;
    case CARD_READ_CHANGED: return RecordingFailure::Changed;
    // Unlike an open, a read fails only with the two results above.
    default: return RecordingFailure::None;
    }
}
