// The failure vocabulary (each reason's words in every wording and language, the card library's
// codes it stands for) and the card recording reader that names frame kinds and open failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "media/CCardRecordingReader.h"
#include "media/RecordingFailure.h"
#include "platform/CardLib.h"
#include "platform/Lang.h"
#include "tests/platform/CardFixture.h"

namespace {

constexpr uint16_t kKorean = 0x0412;

// Each row sends one open code through RecordingFailureOfOpen and then asks RecordingFailureText
// for the words of whatever reason came back, so the mapping and the word tables are checked as a
// pair. The last row passes a bare 99 and expects Unreadable, so an odd open code still ends in a
// failure with words.
TEST(RecordingFailure, EachOpenResultHasItsReasonInEveryWording)
{
    // The code is a plain int so that a row can hold a number such as 99. The four texts are what
    // is expected from the call without a wording, from Check, from Sentence, and from Reason in
    // Korean.
    struct Case {
        int open;
        RecordingFailure failure;
        const char* reason;
        const char* check;
        const char* sentence;
        const char* korean;
    };
    const Case cases[] = {
        {CARD_OPEN_OK, RecordingFailure::None, "", "", "", ""},
        {CARD_OPEN_NOT_FOUND, RecordingFailure::NotFound, "no such recording on the card", "no such recording on the card",
         "it is not on the card", "파일을 찾을 수 없습니다"},
        {CARD_OPEN_EMPTY, RecordingFailure::Empty, "the file is empty", "the file is empty", "it is empty (zero length)",
         "빈 파일입니다"},
        {CARD_OPEN_NOT_RECORDING, RecordingFailure::NotRecording, "not a recording (no RIFF AVI data)",
         "not a recording (no RIFF AVI data list)", "it is not a RIFF AVI file with a data list", "녹화 파일이 아닙니다"},
        {CARD_OPEN_UNREADABLE, RecordingFailure::Unreadable, "the file cannot be read", "the file cannot be read",
         "it cannot be opened or read", "파일을 읽을 수 없습니다"},
        {CARD_OPEN_NO_FRONT_FRAME, RecordingFailure::NoFrontFrame, "no front camera picture can be read",
         "no front picture can be read", "it holds no front picture that can be read", "읽을 수 있는 전방 영상이 없습니다"},
        {99, RecordingFailure::Unreadable, "the file cannot be read", "the file cannot be read",
         "it cannot be opened or read", "파일을 읽을 수 없습니다"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        const RecordingFailure f = RecordingFailureOfOpen(c.open);
        EXPECT_EQ(f, c.failure);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ(RecordingFailureText(f), c.reason);
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Check), c.check);
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Sentence), c.sentence);
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Reason, kKorean), c.korean);
        // The command line's wordings have no Korean text: they stay English.
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Sentence, kKorean), c.sentence);
    }
}

// No row of the open table yields NotOpened, so its words are asked for directly by the enum
// value.
TEST(RecordingFailure, ASourceThatRefusesTheOpenWithoutAReasonHasOneToo)
{
    EXPECT_STREQ(RecordingFailureText(RecordingFailure::NotOpened), "the card reader cannot open it");
    EXPECT_STREQ(RecordingFailureText(RecordingFailure::NotOpened, FailureWording::Sentence), "the card reader cannot open it");
    EXPECT_STREQ(RecordingFailureText(RecordingFailure::NotOpened, FailureWording::Reason, kKorean), "카드 리더가 열 수 없습니다");
    // Out of the enum's range: no words rather than another reason's.
    EXPECT_STREQ(RecordingFailureText(static_cast<RecordingFailure>(kRecordingFailureCount)), "");
}

// Reads map the other way round from opens: only the two failure codes give a reason, and an odd
// result such as 3 gives None, where an odd open code gives Unreadable.
TEST(RecordingFailure, AFailedReadEndsWithItsReasonAndAnyOtherResultWithNone)
{
    // Check has its own column because it can differ from the default words: ReadError is "a read
    // from the card failed" in one and "read error" in the other, while Changed reads the same in
    // both.
    struct Case {
        int read;
        RecordingFailure failure;
        const char* reason;
        const char* check;
        const char* korean;
    };
    const Case cases[] = {
        {CARD_READ_FAILED, RecordingFailure::ReadError, "a read from the card failed", "read error", "읽기 오류"},
        {CARD_READ_CHANGED, RecordingFailure::Changed, "the file changed while it was read",
         "the file changed while it was read", "읽는 중에 파일이 바뀌었습니다"},
        {CARD_READ_FRAME, RecordingFailure::None, "", "", ""},
        {CARD_READ_NOTHING, RecordingFailure::None, "", "", ""},
        {CARD_READ_END, RecordingFailure::None, "", "", ""},
        {3, RecordingFailure::None, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        const RecordingFailure f = RecordingFailureOfRead(c.read);
        EXPECT_EQ(f, c.failure);
        EXPECT_STREQ(RecordingFailureText(f), c.reason);
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Check), c.check);
        EXPECT_STREQ(RecordingFailureText(f, FailureWording::Reason, kKorean), c.korean);
    }
}

