// The trip in the window, on the small demo card (its drive of two recordings on 25 December,
// two channels then one, and a one-recording drive the morning after): the driving list shown
// by trip and back, the rows' values, a double-click that plays a trip from its start, a seek
// across the cut into the right recording at the right second, and the map's track of the
// whole trip.
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "mainwnd/LayoutRects.h"
#include "media/CTelemetryScan.h"
#include "media/GpsFix.h"
#include "media/TripScan.h"
#include "skin/CBitmapSlider.h"
#include "telemetry_view/CMapView.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

using namespace window_fixture;

class TripWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        PrepareWindowSuite();
        if (!s_demo.empty())
            return;
        const fs::path demo = fs::temp_directory_path() / ("bbv-trip-window-card-" + std::to_string(getpid()));
        fs::remove_all(demo);
        std::string error;
        ASSERT_TRUE(MakeDemoCard(demo.string(), true, &error)) << error;
        for (const DemoRecordingSpec& spec : DemoCardSpecs(true))
            if (spec.kind == 1)
                s_driving.push_back(spec);
        s_demo = demo;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_demo, ec);
        });
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        ShowWindowOn(Card());
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != 0; }, 3000));
    }

    virtual fs::path Card() const { return s_demo; }

    // The demo card's driving recording that starts at `stamp`.
    static const DemoRecordingSpec& Driving(const std::string& stamp)
    {
        for (const DemoRecordingSpec& s : s_driving)
            if (s.stamp == stamp)
                return s;
        ADD_FAILURE() << "no driving recording at " << stamp;
        return s_driving.front();
    }

    void PressT() { QTest::keyClick(m_dlg.get(), Qt::Key_T); }

    // Lists the driving recordings by trip and waits for the rows and their distances.
    void ShowTrips(int trips = 2)
    {
        Click(IDC_DRIVING);
        PressT();
        ASSERT_TRUE(m_dlg->IsTripView());
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListingTrips(); }, 20000)) << "the trips were never listed";
        ASSERT_EQ(List()->GetItemCount(), trips);
    }

    // Picks the list's context menu item `name` (the menu is modal: it is picked once it shows).
    void PickFromListMenu(const char* name)
    {
        bool picked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->objectName() == name) {
                    picked = true;
                    menu->close();
                    a->trigger();
                    return;
                }
            menu->close();
        });
        poll.start(20);
        QWidget* viewport = List()->viewport();
        emit List()->customContextMenuRequested(viewport->rect().center());
        poll.stop();
        ASSERT_TRUE(picked) << name;
    }

    int64_t Now() { return m_dlg->Player().GetPlayTimeMs(); }

    static inline fs::path s_demo;
    static inline std::vector<DemoRecordingSpec> s_driving;
};

TEST_F(TripWindowTest, TheKeyTheMenuAndTheKindButtonsSwitchBetweenTripsAndRecordings)
{
    Click(IDC_DRIVING);
    const int recordings = List()->GetItemCount();
    ASSERT_EQ(recordings, int(s_driving.size()));
    EXPECT_FALSE(m_dlg->IsTripView());

    // T: the trips, then back to the recordings.
    PressT();
    EXPECT_TRUE(m_dlg->IsTripView());
    ASSERT_TRUE(WaitProcessingEvents([&] { return List()->GetItemCount() == 2; }, 20000));
    PressT();
    EXPECT_FALSE(m_dlg->IsTripView());
    EXPECT_EQ(List()->GetItemCount(), recordings);
    EXPECT_EQ(List()->GetItemText(0, 1), DemoRecordingFileName(Driving("20261226_083000")));

    // The list's context menu does the same.
    ASSERT_NO_FATAL_FAILURE(PickFromListMenu("tripView"));
    EXPECT_TRUE(m_dlg->IsTripView());
    ASSERT_TRUE(WaitProcessingEvents([&] { return List()->GetItemCount() == 2; }, 20000));
    ASSERT_NO_FATAL_FAILURE(PickFromListMenu("tripView"));
    EXPECT_FALSE(m_dlg->IsTripView());
    EXPECT_EQ(List()->GetItemCount(), recordings);

    // From another kind, T shows the driving trips; a kind button shows its recordings again.
    Click(IDC_EVENT);
    PressT();
    EXPECT_TRUE(m_dlg->IsTripView());
    EXPECT_EQ(m_dlg->ListedKind(), CARD_KIND_REGULAR);
    ASSERT_TRUE(WaitProcessingEvents([&] { return List()->GetItemCount() == 2; }, 20000));
    Click(IDC_ALL);
    EXPECT_FALSE(m_dlg->IsTripView());
    EXPECT_EQ(List()->GetItemCount(), int(DemoCardSpecs(true).size()));
}

