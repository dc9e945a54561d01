// The camera's clock put right while a trip plays in the real window: cards of one drive of two
// recordings from a camera at UTC, one at UTC+9 and one an hour ahead of its zone (the GPS
// sentences' UTC times made to match), each seen from a zone where its clock is off. The offset
// proposed from the trip's GPS is taken in the dialog while the trip plays; then the trip's row,
// its members' rows, the info panel, the time labels across the cut, the capture names in either
// recording, the GPX of the trip's telemetry export and the trip clip's GPX, cues and creation
// time show the corrected local time, and nothing on the card or in the viewer's settings
// changes but the offset itself. Also: the trips' rows kept open across a new offset, and a clip
// cut in the window with the corrected clock.
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "mainwnd/CClipExportDlg.h"
#include "mainwnd/CClockOffsetDlg.h"
#include "mainwnd/CaptureNames.h"
#include "output/ClipExport.h"
#include "platform/Profile.h"
#include "tests/mainwnd/WindowFixture.h"
#include "tests/support/Shell.h"

namespace {

using namespace window_fixture;

constexpr int kMemberSeconds = 4;

struct CameraCase {
    const char* what;
    const char* tag;        // the card folder's tag
    int cameraZoneMinutes;  // how far the camera's clock runs ahead of UTC
    const char* tz;         // this computer's zone
    const char* first;      // the camera's clock at the drive's start (the first name's stamp)
    int proposed;           // the offset the GPS time proposes, in minutes
    // The corrected local time of the drive's start as the window shows it.
    const char* rowStart;   // the trip row's start ("MM.DD HH:MM:SS")
    const char* rowEnd;     // its end
    const char* from;       // the tooltip's start ("YYYY.MM.DD HH:MM:SS")
    const char* gpxStart;   // the GPX metadata's time
};

const CameraCase kCases[] = {
    {"a camera at UTC seen in Seoul", "utc", 0, "Asia/Seoul", "20261229_200000", 540, "12.30 05:00:00", "05:00:08",
     "2026.12.30 05:00:00", "2026-12-30T05:00:00+09:00"},
    {"a camera at UTC+9 seen at UTC", "utc9", 540, "UTC", "20261229_080000", -540, "12.28 23:00:00", "23:00:08",
     "2026.12.28 23:00:00", "2026-12-28T23:00:00+00:00"},
    {"a camera an hour ahead seen in Seoul", "hour", 600, "Asia/Seoul", "20261229_100000", -60, "12.29 09:00:00",
     "09:00:08", "2026.12.29 09:00:00", "2026-12-29T09:00:00+09:00"},
};

// "YYYYMMDD_HHMMSS" as civil seconds.
int64_t Civil(const std::string& stamp)
{
    int64_t s = 0;
    EXPECT_TRUE(NameCivilTime("REC_" + stamp + "_D.avi", &s)) << stamp;
    return s;
}

std::string Stamp(int64_t civil)
{
    const std::tm t = CivilFields(civil);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// A file's bytes; "(none)" when there is no such file.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(none)";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every entry under dir with its size and modification time.
std::map<std::string, std::string> Listing(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string what = e.is_regular_file() ? std::to_string(e.file_size()) : std::string("folder");
        out[fs::relative(e.path(), dir).string()] =
            what + " " + std::to_string(e.last_write_time().time_since_epoch().count());
    }
    return out;
}

// A profile's text without its camera clock section (none for no file).
std::string WithoutCameraClock(const std::string& text)
{
    std::istringstream in(text == "(none)" ? std::string() : text);
    std::string out;
    bool clock = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[')
            clock = line.rfind("[CameraClock]", 0) == 0;
        if (!clock)
            out += line + "\n";
    }
    return out;
}

class TripClockTest : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        PrepareWindowSuite();
        for (const CameraCase& c : kCases) {
            std::vector<DemoRecordingSpec> specs;
            for (int k = 0; k < 2; ++k) {
                DemoRecordingSpec spec;
                spec.stamp = Stamp(Civil(c.first) + k * kMemberSeconds);
                spec.seconds = kMemberSeconds;
                spec.dual = k == 0;
                spec.frontWidth = 320, spec.frontHeight = 180, spec.rearWidth = 160, spec.rearHeight = 90;
                spec.cameraZoneMinutes = c.cameraZoneMinutes;
                if (k > 0)
                    spec.driveStart = c.first;
                specs.push_back(spec);
            }
            s_cards[c.tag] = CardOf(std::string("trip-clock-") + c.tag, specs);
            s_members[c.tag] = {DemoRecordingFileName(specs[0]), DemoRecordingFileName(specs[1])};
        }
    }

    void SetUp() override
    {
        m_config = fs::temp_directory_path() / ("bbv-trip-clock-config-" + std::to_string(getpid()));
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TZ");
        tzset();
        fs::remove_all(m_config);
    }

    QPushButton* ClockButton() { return m_dlg->findChild<QPushButton*>("ClockButton"); }
    int64_t Now() { return m_dlg->Player().GetPlayTimeMs(); }

    // Pauses and returns the name the capture's save dialog proposes (the dialog cancelled).
    QString CaptureNameProposed()
    {
        m_script.ClearAsked();
        m_script.PushSaveFileName(QString());
        Click(IDC_CAPTURE);
        if (m_script.Asked().size() != 1u) {
            ADD_FAILURE() << m_script.Asked().size() << " questions asked";
            return QString();
        }
        return m_script.Asked()[0].text;
    }

    // What a person sees of the trip's times; member: the recording playing.
    void ExpectShownTimes(const CameraCase& c, int member)
    {
        SCOPED_TRACE(member);
        const int64_t start = Civil(c.first) + int64_t(c.proposed) * 60;
        ASSERT_EQ(List()->GetItemCount(), 1);
        QTreeWidgetItem* row = List()->topLevelItem(0);
        EXPECT_EQ(row->text(0).toStdString(), c.rowStart);
        EXPECT_EQ(row->text(2).toStdString(), c.rowEnd);
        EXPECT_TRUE(row->toolTip(0).startsWith(QString("%1 to ").arg(c.from))) << row->toolTip(0).toStdString();
        ASSERT_EQ(row->childCount(), 2);
        for (int k = 0; k < 2; ++k) {
            const std::string shown = ListDateText(start + k * kMemberSeconds).substr(11);
            EXPECT_EQ(row->child(k)->text(0).toStdString(), shown) << k;
            EXPECT_EQ(row->child(k)->text(1).toStdString(), s_members[c.tag][size_t(k)]) << "the name stays";
        }
        EXPECT_TRUE(row->font(0).bold()) << "the playing trip stays marked";
        EXPECT_EQ(List()->PlayingMember(), member);
        const QString span = QString::fromStdString(ListDateText(start).substr(11) + "–" + c.rowEnd);
        EXPECT_EQ(m_dlg->LabelText(IDC_RECORDING_PANEL).toStdString(),
                  QString("Trip %1\nrecording %2 of 2").arg(span).arg(member + 1).toStdString());
        // The time labels count the trip from its start: the camera's clock does not move them.
        char elapsed[16];
        std::snprintf(elapsed, sizeof elapsed, "00:00:%02lld", static_cast<long long>(Now() / 1000));
        EXPECT_EQ(m_dlg->LabelText(IDC_ELAPSED).toStdString(), elapsed);
        EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:08");
        // A capture is named after its picture's corrected time in the recording shown.
        const int64_t into = Now() - m_dlg->Player().GetMemberStartMs(member);
        EXPECT_EQ(CaptureNameProposed(), ProposedCaptureName(CivilFields(start + member * kMemberSeconds + into / 1000)));
    }

    fs::path m_config;
    static inline std::map<std::string, fs::path> s_cards;
    static inline std::map<std::string, std::vector<std::string>> s_members;
};

