// Trips from a card listing: the joining rule, marks, and what the card reader's headers give
// for lengths, channels and damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/TripScan.h"
#include "media/Trips.h"
#include "platform/CardLib.h"
#include "demo/DemoCard.h"
#include "tests/support/RecordingDamage.h"

namespace {

// A listing entry: its name, and its length in ms (-1: not known, as for a file that cannot be
// opened).
struct Entry {
    const char* name;
    int64_t lengthMs;
    int channels = 2;
    const char* failure = "";
};

// One table row. The trips are compared as a whole vector, so a missing, extra or reordered trip
// fails the row, and `what` is the text that names it.
struct Case {
    const char* what;
    std::vector<Entry> listing;
    // Each trip as "member member ... | mark@s mark@s", oldest first.
    std::vector<std::string> trips;
};

// Flattens a trip into the form the table uses. Mark times are cut to whole seconds by integer
// division, so a mark 90000 ms into the trip ends in "@90".
std::string Describe(const Trip& t)
{
    std::string s;
    for (const TripRecording& m : t.members)
        s += (s.empty() ? "" : " ") + m.name;
    // The bar is written even when there are no marks, which is why table rows without marks end
    // in " |".
    s += " |";
    for (const TripMark& m : t.marks)
        s += " " + m.name + "@" + std::to_string(m.atMs / 1000);
    return s;
}

// The pause is the next start, taken from its name, minus the previous start plus length: 57100 ms
// from 10:00:00 ends 2.9 s before 10:01:00. Up to and including 3 s joins. In the overlap row the
// first recording ends at 10:01:30 and the second at 10:01:10, so the third, starting at 10:01:32,
// joins by the later end. A mark at 10:02:00, right on the trip's end, still belongs; one at
// 10:02:04 does not.
const Case kCases[] = {
    {"a one-recording trip", {{"REC_20260101_100000_D.avi", 60000}}, {"REC_20260101_100000_D.avi |"}},
    {"a pause of 2.9 s joins",
     {{"REC_20260101_100000_D.avi", 57100}, {"REC_20260101_100100_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi |"}},
    {"a pause of exactly 3 s joins",
     {{"REC_20260101_100000_D.avi", 57000}, {"REC_20260101_100100_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi |"}},
    {"a pause of 3.1 s splits",
     {{"REC_20260101_100000_D.avi", 56900}, {"REC_20260101_100100_D.avi", 60000}},
     {"REC_20260101_100000_D.avi |", "REC_20260101_100100_D.avi |"}},
    {"names out of order are put in time order",
     {{"REC_20260101_100200_D.avi", 60000},
      {"REC_20260101_100000_D.avi", 60000},
      {"REC_20260101_100100_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi REC_20260101_100200_D.avi |"}},
    {"recordings that overlap join, and the later end counts",
     {{"REC_20260101_100000_D.avi", 90000}, {"REC_20260101_100100_D.avi", 10000},
      {"REC_20260101_100132_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi REC_20260101_100132_D.avi |"}},
    {"one- and two-channel members make one trip",
     {{"REC_20260101_100000_D.avi", 60000, 2}, {"REC_20260101_100100_N.avi", 60000, 1}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_N.avi |"}},
    {"a damaged member of unknown length keeps the drive whole",
     {{"REC_20260101_100000_D.avi", 60000},
      {"REC_20260101_100100_D.avi", -1, 0, "the file is empty"},
      {"REC_20260101_100200_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi REC_20260101_100200_D.avi |"}},
    {"a damaged member of unknown length bridges one cut, not more",
     {{"REC_20260101_100000_D.avi", 60000},
      {"REC_20260101_100100_D.avi", -1, 0, "the file is empty"},
      {"REC_20260101_100210_D.avi", 60000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi |", "REC_20260101_100210_D.avi |"}},
    {"marks inside a trip belong to it, marks outside to none",
     {{"REC_20260101_100000_D.avi", 60000},
      {"REC_20260101_100100_D.avi", 60000},
      {"EVENT_20260101_100130_D.avi", 20000},
      {"MANUAL_20260101_100000_D.avi", 20000},
      {"MANUAL_20260101_100200_D.avi", 20000},
      {"EVENT_20260101_100204_D.avi", 20000},
      {"EVENT_20260101_095959_D.avi", 20000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi | MANUAL_20260101_100000_D.avi@0 "
      "EVENT_20260101_100130_D.avi@90 MANUAL_20260101_100200_D.avi@120"}},
    {"parking recordings never join, even between two drives",
     {{"REC_20260101_100000_D.avi", 60000},
      {"PARKING_20260101_100100_D.avi", 60000},
      {"REC_20260101_100200_D.avi", 60000}},
     {"REC_20260101_100000_D.avi |", "REC_20260101_100200_D.avi |"}},
    {"names without a start time are left out",
     {{"REC_20260101_100000_D.avi", 60000}, {"REC_2026010_100100_D.avi", 60000}, {"REC.avi", 60000},
      {"REC_20260231_100100_D.avi", 60000}},
     {"REC_20260101_100000_D.avi |"}},
    {"two drives of a day, each with its mark",
     {{"REC_20260101_100000_D.avi", 60000},
      {"REC_20260101_100100_D.avi", 60000},
      {"EVENT_20260101_100010_D.avi", 20000},
      {"REC_20260101_180000_D.avi", 60000},
      {"EVENT_20260101_180030_D.avi", 20000}},
     {"REC_20260101_100000_D.avi REC_20260101_100100_D.avi | EVENT_20260101_100010_D.avi@10",
      "REC_20260101_180000_D.avi | EVENT_20260101_180030_D.avi@30"}},
    {"across midnight", {{"REC_20261231_235930_D.avi", 30000}, {"REC_20270101_000000_D.avi", 60000}},
     {"REC_20261231_235930_D.avi REC_20270101_000000_D.avi |"}},
    {"nothing to drive", {{"EVENT_20260101_100000_D.avi", 20000}}, {}},
};

// Fills in by hand what the card reader would take from a header, so the joining rule is tested
// without files. FromName supplies the rest from the name alone.
TEST(Trips, TableOfListings)
{
    for (const Case& c : kCases) {
        std::vector<TripRecording> listing;
        for (const Entry& e : c.listing) {
            TripRecording r = TripRecording::FromName(e.name);
            r.lengthKnown = e.lengthMs >= 0;
            // An unknown length of -1 is stored as 0 with lengthKnown false. The template argument
            // is spelled out because int64_t and the int 0 would not deduce to one type.
            r.lengthMs = std::max<int64_t>(e.lengthMs, 0);
            r.channels = e.channels;
            r.failure = e.failure;
            listing.push_back(r);
        }
        // The listing goes in as the table gives it, unsorted, since putting it in time order is
        // part of what ComputeTrips is tested for.
        const std::vector<Trip> trips = ComputeTrips(listing);
        std::vector<std::string> got;
        for (const Trip& t : trips)
            got.push_back(Describe(t));
        EXPECT_EQ(got, c.trips) << c.what;
    }
}

// Recordings of 59.5 s that start a minute apart leave pauses of 0.5 s. The trip's length runs
// from the first start to the last end, pauses included: 120000 + 59500 = 179500 ms, not the
// 178500 ms the three lengths add up to.
TEST(Trips, StartEndLengthAndDamage)
{
    std::vector<TripRecording> listing;
    for (const char* n : {"REC_20260101_100000_D.avi", "REC_20260101_100100_D.avi", "REC_20260101_100200_D.avi"}) {
        TripRecording r = TripRecording::FromName(n);
        r.lengthKnown = true;
        r.lengthMs = 59500;
        listing.push_back(r);
    }
    // The length stays known, so this member counts as damaged while the trip's extent is
    // unchanged.
    listing[1].failure = "it is cut short";
    const std::vector<Trip> trips = ComputeTrips(listing);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].startMs, listing[0].startMs);
    EXPECT_EQ(trips[0].LengthMs(), 120000 + 59500);
    EXPECT_EQ(trips[0].DamagedMembers(), 1u);
    EXPECT_EQ(trips[0].members[1].failure, "it is cut short");
    EXPECT_TRUE(trips[0].HasMember("REC_20260101_100100_D.avi"));
    EXPECT_FALSE(trips[0].HasMember("REC_20260101_100300_D.avi"));
}

// Kind and start are judged apart: an unknown prefix still yields a start, and a known prefix
// keeps its kind when the time has seven digits or an hour of 25. Letter case does not matter, and
// the part after the time may be absent.
TEST(Trips, NamesGiveKindAndStart)
{
    const struct {
        const char* name;
        int kind;
        bool hasStart;
    } cases[] = {{"REC_20140301_120000_D.avi", CARD_KIND_REGULAR, true},
                 {"rec_20140301_120000_d.avi", CARD_KIND_REGULAR, true},
                 {"EVENT_20140301_120000.avi", CARD_KIND_EVENT, true},
                 {"PARKING_20140301_120000_N.avi", CARD_KIND_PARKING, true},
                 {"MANUAL_20140301_120000_D.avi", CARD_KIND_MANUAL, true},
                 {"REC_20140301_1200001_D.avi", CARD_KIND_REGULAR, false},
                 {"REC_20140301_250000_D.avi", CARD_KIND_REGULAR, false},
                 {"CLIP_20140301_120000_D.avi", -1, true},
                 {"REC", -1, false}};
    for (const auto& c : cases) {
        const TripRecording r = TripRecording::FromName(c.name);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.hasStart, c.hasStart) << c.name;
    }
    // Comparing two starts keeps the check free of the epoch that startMs counts from.
    EXPECT_EQ(TripRecording::FromName("REC_20140301_120001_D.avi").startMs -
                  TripRecording::FromName("REC_20140301_120000_D.avi").startMs,
              1000);
}

// A card of short demo recordings, some damaged by RecordingDamage: what the headers give.
class TripScanOnCard : public ::testing::Test {
protected:
    // The process id keeps test runs going on at once apart, and the folder is cleared first in
    // case one of the same name was left behind.
    void SetUp() override
    {
        m_card = std::filesystem::temp_directory_path() / ("trip_scan_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_card);
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL"})
            std::filesystem::create_directories(m_card / sub);
    }
    void TearDown() override
    {
        // The card folder is set through a free function and outlasts the fixture, so the path is
        // replaced before its folder is deleted.
        CardLib_SetCardFolder("");
        std::filesystem::remove_all(m_card);
    }
    // Writes a small recording into the folder of its kind and returns the bare file name, which
    // is the form ReadTripRecordings takes.
    std::string Write(int kind, const char* stamp, bool dual, int seconds)
    {
        DemoRecordingSpec spec;
        spec.kind = kind;
        spec.stamp = stamp;
        spec.dual = dual;
        spec.seconds = seconds;
        spec.fps = 10;
        spec.frontWidth = 160;
        spec.frontHeight = 90;
        spec.rearWidth = 160;
        spec.rearHeight = 90;
        spec.minBytes = 0;
        const std::string name = DemoRecordingFileName(spec);
        std::string error;
        // An ASSERT cannot be used here because the function returns a value, so a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(WriteDemoRecording((m_card / DemoKindFolder(kind) / name).string(), spec, &error)) << error;
        return name;
    }
    // Looks in REC alone, as Replace does, so both serve just the regular recordings.
    damage::Bytes Read(const std::string& name)
    {
        std::ifstream in(m_card / "REC" / name, std::ios::binary);
        // The stream buffer iterator hands over each byte as it is; formatted reading would skip
        // bytes that look like white space.
        return damage::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Replace(const std::string& name, const damage::Bytes& bytes)
    {
        // Truncating matters when the new content is shorter: no tail of the old file stays
        // behind, and empty bytes leave a file of length 0.
        std::ofstream out(m_card / "REC" / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::path m_card;
};

// Five regular recordings start 4 s apart from 10:00:00, each written 4 s long, so they touch end
// to end. Another follows two hours later, and an event and a parking recording fall within the
// first drive.
TEST_F(TripScanOnCard, HeadersGiveLengthsChannelsAndNamedDamage)
{
    const std::string a = Write(1, "20260101_100000", true, 4);
    const std::string b = Write(1, "20260101_100004", false, 4);
    const std::string c = Write(1, "20260101_100008", true, 4);  // cut short below
    const std::string d = Write(1, "20260101_100012", true, 4);  // emptied below
    const std::string e = Write(1, "20260101_100016", true, 4);
    const std::string ev = Write(0, "20260101_100010", true, 2);
    const std::string later = Write(1, "20260101_120000", true, 4);
    const std::string park = Write(2, "20260101_100020", true, 2);
    const damage::Bytes whole = Read(c);
    Replace(c, damage::Truncated(whole, whole.size() * 3 / 4));
    Replace(d, {});

    // ReadTripRecordings gets names without a path, so the card folder has to be set before it is
    // called.
    CardLib_SetCardFolder(m_card.string());
    // The order is deliberately not that of time: results are matched to names by index below, so
    // the reader must keep the order it was given.
    const std::vector<std::string> names = {later, e, d, c, b, a, ev, park};
    const std::vector<TripRecording> read = ReadTripRecordings(names, 3);
    ASSERT_EQ(read.size(), names.size());
    // Here a lengthMs of -1 does not mean unknown. It asks for a length above 0 and below the full
    // 4000 ms, as for the file cut to three quarters.
    struct Want {
        std::string name;
        bool lengthKnown;
        int64_t lengthMs;
        int channels;
        const char* failure;
    } const want[] = {
        {later, true, 4000, 2, ""},
        {e, true, 4000, 2, ""},
        {d, false, 0, 0, "the file is empty"},
        {c, true, -1, 2, "it is cut short (the file holds fewer bytes than its header names)"},
        {b, true, 4000, 1, ""},
        {a, true, 4000, 2, ""},
    };
    // The table covers the first six names; the event and parking recordings are checked through
    // the trips.
    for (size_t i = 0; i < std::size(want); ++i) {
        const TripRecording& r = read[i];
        EXPECT_EQ(r.name, want[i].name);
        EXPECT_EQ(r.lengthKnown, want[i].lengthKnown) << r.name;
        if (want[i].lengthMs >= 0)
            EXPECT_EQ(r.lengthMs, want[i].lengthMs) << r.name;
        else
            EXPECT_TRUE(r.lengthMs > 0 && r.lengthMs < 4000) << r.name << " " << r.lengthMs;
        EXPECT_EQ(r.channels, want[i].channels) << r.name;
        EXPECT_EQ(r.failure, want[i].failure) << r.name;
    }

    const std::vector<Trip> trips = ComputeTrips(read);
    ASSERT_EQ(trips.size(), 2u);
    // The event starts at 10:00:10, hence "@10". The parking recording at 10:00:20 appears neither
    // as member nor as mark, and the two damaged files do not split the drive.
    EXPECT_EQ(Describe(trips[0]), a + " " + b + " " + c + " " + d + " " + e + " | " + ev + "@10");
    EXPECT_EQ(trips[0].DamagedMembers(), 2u);
    // The last member starts 16 s after the first and lasts 4 s, so the shortened and the empty
    // file in between take nothing off the total.
    EXPECT_EQ(trips[0].LengthMs(), 20000);
    EXPECT_EQ(Describe(trips[1]), later + " |");
}

}  // namespace