TEST_F(TripWindowTest, OneRowPerTripWithItsTimesLengthRecordingsAndDistance)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips());
    // The distance (km) as the command line's --list trips measures it.
    CardLib_SetCardFolder(s_demo.string());
    const std::vector<Trip> trips = m_dlg->ListedTrips()->trips;
    const std::vector<double> metres = TripDistances(trips, 2);
    ASSERT_EQ(metres.size(), 2u);
    auto km = [](double m) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", m / 1000.0);
        return std::string(text);
    };
    const DemoRecordingSpec& first = Driving("20261225_091500");
    const DemoRecordingSpec& second = Driving("20261225_091504");
    const DemoRecordingSpec& morning = Driving("20261226_083000");
    const struct {
        int row;
        std::string start, end, length, recordings, distance;
        std::vector<std::string> members;
    } cases[] = {
        {0, "12.26 08:30:00", "08:30:03", "0:03", "1", km(metres[1]), {DemoRecordingFileName(morning)}},
        {1, "12.25 09:15:00", "09:15:07", "0:07", "2", km(metres[0]),
         {DemoRecordingFileName(first), DemoRecordingFileName(second)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(List()->GetItemText(c.row, 0), c.start);
        EXPECT_EQ(List()->GetItemText(c.row, 2), c.end);
        EXPECT_EQ(List()->GetItemText(c.row, 3), c.length);
        EXPECT_EQ(List()->GetItemText(c.row, 4), c.recordings);
        EXPECT_EQ(List()->GetItemText(c.row, 5), c.distance);
        ASSERT_EQ(List()->MemberCount(c.row), int(c.members.size()));
        for (size_t m = 0; m < c.members.size(); ++m)
            EXPECT_EQ(List()->MemberName(c.row, int(m)), c.members[m]);
    }
    // The drive covers ground; its distance is no zero left for want of a reading.
    EXPECT_GT(metres[0], 10.0);
}

TEST_F(TripWindowTest, DoubleClickPlaysTheTripFromItsStartAcrossTheWholeLength)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips());
    DoubleClickRow(1);
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    EXPECT_TRUE(m_dlg->IsTripOpen());
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // The seek bar and the total span the trip, not its first recording.
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:07");
    EXPECT_EQ(m_dlg->SeekSlider()->GetRangeMax(), 7);
    EXPECT_GE(m_dlg->Player().m_nDurationMs.load(), 6900);
    // From its start: its first recording, marked under the trip's row, which is marked too.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 0; }, 3000));
    EXPECT_LT(Now(), 3500);
    EXPECT_EQ(List()->PlayingRow(), 1);
    EXPECT_EQ(List()->PlayingMember(), 0);
    EXPECT_TRUE(List()->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(List()->topLevelItem(1)->font(0).bold());
    EXPECT_TRUE(List()->topLevelItem(1)->child(0)->font(0).bold());
    EXPECT_FALSE(List()->topLevelItem(1)->child(1)->font(0).bold());
    // Played on over the cut into the second recording, without a new open; the graph (one
    // sample a second of play) goes on counting the trip's seconds.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 1; }, 8000)) << "the cut was never passed";
    EXPECT_FALSE(m_dlg->IsOpening());
    EXPECT_EQ(List()->PlayingMember(), 1);
    EXPECT_TRUE(List()->topLevelItem(1)->child(1)->font(0).bold());
    EXPECT_FALSE(List()->topLevelItem(1)->child(0)->font(0).bold());
    ASSERT_TRUE(WaitProcessingEvents([&] { return Now() >= 5500; }, 4000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->TextData().GSensorCopy().size() >= 5; }, 1000))
        << m_dlg->TextData().GSensorCopy().size() << " samples: the graph began again at the cut";
    // At the trip's end the next newer trip plays, as the next recording does in the recordings.
    const std::string morning = DemoRecordingFileName(Driving("20261226_083000"));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->IsTripOpen() && m_dlg->OpenedTrip().members.front().name == morning; }, 8000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return List()->PlayingRow() == 0 && List()->PlayingMember() == 0; }, 5000));
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:03");
}