// Builds a small card in a temporary folder, with one whole, one empty and one garbage file in
// REC, and points the card library at it, so that the tests can open recordings by bare name. The
// folder setting is not tied to a handle or a reader, so TearDown has to take it back.
class CardRecordingReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_card = cardtest::TempDir("bbv-reader-" + std::to_string(getpid()));
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            cardtest::MakeFolder(m_card + "/" + sub);
        // If the recording cannot be written, the fatal failure ends SetUp and the test body does
        // not run; TearDown still does.
        ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/" + kWhole, cardtest::RecordingShape{}));
        cardtest::WriteText(m_card + "/REC/" + kEmpty, "");
        // Has length but no RIFF header, so it must be told apart from the empty file and reported
        // as NotRecording.
        cardtest::WriteText(m_card + "/REC/" + kGarbage, std::string(600000, 'A'));
        CardLib_SetCardFolder(m_card);
    }
    void TearDown() override
    {
        // The library is taken off the folder before the folder is deleted.
        CardLib_SetCardFolder(std::string());
        cardtest::RemoveTree(m_card);
    }
    // The three names have the same form and differ only in their time, so different open results
    // must come from the files' contents.
    static constexpr const char* kWhole = "REC_20260101_100000_D.avi";
    static constexpr const char* kEmpty = "REC_20260101_100100_D.avi";
    static constexpr const char* kGarbage = "REC_20260101_100200_D.avi";
    std::string m_card;
};

TEST_F(CardRecordingReaderTest, OpensByNameAndSaysWhyItCannot)
{
    const std::pair<const char*, RecordingFailure> cases[] = {
        {kWhole, RecordingFailure::None},
        {kEmpty, RecordingFailure::Empty},
        {kGarbage, RecordingFailure::NotRecording},
        {"REC_19990101_000000_D.avi", RecordingFailure::NotFound},
    };
    // One reader takes all four names in a row with no close between them, so an Open must give
    // its own result after a successful open as well as after a failed one.
    CCardRecordingReader reader;
    for (const auto& [name, failure] : cases)
        EXPECT_EQ(reader.Open(name), failure) << name;
}

// The whole recording is read twice, once through Read and once through View, and both passes must
// meet the same counts.
TEST_F(CardRecordingReaderTest, EveryFrameComesWithItsKindByNameCopiedOrViewed)
{
    // The same default shape that SetUp wrote, so the expected counts follow it if the defaults
    // change.
    const cardtest::RecordingShape shape;
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "view" : "read");
        CCardRecordingReader reader;
        ASSERT_EQ(reader.Open(kWhole), RecordingFailure::None);
        EXPECT_EQ(reader.HeaderFps(), shape.fps);
        EXPECT_EQ(reader.InfoCount("cntVideo0=", -1), shape.frames);
        // The second argument comes back when the key is missing; -7 differs from the -1 above, so
        // a fixed fallback would show.
        EXPECT_EQ(reader.InfoCount("noSuchKey=", -7), -7);
        std::vector<uint8_t> buffer(1 << 20);
        int keys[2] = {0, 0}, pictures[2] = {0, 0}, sound = 0, text = 0;
        // Declared outside the loop because the result that ended it is checked afterwards.
        CardFrame f;
        for (;;) {
            f = view ? reader.View(buffer.data(), int(buffer.size())) : reader.Read(buffer.data(), int(buffer.size()));
            if (f.IsEnd())
                break;
            if (!f.IsFrame())
                continue;
            ASSERT_FALSE(f.IsPassedOver());
            if (f.IsPicture()) {
                // The channel indexes two-element arrays next, so a 2 must stop the test here.
                ASSERT_LT(f.channel, 2);
                ++pictures[f.channel];
                keys[f.channel] += f.kind == CardFrameKind::Key;
                // Checks both directions: frames 0, 24 and 48 must be Key, and frames such as 23
                // or 25 must not.
                EXPECT_EQ(cardtest::FrameNumber(f.data, f.size) % 24 == 0, f.kind == CardFrameKind::Key);
            }
            sound += f.kind == CardFrameKind::Sound;
            text += f.kind == CardFrameKind::Text;
        }
        EXPECT_EQ(f.result, CARD_READ_END);
        EXPECT_EQ(pictures[0], shape.frames);
        EXPECT_EQ(pictures[1], shape.frames);
        // The division is exact only for a multiple of 24: 72 frames have 3 key frames, but 73
        // would have 4 while 73 / 24 is still 3.
        EXPECT_EQ(keys[0], shape.frames / 24);
        EXPECT_EQ(keys[1], shape.frames / 24);
        EXPECT_EQ(sound, shape.frames / 3);
        EXPECT_EQ(text, shape.frames / shape.gsensorEvery + 3);  // the G-sensor lines and three GPS fixes
    }
}

}  // namespace
