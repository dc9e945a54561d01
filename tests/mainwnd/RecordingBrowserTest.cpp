// Reading recording names into list rows, and their order.
#include <gtest/gtest.h>

#include <algorithm>

#include "mainwnd/CRecordingBrowser.h"

namespace {

struct RowCase {
    const char* name;
    const char* type;
    const char* date;
    const char* rear;
};

TEST(RecordingRow, NamesBecomeRowTexts)
{
    const RowCase cases[] = {
        {"REC_20140301_120000_D.avi", "REC", "2014.03.01 12:00:00", "0"},
        {"EVENT_20140301_115959_S.avi", "EVT", "2014.03.01 11:59:59", ""},
        {"parking_20201231_235959_d.avi", "PAK", "2020.12.31 23:59:59", "0"},
        {"Manual_20000101_000000_D.avi", "MAN", "2000.01.01 00:00:00", "0"},
        {"OTHER_20140301_120000_D.avi", "OTHER", "2014.03.01 12:00:00", "0"},
        // No underscores: the whole name is the kind word, the other fields are empty.
        {"recording.avi", "recording.avi", ".. ::", ""},
        {"", "", ".. ::", ""},
        // Short fields give the trailing characters of each group's prefix.
        {"REC_2014_12_D", "REC", "2014.14.14 12:12:12", "0"},
        {"REC_20140301", "REC", "2014.03.01 ::", ""},
        {"_20140301_120000_", "", "2014.03.01 12:00:00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRow row = CRecordingBrowser::MakeRow(c.name);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.date, c.date);
        EXPECT_EQ(row.rear, c.rear);
    }
}

TEST(RecordingRow, FieldsAreSplitAtEveryUnderscore)
{
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 0), "a");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 1), "b");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 2), "");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 3), "d");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 4), "");
}

TEST(RecordingOrder, NewestFirstByDateText)
{
    EXPECT_TRUE(CRecordingBrowser::CompareRecordingNames("REC_20140301_120000_D.avi",
                                                         "EVENT_20140301_115959_S.avi"));
    EXPECT_FALSE(CRecordingBrowser::CompareRecordingNames("EVENT_20140301_115959_S.avi",
                                                          "REC_20140301_120000_D.avi"));
    // Equal keys: neither comes first.
    EXPECT_FALSE(CRecordingBrowser::CompareRecordingNames("REC_20140301_120000_D.avi",
                                                          "EVENT_20140301_120000_S.avi"));
    // A malformed name sorts by the text it produces (".. ::" is below any digit).
    EXPECT_TRUE(CRecordingBrowser::CompareRecordingNames("REC_19990101_000000", "noname"));

    std::vector<std::string> names = {"REC_20140301_115900_D.avi", "noname.avi",
                                      "EVENT_20150101_000000_S.avi", "REC_20140301_120000_D.avi"};
    std::sort(names.begin(), names.end(), CRecordingBrowser::CompareRecordingNames);
    EXPECT_EQ(names, (std::vector<std::string>{"EVENT_20150101_000000_S.avi", "REC_20140301_120000_D.avi",
                                               "REC_20140301_115900_D.avi", "noname.avi"}));
}

}  // namespace