TEST_F(TripWindowTest, ASeekAcrossTheCutLandsInTheRightRecordingAtTheRightSecond)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips());
    DoubleClickRow(1);
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    const struct {
        int second, member;
    } cases[] = {{5, 1}, {2, 0}, {6, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        m_dlg->SeekSlider()->SetValue(c.second);
        m_dlg->OnSliderChanged(IDC_SLIDER_SEEK, c.second);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == c.member; }, 5000)) << m_dlg->TripMember();
        // Playing on from the picture of that second.
        ASSERT_TRUE(WaitProcessingEvents([&] { return Now() >= c.second * 1000 - 40 && Now() < c.second * 1000 + 1000; }, 5000))
            << Now();
        EXPECT_EQ(List()->PlayingMember(), c.member);
        const QString label = QString("00:00:0%1").arg(c.second);
        EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_ELAPSED) == label; }, 2000))
            << m_dlg->LabelText(IDC_ELAPSED).toStdString();
    }
}

TEST_F(TripWindowTest, TheMapDrawsTheWholeTripsTrack)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips());
    CardLib_SetCardFolder(s_demo.string());
    size_t fixes = 0, firstFixes = 0;
    for (const char* stamp : {"20261225_091500", "20261225_091504"}) {
        const TelemetryScanResult one = CTelemetryScan::Scan(DemoRecordingFileName(Driving(stamp)));
        ASSERT_TRUE(one.complete) << stamp;
        size_t valid = 0;
        for (const TelemetryGpsFix& f : one.gps)
            valid += IsValidFix(f.fix) ? 1 : 0;
        fixes += valid;
        if (firstFixes == 0)
            firstFixes = valid;
    }
    ASSERT_GT(fixes, firstFixes);
    DoubleClickRow(1);
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 10000));
    // Every fix of both recordings, the second's after the first's on the trip's time line.
    size_t valid = 0;
    int64_t last = -1;
    for (const TelemetryGpsFix& f : m_dlg->TelemetryScan()->gps) {
        valid += IsValidFix(f.fix) ? 1 : 0;
        EXPECT_GE(f.ms, last);
        last = f.ms;
    }
    EXPECT_EQ(valid, fixes);
    EXPECT_GE(last, 4000) << "the second recording's fixes are not on the trip's time line";
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Map()->TrackPoints() == fixes; }, 10000)) << m_dlg->Map()->TrackPoints();
    // Held in view as a whole, not only the marker's surroundings.
    EXPECT_TRUE(m_dlg->Map()->IsTrackFitted());
}

// A trip whose channels change at the cut: after the trip's first fix a two-channel member
// has both pane boxes usable and a one-channel one the map beside its picture, as a recording
// of each kind has (the boxes stayed disabled after a one-channel member, and the small slot
// stayed empty after a two-channel one).
TEST_F(TripWindowTest, ThePaneCommandsFollowTheChannelsOfTheMemberPlaying)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips());
    DoubleClickRow(1);  // two channels, then one
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 0 && Item(IDC_MAP_ENLARGE)->isEnabled(); }, 5000));
    EXPECT_TRUE(Item(IDC_REAR_CHOICE)->isEnabled());
    EXPECT_TRUE(Item(IDC_MAP_CHOICE)->isEnabled());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 1; }, 8000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return Item(IDC_MAP)->geometry() == kSmallSlot; }, 2000))
        << "the one-channel member's small slot is empty";
}