TEST_F(TripClockTest, TheCorrectedTimeIsShownAcrossATripAndNothingElseChanges)
{
    for (const CameraCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path card = s_cards[c.tag];
        fs::remove_all(m_config);
        ::unlink("config.cfg");
        setenv("TZ", c.tz, 1);
        tzset();
        ASSERT_NO_FATAL_FAILURE(ShowWindowOn(card));
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != 0; }, 3000));
        // The window's read of its settings at the start makes config.cfg where there is none.
        ASSERT_TRUE(WaitProcessingEvents([] { return fs::exists("config.cfg"); }, 3000));
        const std::map<std::string, std::string> cardBefore = Listing(card);
        const std::string profile = ApplicationProfilePath();
        const std::string profileBefore = FileText(profile), configBefore = FileText("config.cfg");

        // The trip from its start, its GPS time against the names' proposing the offset.
        Click(IDC_DRIVING);
        QTest::keyClick(m_dlg.get(), Qt::Key_T);
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListingTrips(); }, 20000));
        ASSERT_EQ(List()->GetItemCount(), 1);
        EXPECT_EQ(List()->GetItemText(0, 0), ListDateText(Civil(c.first)).substr(5)) << "the camera's clock at first";
        DoubleClickRow(0);
        ASSERT_TRUE(m_dlg->IsTripOpen());
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardClock().LastProposal().proposed; }, 10000));
        EXPECT_EQ(m_dlg->CardClock().LastProposal().offsetMinutes, c.proposed);
        ASSERT_TRUE(WaitProcessingEvents([&] { return ClockButton()->isVisible(); }, 1000));
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 0; }, 3000));

        // Taken in the dialog while the first recording plays.
        m_script.PushDialogAnswer([](CDialogBase& d) {
            auto& dlg = dynamic_cast<CClockOffsetDlg&>(d);
            QTest::mouseClick(dlg.m_btnUseProposal, Qt::LeftButton);
            QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
            return IDCANCEL;  // not taken: the OK button ended it
        });
        QTest::mouseClick(ClockButton(), Qt::LeftButton);
        ASSERT_EQ(m_dlg->CardClock().OffsetMinutes(), c.proposed);
        ASSERT_EQ(m_dlg->TripMember(), 0) << "the first recording was left before the check";
        WaitForHold();
        Click(IDC_PAUSE);
        WaitForHold();
        ExpectShownTimes(c, 0);

        // Across the cut into the second recording.
        Click(IDC_PLAY);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TripMember() == 1; }, 10000)) << "the cut was never passed";
        ASSERT_TRUE(WaitProcessingEvents([&] { return Now() >= (kMemberSeconds + 1) * 1000; }, 5000));
        WaitForHold();
        Click(IDC_PAUSE);
        WaitForHold();
        ExpectShownTimes(c, 1);
        Click(IDC_STOP);
        WaitForHold();

        // Only the offset was kept: the card and the rest of the settings are as they were.
        EXPECT_EQ(Listing(card), cardBefore);
        EXPECT_EQ(FileText("config.cfg"), configBefore);
        EXPECT_EQ(WithoutCameraClock(FileText(profile)), WithoutCameraClock(profileBefore));
        int kept = 0;
        EXPECT_EQ(ReadCardClockOffset(CardIdentityOf(card.string()), &kept), StoredClockOffset::Set);
        EXPECT_EQ(kept, c.proposed);

        // The trip's telemetry export by the program, which reads the offset the window kept
        // from its own profile (named after it).
        const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
        if (!fs::exists(bin)) {
            ADD_FAILURE() << "blackbox-viewer is not built";
            continue;
        }
        fs::copy_file(profile, m_config / "blackbox-viewer.ini", fs::copy_options::overwrite_existing);
        const fs::path out = m_config / "out";
        fs::create_directories(out);
        int status = 0;
        const std::string said = Shell(Quote(bin) + " --card " + Quote(card.string()) + " --export-telemetry " +
                                           Quote(s_members[c.tag][1]) + " --trip --format gpx --to " +
                                           Quote(out.string()) + " 2>&1",
                                       &status);
        EXPECT_EQ(status, 0) << said;
        const std::string gpx = FileText(out / ("TRIP_" + std::string(c.first) + "-" +
                                                Stamp(Civil(c.first) + 2 * kMemberSeconds).substr(9) + ".gpx"));
        EXPECT_NE(gpx.find(std::string("<time>") + c.gpxStart + "</time></metadata>"), std::string::npos) << gpx;

        // The trip's clip by the program: its GPX's start, its first cue's clock and its
        // creation time (the moment the corrected local time is: the GPS's own UTC time).
        fs::remove_all(out);
        fs::create_directories(out);
        const std::string clipSaid = Shell(Quote(bin) + " --card " + Quote(card.string()) + " --export " +
                                               Quote(s_members[c.tag][0]) + " --trip --format mp4 --to " +
                                               Quote(out.string()) + " 2>&1",
                                           &status);
        EXPECT_EQ(status, 0) << clipSaid;
        fs::path mp4;
        for (const fs::directory_entry& e : fs::directory_iterator(out))
            if (e.path().extension() == ".mp4")
                mp4 = e.path();
        ASSERT_FALSE(mp4.empty()) << clipSaid;
        const std::string clipGpx = FileText(fs::path(mp4).replace_extension(".gpx"));
        EXPECT_NE(clipGpx.find(std::string("<time>") + c.gpxStart + "</time></metadata>"), std::string::npos) << clipGpx;
        if (HaveTool("ffmpeg") && HaveTool("ffprobe")) {
            std::string clock = c.from;
            std::replace(clock.begin(), clock.end(), '.', '/');
            const std::string srt = Shell("ffmpeg -v error -i " + Quote(mp4.string()) + " -map 0:s:0 -f srt - 2>&1", &status);
            EXPECT_NE(srt.find(clock), std::string::npos) << srt;
            const std::string created = Shell(
                "ffprobe -v error -show_entries format_tags=creation_time -of default=nw=1:nk=1 " + Quote(mp4.string()),
                &status);
            const std::tm utc = CivilFields(Civil(c.first) - int64_t(c.cameraZoneMinutes) * 60);
            char iso[40];
            std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S.000000Z\n", &utc);
            EXPECT_EQ(created, iso);
        }
        EXPECT_EQ(Listing(card), cardBefore) << "the exports wrote nothing on the card";
    }
}

