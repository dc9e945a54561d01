// Which names the card reader can be given, and the printed form of any name.
#include <gtest/gtest.h>

#include <string>

#include "media/RecordingName.h"

namespace {

// The limit is 39 bytes, not characters, and the rows of 39 and 40 letters stand on either side of
// it. The Korean name has 31 bytes in UTF-8 and passes.
TEST(RecordingName, PassableNamesAndTheReasonsForTheOthers)
{
    const struct {
        std::string name;
        bool passable;
        const char* reason;  // part of the reason given
    } cases[] = {
        {"REC_20140301_120000_D.avi", true, ""},
        {"이벤트_20140301_120000_D.avi", true, ""},
        {std::string(39, 'a'), true, ""},
        {std::string(40, 'a'), false, "40 bytes long"},
        {std::string(200, 'a'), false, "at most 39 bytes"},
        {"", false, "empty"},
        {"REC 1.avi", false, "comma or space"},
        {"REC,1.avi", false, "comma or space"},
        {"REC_1\n.avi", false, "control character"},
        {"REC_1\t.avi", false, "control character"},
        {std::string("REC_1\x7F.avi"), false, "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker shows that a passable name leaves the caller's string alone, while a refused
        // one must replace it.
        std::string reason = "untouched";
        EXPECT_EQ(RecordingNameIsPassable(c.name, &reason), c.passable);
        if (c.passable)
            EXPECT_EQ(reason, "untouched");
        else
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // A refused name is used because only then is there a reason to write, and the null pointer
    // must be tolerated.
    EXPECT_FALSE(RecordingNameIsPassable("a b", nullptr));
}

TEST(RecordingName, PrintedFormHasNoControlBytesAndStandsForOneName)
{
    // In the control byte row the literal is split before b, since b is a hexadecimal digit and
    // would otherwise join the \x7F escape.
    const struct {
        std::string name, printed;
    } cases[] = {
        {"REC_20140301_120000_D.avi", "REC_20140301_120000_D.avi"},
        {"a\nb", "a\\nb"},
        {"a\tb\rc", "a\\tb\\rc"},
        {std::string("a\x01\x1F\x7F" "b", 5), "a\\x01\\x1F\\x7Fb"},
        {"a\\nb", "a\\\\nb"},  // a real backslash cannot be taken for an escaped newline
        {"이벤트.avi", "이벤트.avi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeNameForOutput(c.name), c.printed);
}

}  // namespace