class TripChannelsTest : public TripWindowTest {
protected:
    static void SetUpTestSuite()
    {
        TripWindowTest::SetUpTestSuite();
        if (!s_card.empty())
            return;
        std::vector<DemoRecordingSpec> specs;
        for (const char* stamp : {"20261227_080000", "20261227_080003"}) {
            DemoRecordingSpec spec;
            spec.stamp = stamp;
            spec.seconds = 3;
            spec.dual = specs.size() == 1;  // one channel, then two
            spec.frontWidth = 320, spec.frontHeight = 180, spec.rearWidth = 160, spec.rearHeight = 90;
            if (!specs.empty())
                spec.driveStart = specs.front().stamp;
            specs.push_back(spec);
        }
        s_card = CardOf("trip-channels", specs);
    }
    fs::path Card() const override { return s_card; }

    static inline fs::path s_card;
};

TEST_F(TripChannelsTest, ATwoChannelMemberAfterAOneChannelOneHasItsPaneCommands)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips(1));
    DoubleClickRow(0);
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 0 && Item(IDC_MAP_ENLARGE)->isEnabled(); }, 5000));
    EXPECT_FALSE(Item(IDC_REAR_CHOICE)->isEnabled());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 1 && m_dlg->RearPane()->isVisible(); }, 8000));
    EXPECT_TRUE(WaitProcessingEvents([&] { return Item(IDC_REAR_CHOICE)->isEnabled() && Item(IDC_MAP_CHOICE)->isEnabled(); }, 2000))
        << "the rear picture is shown, but its box and the map's stay disabled";
}

// A drive of three recordings whose middle one the camera left cut short.
class TripDamageTest : public TripWindowTest {
protected:
    static void SetUpTestSuite()
    {
        TripWindowTest::SetUpTestSuite();
        if (!s_cut.empty())
            return;
        s_cut = CutShortTripCard("trip-damage", &s_members);
    }
    fs::path Card() const override { return s_cut; }

    static inline fs::path s_cut;
    static inline std::vector<std::string> s_members;
};

TEST_F(TripDamageTest, ADamagedRecordingIsNamedAndTheTripGoesOnWithTheNext)
{
    ASSERT_NO_FATAL_FAILURE(ShowTrips(1));
    ASSERT_EQ(List()->MemberCount(0), 3);
    // Listed as a member, dimmed with its reason, and named in the trip's tooltip.
    EXPECT_EQ(List()->MemberName(0, 1), s_members[1]);
    const std::string why = m_dlg->ListedTrips()->trips[0].members[1].failure;
    ASSERT_FALSE(why.empty());
    EXPECT_EQ(List()->topLevelItem(0)->child(1)->toolTip(0).toStdString(), why);
    EXPECT_EQ(List()->topLevelItem(0)->child(2)->toolTip(0).toStdString(), s_members[2]);
    EXPECT_TRUE(List()->topLevelItem(0)->toolTip(0).contains(QString::fromStdString(s_members[1]) + " is damaged"))
        << List()->topLevelItem(0)->toolTip(0).toStdString();
    DoubleClickRow(0);
    ASSERT_NO_FATAL_FAILURE(WaitForOpen());
    // Played past it: the status line names it and why, and the last recording plays on.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 2; }, 15000)) << m_dlg->TripMember();
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->StatusMessage().startsWith(QString::fromStdString(s_members[1]) +
                                                                      " (recording 2 of 3 of the trip) could not be read whole: "); },
                        3000))
        << m_dlg->StatusMessage().toStdString();
    EXPECT_TRUE(m_dlg->IsTripOpen());
    EXPECT_FALSE(m_dlg->IsOpening());
}

}  // namespace