// A new offset makes the trips' rows again: a trip the user opened on its recordings stays
// open, a closed one closed.
TEST_F(TripClockTest, ATripsRowStaysAsTheUserLeftItWhenTheOffsetChanges)
{
    const CameraCase& c = kCases[0];
    setenv("TZ", c.tz, 1);
    tzset();
    fs::remove_all(m_config);
    ASSERT_NO_FATAL_FAILURE(ShowWindowOn(s_cards[c.tag]));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != 0; }, 3000));
    Click(IDC_DRIVING);
    QTest::keyClick(m_dlg.get(), Qt::Key_T);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListingTrips(); }, 20000));
    ASSERT_EQ(List()->GetItemCount(), 1);
    const struct {
        bool open;
        int minutes;
        const char* start;
    } cases[] = {{true, 540, "12.30 05:00:00"}, {false, 60, "12.29 21:00:00"}, {true, -30, "12.29 19:30:00"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.minutes);
        List()->topLevelItem(0)->setExpanded(k.open);
        m_script.PushDialogAnswer([&](CDialogBase& d) {
            auto& dlg = dynamic_cast<CClockOffsetDlg&>(d);
            dlg.SetControlsMinutes(k.minutes);
            QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
            return IDCANCEL;  // not taken: the OK button ended it
        });
        m_dlg->OnClockOffsetCommand();
        ASSERT_EQ(m_dlg->CardClock().OffsetMinutes(), k.minutes);
        ASSERT_EQ(List()->GetItemCount(), 1);
        EXPECT_EQ(List()->GetItemText(0, 0), k.start);
        EXPECT_EQ(List()->topLevelItem(0)->isExpanded(), k.open);
    }
}

