// The telemetry scan of a whole recording: every line in file order with its offset, read on a
// handle of its own; the G-sensor events of a recording with a hard stop; a scan that is
// cancelled or meets a read error; the worker-thread form.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "media/CTelemetryScan.h"
#include "media/GSensorEvents.h"
#include "platform/CardLib.h"
#include "demo/DemoCard.h"
#include "demo/DemoDrive.h"

namespace fs = std::filesystem;

namespace {

const int kSeconds = 12;

class TelemetryScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_card = new std::string(fs::temp_directory_path() / ("bbv-scan-" + std::to_string(getpid())));
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(*s_card + "/" + sub);
        DemoRecordingSpec spec;
        spec.kind = 0;
        spec.stamp = "20261226_101010";
        spec.seconds = kSeconds;
        spec.frontWidth = 320;
        spec.frontHeight = 180;
        spec.rearWidth = 160;
        spec.rearHeight = 90;
        spec.hardBraking = true;
        spec.invalidGpsAtStart = true;
        s_name = new std::string(DemoRecordingFileName(spec));
        std::string error;
        ASSERT_TRUE(WriteDemoRecording(*s_card + "/EVENT/" + *s_name, spec, &error)) << error;
        CardLib_SetCardFolder(*s_card);
    }
    static void TearDownTestSuite()
    {
        CardLib_SetReadHook(nullptr);
        CardLib_SetCardFolder(std::string());
        fs::remove_all(*s_card);
        delete s_card;
        delete s_name;
    }
    static std::string* s_card;
    static std::string* s_name;
};
std::string* TelemetryScanTest::s_card = nullptr;
std::string* TelemetryScanTest::s_name = nullptr;

}  // namespace

TEST_F(TelemetryScanTest, EveryLineInFileOrderWithItsOffset)
{
    const TelemetryScanResult r = CTelemetryScan::Scan(*s_name);
    ASSERT_TRUE(r.complete) << r.error;
    EXPECT_EQ(r.fps, 30);
    EXPECT_EQ(r.gsensor.size(), size_t(kSeconds * DemoDrive::kGLinesPerSecond));
    EXPECT_EQ(r.gps.size(), size_t(kSeconds));  // one fix a second
    EXPECT_EQ(r.lines.size(), r.gsensor.size() + r.gps.size());
    for (size_t i = 1; i < r.lines.size(); ++i)
        ASSERT_LE(r.lines[i - 1].ms, r.lines[i].ms) << "line " << i;
    EXPECT_LT(r.lines.front().ms, 200);
    EXPECT_GT(r.lines.back().ms, (kSeconds - 1) * 1000);
    EXPECT_LE(r.lines.back().ms, kSeconds * 1000);
    // The G-sensor samples are about 100 ms apart, as the camera wrote them.
    EXPECT_NEAR(double(r.gsensor.back().ms - r.gsensor.front().ms) / double(r.gsensor.size() - 1), 100.0, 5.0);
    // The 'V' fixes at the start are kept, marked invalid; the later ones are valid.
    EXPECT_FALSE(r.gps.front().fix.m_bValid);
    EXPECT_TRUE(r.gps.back().fix.m_bValid);
    EXPECT_NEAR(r.gps.back().fix.GetLatitudeDegrees(), DemoDrive::kBaseLatitude, 0.05);
}

// A sample byte of 0x00 is a value (an axis at +128 steps, saturated), not the end of the line.
TEST_F(TelemetryScanTest, SaturatedSamplesAreKept)
{
    const std::string copy = "REC_20261226_111111_D.avi";
    std::string bytes;
    {
        std::ifstream in(*s_card + "/EVENT/" + *s_name, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The first G-sensor line: a "03tx" chunk of 4 bytes starting with 'M'. X and Z saturate.
    size_t at = 0;
    for (at = bytes.find("03tx"); at != std::string::npos; at = bytes.find("03tx", at + 4))
        if (bytes.compare(at + 4, 4, std::string("\x04\0\0\0", 4)) == 0 && bytes[at + 8] == 'M')
            break;
    ASSERT_NE(at, std::string::npos);
    bytes[at + 9] = '\0';
    bytes[at + 11] = '\0';
    std::ofstream(*s_card + "/REC/" + copy, std::ios::binary) << bytes;

    const TelemetryScanResult r = CTelemetryScan::Scan(copy);
    fs::remove(*s_card + "/REC/" + copy);
    ASSERT_TRUE(r.complete) << r.error;
    ASSERT_EQ(r.gsensor.size(), size_t(kSeconds * DemoDrive::kGLinesPerSecond)) << "no sample lost";
    EXPECT_EQ(r.gsensor.front().x, 128);
    EXPECT_EQ(r.gsensor.front().z, 128);
    EXPECT_EQ(r.lines.size(), r.gsensor.size() + r.gps.size());
}

TEST_F(TelemetryScanTest, TheHardStopIsOneEventAtItsTime)
{
    const TelemetryScanResult r = CTelemetryScan::Scan(*s_name);
    ASSERT_TRUE(r.complete) << r.error;
    DemoDrive::Params p;
    p.kind = 0;
    p.seconds = kSeconds;
    p.hardBraking = true;
    const double brake = DemoDrive(p).BrakeTime();
    ASSERT_GT(brake, 0);
    const std::vector<int64_t> marks = FindGSensorEvents(r.gsensor);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(double(marks[0]) / 1000.0, brake, 0.5);
}

TEST_F(TelemetryScanTest, ReadErrorsAndCancelEndTheScanIncomplete)
{
    // The middle of the file cannot be read; its headers and index can.
    CardLib_SetReadHook([](const char*, uint64_t offset, size_t) { return offset < 200000 || offset >= 300000; });
    const TelemetryScanResult failed = CTelemetryScan::Scan(*s_name);
    CardLib_SetReadHook(nullptr);
    EXPECT_FALSE(failed.complete);
    EXPECT_EQ(failed.error, "read error");

    std::atomic<bool> cancel{true};
    const TelemetryScanResult cancelled = CTelemetryScan::Scan(*s_name, &cancel);
    EXPECT_FALSE(cancelled.complete);
    EXPECT_EQ(cancelled.error, "cancelled");

    const TelemetryScanResult missing = CTelemetryScan::Scan("EVENT_20000101_000000_D.avi");
    EXPECT_FALSE(missing.complete);
    EXPECT_FALSE(missing.error.empty());
}

TEST_F(TelemetryScanTest, OnItsWorkerThreadOnlyTheLatestScanReports)
{
    std::mutex lock;
    std::condition_variable cv;
    std::vector<uint64_t> reported;
    size_t lines = 0;
    {
        CTelemetryScan scan;
        auto done = [&](uint64_t generation, std::shared_ptr<const TelemetryScanResult> r) {
            std::lock_guard<std::mutex> g(lock);
            reported.push_back(generation);
            lines = r->lines.size();
            cv.notify_all();
        };
        scan.Start(*s_name, done);
        const uint64_t second = scan.Start(*s_name, done);  // the first is cancelled
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(20), [&] {
            return !reported.empty() && reported.back() == second;
        }));
    }
    EXPECT_GT(lines, 0u);
    // The first scan either finished before the second started, or was cancelled unreported.
    EXPECT_LE(reported.size(), 2u);
}
