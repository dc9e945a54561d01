// The map pane in the window: loaded at each open and hidden, the marker following the newest
// valid fix, the first fix enabling the pane commands (and for one channel showing the map in
// the small slot), and the drive's track from the telemetry scan; a recording without GPS and a
// web engine whose page process dies leave the window playing.
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/mainwnd/WindowFixture.h"
#include "media/GpsFix.h"
#include "skin/CBitmapButtonTrans.h"
#include "telemetry_view/CGraphStatic.h"
#include "telemetry_view/CMapView.h"

namespace {

using namespace window_fixture;

const QRect kHidden(650, 268, 0, 0);
const QRect kSmall(650, 268, 320, 180);

class MapPaneTest : public WindowFixture {
protected:
    CMapView* Map() { return m_dlg->Map(); }
    std::string Page(const std::string& call) { return Map()->CallJavaScriptWait(call, 10000); }
    // "lat,lon" with six decimals of every valid fix of the open recording's scan.
    std::set<std::string> ScannedFixes()
    {
        std::set<std::string> out;
        for (const TelemetryGpsFix& f : m_dlg->TelemetryScan()->gps) {
            if (!IsValidFix(f.fix))
                continue;
            // With a '.' in any locale, as the page gives them back.
            out.insert((QString::number(f.fix.GetLatitudeDegrees(), 'f', 6) + ',' +
                        QString::number(f.fix.GetLongitudeDegrees(), 'f', 6)).toStdString());
        }
        return out;
    }
};

TEST_F(MapPaneTest, IsTheMapControlAndAddressesThePageByTheExecutable)
{
    ASSERT_NE(Map(), nullptr);
    EXPECT_EQ(m_dlg->GetDlgItem(IDC_MAP), Map());
    EXPECT_EQ(m_dlg->GetResourceUrl(501), "res://" + QCoreApplication::applicationFilePath() + "/501");
    // Nothing of the web engine before the first open: the window's start does not wait for it.
    EXPECT_FALSE(Map()->HasView());
    EXPECT_EQ(Map()->geometry(), kHidden);
}

TEST_F(MapPaneTest, OneChannelShowsTheMapInTheSmallSlotWithMarkerAndTrack)
{
    OpenRecording(kSingle);
    // Right after the open the map is hidden and its commands wait for a fix.
    EXPECT_EQ(Map()->geometry(), kHidden);
    EXPECT_TRUE(Map()->HasView());
    EXPECT_FALSE(Item(IDC_MAP_ENLARGE)->isEnabled());
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->geometry() == kSmall; }, 8000)) << "the map never showed";
    EXPECT_TRUE(Item(IDC_MAP_ENLARGE)->isEnabled());
    EXPECT_FALSE(Item(IDC_MAP_CHOICE)->isEnabled());
    EXPECT_FALSE(Item(IDC_REAR_CHOICE)->isEnabled());
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 10000));
    const std::set<std::string> fixes = ScannedFixes();
    ASSERT_FALSE(fixes.empty());
    // The marker stands on one of the recording's fixes (it moves on while playing).
    ASSERT_TRUE(WaitProcessingEvents([&] { return fixes.count(Page("MarkerPosition()")) == 1; }, 5000))
        << Page("MarkerPosition()");
    ASSERT_TRUE(WaitProcessingEvents([&] { return Page("TrackLength()") == std::to_string(Map()->TrackPoints()); }, 5000));
    EXPECT_GT(Map()->TrackPoints(), 1u);
    // The page grew with the pane.
    EXPECT_EQ(Map()->CallJavaScriptWait("Resize()", 5000), "");
}

TEST_F(MapPaneTest, TheMapDrawsInAWindowOfItsOwnAndOnlyWhileItIsSeen)
{
    // A web view composites the window that holds it through OpenGL on every flush (software
    // GL without a driver): the main window's own drawing stays raster, hidden map or shown.
    OpenRecording(kDual);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Item(IDC_MAP_CHOICE)->isEnabled(); }, 8000));
    EXPECT_NE(Map()->View()->window(), m_dlg.get());
    EXPECT_FALSE(Map()->View()->isVisible()) << "a hidden map still draws";
    EXPECT_EQ(m_dlg->windowHandle()->surfaceType(), QSurface::RasterSurface);
    Click(IDC_MAP_CHOICE);
    ASSERT_EQ(m_dlg->MapView(), PaneSlot::Small);
    EXPECT_EQ(Map()->geometry(), kSmall);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->View()->isVisible(); }, 2000));
    EXPECT_EQ(Map()->View()->size(), kSmall.size());
    EXPECT_EQ(m_dlg->windowHandle()->surfaceType(), QSurface::RasterSurface);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Page("MapReady()") == "yes"; }, 5000));
    Click(IDC_REAR_CHOICE);
    EXPECT_EQ(Map()->geometry(), kHidden);
    EXPECT_FALSE(Map()->View()->isVisible());
}