// A clip cut in the window, of a recording and of a trip, shows the card's corrected clock: its
// GPX's start, its cues and its creation time; its name keeps the camera's.
TEST_F(TripClockTest, AClipCutInTheWindowShowsTheCorrectedClock)
{
    const CameraCase& c = kCases[1];
    setenv("TZ", c.tz, 1);
    tzset();
    const fs::path card = s_cards[c.tag];
    const std::string first = s_members[c.tag][0];
    const struct {
        bool trip;
        std::string name;  // the clip's name, after the camera's clock
    } cases[] = {
        {false, ClipFileName(first, 0, kMemberSeconds)},
        {true, std::string("TRIP_") + c.first + "_" + std::string(c.first).substr(9) + "-" +
                   Stamp(Civil(c.first) + 2 * kMemberSeconds).substr(9) + ".mp4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(m_config);
        ASSERT_TRUE(WriteCardClockOffset(CardIdentityOf(card.string()), c.proposed));
        ASSERT_NO_FATAL_FAILURE(ShowWindowOn(card));
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != 0; }, 3000));
        if (k.trip) {
            Click(IDC_DRIVING);
            QTest::keyClick(m_dlg.get(), Qt::Key_T);
            ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsListingTrips(); }, 20000));
            DoubleClickRow(0);
            ASSERT_TRUE(m_dlg->IsTripOpen());
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenRecording(first));
        }
        WaitForHold();
        Click(IDC_PAUSE);
        WaitForHold();
        const fs::path out = m_config / "clips";
        fs::create_directories(out);
        m_script.PushDialogAnswer([&](CDialogBase& d) {
            d.GetDlgItemAs<QLineEdit>(CClipExportDlg::IDC_CLIP_FOLDER)->setText(QString::fromStdString(out.string()));
            d.GetDlgItemAs<QPushButton>(IDOK)->click();
            return IDCANCEL;  // not taken: the OK button ended it
        });
        m_dlg->OnExportClip();
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsExportingClip(); }, 30000));
        const ClipOutcome& o = m_dlg->LastClip();
        ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
        EXPECT_EQ(fs::path(o.path).filename().string(), k.name) << "named by the camera's clock";
        const std::string gpx = FileText(o.gpxPath);
        EXPECT_NE(gpx.find(std::string("<time>") + c.gpxStart + "</time></metadata>"), std::string::npos) << gpx;
        if (HaveTool("ffmpeg") && HaveTool("ffprobe")) {
            int status = 0;
            std::string clock = c.from;
            std::replace(clock.begin(), clock.end(), '.', '/');
            const std::string srt = Shell("ffmpeg -v error -i " + Quote(o.path) + " -map 0:s:0 -f srt - 2>&1", &status);
            EXPECT_NE(srt.find(clock), std::string::npos) << srt;
            const std::string created = Shell(
                "ffprobe -v error -show_entries format_tags=creation_time -of default=nw=1:nk=1 " + Quote(o.path),
                &status);
            EXPECT_EQ(created, "2026-12-28T23:00:00.000000Z\n");
        }
    }
}

}  // namespace