TEST_F(MapPaneTest, TwoChannelsEnableTheChoiceBoxesAndKeepTheMapHidden)
{
    OpenRecording(kDual);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Item(IDC_MAP_ENLARGE)->isEnabled(); }, 8000));
    EXPECT_TRUE(Item(IDC_MAP_CHOICE)->isEnabled());
    EXPECT_TRUE(Item(IDC_REAR_CHOICE)->isEnabled());
    EXPECT_EQ(Map()->geometry(), kHidden);
    EXPECT_EQ(m_dlg->MapView(), PaneSlot::Hidden);
}

TEST_F(MapPaneTest, EachOpenReloadsAndHidesTheMap)
{
    OpenRecording(kSingle);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->geometry() == kSmall; }, 8000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() != nullptr; }, 10000));
    OpenRecording(kDual);
    EXPECT_EQ(Map()->geometry(), kHidden);
    EXPECT_FALSE(Item(IDC_MAP_ENLARGE)->isEnabled());
    // The last recording's track is gone with the reload: nothing is drawn until this one's scan
    // is in (on the small card it may be already).
    const bool scanned = m_dlg->TelemetryScan() && m_dlg->TelemetryScan()->name == kDual;
    EXPECT_TRUE(scanned || Map()->TrackPoints() == 0u) << Map()->TrackPoints();
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() && m_dlg->TelemetryScan()->name == kDual; }, 10000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Page("TrackLength()") == std::to_string(Map()->TrackPoints()); }, 5000));
    EXPECT_EQ(Map()->TrackPoints(), ScannedFixes().size());
}

TEST_F(MapPaneTest, PausedOrStoppedTheMarkerStaysWhereItWas)
{
    OpenRecording(kSingle);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->geometry() == kSmall; }, 8000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Page("MarkerPosition()") != "37.566048,126.977930"; }, 5000));
    WaitForHold();
    Click(IDC_PAUSE);
    WaitForHold();
    QTest::qWait(300);
    // Paused: no new records, the position update keeps sending the same one.
    const std::string paused = Page("MarkerPosition()");
    QTest::qWait(500);
    EXPECT_EQ(Page("MarkerPosition()"), paused);
    // Stopped: even a newer valid record does not move it.
    Click(IDC_STOP);
    m_dlg->TextData().AppendGPS(CGPSData("G$GPRMC,023000,A,3352.0000,S,15112.0000,W,1.0,0.0,251226", 0));
    m_dlg->UpdatePosition();
    QTest::qWait(300);
    EXPECT_EQ(Page("MarkerPosition()"), paused);
}

TEST_F(MapPaneTest, ARecordingWithoutGpsPlaysWithTheMapHiddenAndStill)
{
    // A card of its own with one one-channel recording that has no GPS line at all.
    DemoRecordingSpec spec;
    spec.stamp = "20261228_120000";
    spec.dual = false;
    spec.gps = false;
    spec.seconds = 4;
    spec.frontWidth = 240, spec.frontHeight = 136;
    const std::string name = DemoRecordingFileName(spec);
    const fs::path card = CardOf("nogps", {spec});
    ShowWindowOn(card);

    OpenRecording(name);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 10000));
    EXPECT_TRUE(m_dlg->TelemetryScan()->gps.empty());
    EXPECT_FALSE(m_dlg->TelemetryScan()->gsensor.empty());
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    // It plays on: pictures arrive and the graph is drawn, the map stays hidden and unmoved.
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    const long long redraws = m_dlg->Graph()->RedrawCount();
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Graph()->RedrawCount() > redraws; }, 3000));
    EXPECT_EQ(Map()->geometry(), kHidden);
    EXPECT_FALSE(Item(IDC_MAP_ENLARGE)->isEnabled());
    EXPECT_EQ(Map()->TrackPoints(), 0u);
    EXPECT_EQ(Page("TrackLength()"), "0");
    EXPECT_EQ(Page("MarkerPosition()"), "37.566048,126.977930");
    EXPECT_EQ(m_dlg->LabelText(IDC_SPEED), "Km/h");
}

// The one-channel recording with each of its GPS sentences rewritten by `rewrite` (to the same
// length, so chunks and index stay), under its own name on a card of its own.
fs::path CardWithSentences(const fs::path& from, const std::string& name, std::string (*rewrite)(std::string))
{
    std::ifstream in(from / "REC" / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = bytes.find("G$GPRMC,"); at != std::string::npos; at = bytes.find("G$GPRMC,", at + 1)) {
        const size_t star = bytes.find('*', at);
        if (star == std::string::npos || star - at > 100)
            continue;
        const std::string sentence = bytes.substr(at, star + 3 - at);
        const std::string changed = rewrite(sentence);
        EXPECT_EQ(changed.size(), sentence.size());
        bytes.replace(at, sentence.size(), changed);
        ++count;
    }
    EXPECT_GT(count, 4u);
    const fs::path card = fs::temp_directory_path() / ("bbv-receiver-card-" + std::to_string(getpid()));
    fs::remove_all(card);
    fs::create_directories(card / "REC");
    std::ofstream(card / "REC" / name, std::ios::binary) << bytes;
    return card;
}

// The sentence with another talker and its checksum made right for it.
template <char A, char B>
std::string Talker(std::string s)
{
    s[2] = A;
    s[3] = B;
    unsigned sum = 0;
    for (size_t i = 2; i < s.size() - 3; ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    s.replace(s.size() - 2, 2, hex);
    return s;
}

// One minute digit of the longitude changed, the checksum left as it was: a place near the true
// one that only the checksum shows to be garbled.
std::string Garbled(std::string s)
{
    size_t at = 0;  // the start of field 5
    for (int field = 0; field < 5; ++field)
        at = s.find(',', at) + 1;  // the demo's sentences have all their fields
    const size_t digit = at + 3;   // dddMm
    EXPECT_TRUE(digit < s.size() && s[digit] >= '0' && s[digit] <= '9') << s;
    s[digit] = s[digit] == '0' ? '1' : '0';
    return s;
}

TEST_F(MapPaneTest, FixesOfEveryReceiverShowAndDamagedOnesNever)
{
    const struct {
        const char* what;
        std::string (*rewrite)(std::string);
        bool shown;  // the map in the small slot, the speed, the track
    } cases[] = {
        {"a multi-constellation receiver", &Talker<'G', 'N'>, true},
        {"a BeiDou receiver", &Talker<'B', 'D'>, true},
        {"every sentence garbled", &Garbled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path card = CardWithSentences(s_card, kSingle, c.rewrite);
        ShowWindowOn(card);

        OpenRecording(kSingle);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 10000));
        EXPECT_GT(m_dlg->TelemetryScan()->gps.size(), 4u) << "every sentence is a GPS record";
        if (c.shown) {
            ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->geometry() == kSmall; }, 8000)) << "the map never showed";
            ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->LabelText(IDC_SPEED) != "Km/h"; }, 5000));
            EXPECT_GT(Map()->TrackPoints(), 1u);
            EXPECT_EQ(Map()->TrackPoints(), ScannedFixes().size());
        } else {
            // Lines keep arriving; none of them is a fix.
            ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TextData().GPSCount() >= 3; }, 8000));
            m_dlg->UpdatePosition();
            EXPECT_EQ(Map()->geometry(), kHidden);
            EXPECT_FALSE(Item(IDC_MAP_ENLARGE)->isEnabled());
            EXPECT_EQ(m_dlg->LabelText(IDC_SPEED), "Km/h");
            EXPECT_EQ(Map()->TrackPoints(), 0u);
        }
        m_dlg.reset();
        std::error_code ec;
        fs::remove_all(card, ec);
    }
}

TEST_F(MapPaneTest, APageProcessThatDiesLeavesTheWindowPlayingAndTheNextOpenReloads)
{
    OpenRecording(kSingle);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    const qint64 pid = Map()->Document()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() == nullptr; }, 5000)) << "the page's end went unnoticed";
    // The window plays on; the marker's moves and a new track end quietly.
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    m_dlg->UpdatePosition();
    EXPECT_EQ(Page("MarkerPosition()"), "");
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 10000));
    EXPECT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    // The next open loads the page again in a new process, and the marker follows again.
    OpenRecording(kSingle);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Map()->Document() && Page("MapReady()") == "yes"; }, 10000));
    EXPECT_NE(Map()->Document()->renderProcessPid(), pid);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() && Page("TrackLength()") != "0"; }, 10000));
    const std::set<std::string> fixes = ScannedFixes();
    ASSERT_TRUE(WaitProcessingEvents([&] { return fixes.count(Page("MarkerPosition()")) == 1; }, 5000))
        << Page("MarkerPosition()");
}

}  // namespace
