// The real main window, offscreen, with recordings that cannot be played: unreadable files, a
// name the card reader cannot take, reads that fail in the middle and a card that goes away.
// Each is told in the window's status line; nothing cycles for ever.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "platform/CardLib.h"
#include "platform/ui/CScriptedModalUi.h"
#include "demo/DemoCard.h"
#include "platform/ui/ModalUi.h"
#include "demo/DemoCard.h"
#include "tests/support/RecordingDamage.h"
#include "tests/mainwnd/WindowFixture.h"

namespace fs = std::filesystem;

namespace {

// Reads of one file fail from a byte offset on (a card fault in the middle of a recording).
std::mutex g_faultLock;  // guards g_faultPath
std::string g_faultPath;
std::atomic<uint64_t> g_faultFrom{0}, g_faultUntil{0};
bool FailingRead(const char* path, uint64_t offset, size_t length)
{
    std::lock_guard<std::mutex> g(g_faultLock);
    return !(g_faultPath == path && offset + length > g_faultFrom.load() && offset < g_faultUntil.load());
}
// Reads of the frame data from `from` on fail; the index at the end still reads, as a card whose
// sectors go bad in the middle of a recording would give it (the open reads the index).
void FailReadsOf(const std::string& path, uint64_t from)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    ASSERT_LT(from, index);
    {
        std::lock_guard<std::mutex> g(g_faultLock);
        g_faultPath = path;
    }
    g_faultFrom.store(from);
    g_faultUntil.store(index);
    CardLib_SetReadHook(&FailingRead);
}

class PlaybackFailures : public window_fixture::WindowTest {
protected:
    static void SetUpTestSuite()
    {
        window_fixture::PrepareWindowSuite(window_fixture::Map::None);
        s_recording = fs::temp_directory_path() / ("bbv-failures-rec-" + std::to_string(getpid()) + ".avi");
        DemoRecordingSpec spec;
        spec.kind = 1;
        spec.stamp = "20261227_100000";
        spec.seconds = 4;
        spec.frontWidth = 320;
        spec.frontHeight = 180;
        spec.rearWidth = 160;
        spec.rearHeight = 90;
        std::string error;
        ASSERT_TRUE(WriteDemoRecording(s_recording.string(), spec, &error)) << error;
    }
    static void TearDownTestSuite() { fs::remove(s_recording); }

    void SetUp() override
    {
        WindowTest::SetUp();
        m_card = fs::temp_directory_path() / ("bbv-failures-card-" + std::to_string(getpid()));
        fs::remove_all(m_card);
        fs::create_directories(m_card / "REC");
    }
    void TearDown() override
    {
        m_dlg.reset();
        CardLib_SetReadHook(nullptr);
        WindowTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_card, ec);
    }

    // A playable copy of the 4 s recording under this name.
    void Recording(const std::string& name) { fs::copy_file(s_recording, m_card / "REC" / name); }
    // A file listed by its size that is no recording at all.
    void Garbage(const std::string& name)
    {
        const fs::path p = m_card / "REC" / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a recording", f);
        std::fclose(f);
        fs::resize_file(p, 600 * 1024);
    }
    void Open()
    {
        ShowWindowOn(m_card);
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_DRIVING), Qt::LeftButton);
    }
    bool PlayVisible() { return !m_dlg->GetDlgItem(IDC_PLAY)->isHidden(); }
    bool PicturesArrive(int ms = 3000)
    {
        const uint64_t before = m_dlg->FrontPane()->Pane()->PresentCount();
        return WaitProcessingEvents([&] { return m_dlg->FrontPane()->Pane()->PresentCount() > before + 2; }, ms);
    }
    std::string Status() { return m_dlg->StatusMessage().toStdString(); }
    // The brightest grey level drawn in a row (white text: 255; a dimmed row stays far below).
    int RowBrightness(int row)
    {
        const QImage img = List()->viewport()->grab(List()->visualItemRect(List()->topLevelItem(row))).toImage();
        int best = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                best = std::max(best, qGray(img.pixel(x, y)));
        return best;
    }
    // Drawn dimmed with the reason as the tooltip of every column, or drawn as usual with none.
    void ExpectFailedRow(int row, const std::string& reason)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(List()->Failure(row).toStdString(), reason);
        QTreeWidgetItem* item = List()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        for (int c : {0, 2, 3})
            EXPECT_EQ(item->toolTip(c).toStdString(), reason) << "column " << c;
        if (reason.empty())
            EXPECT_GT(RowBrightness(row), 200) << "drawn as usual";
        else
            EXPECT_LT(RowBrightness(row), 120) << "dimmed";
    }

    static fs::path s_recording;
    fs::path m_card;
};

fs::path PlaybackFailures::s_recording;

TEST_F(PlaybackFailures, ARoundOfUnplayableRecordingsStopsAndSaysSo)
{
    Garbage("REC_20261228_120000_D.avi");
    Recording("REC_20261228_110000,D.avi");  // a recording, under a name the reader cuts
    std::FILE* f = std::fopen((m_card / "REC" / "REC_20261228_100000_D.avi").c_str(), "wb");
    ASSERT_NE(f, nullptr);  // zero length: listed after its probe
    std::fclose(f);
    Open();
    ASSERT_TRUE(WaitProcessingEvents([&] { return List()->GetItemCount() == 3; }, 5000));  // after the probe

    DoubleClickRow(0);
    ASSERT_TRUE(WaitProcessingEvents([&] { return PlayVisible() && m_dlg->CurItem() == -1; }, 8000)) << Status();
    EXPECT_EQ(Status(), "None of the 3 recordings in the list can be played");
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    EXPECT_TRUE(m_dlg->FrontPane()->isHidden());
    EXPECT_EQ(m_dlg->LabelText(IDC_TOTAL), "00:00:00") << "no length of a recording that never opened";
    // And it stays stopped: no further round.
    const int selected = List()->GetFirstSelected();
    QTest::qWait(1200);
    EXPECT_EQ(m_dlg->CurItem(), -1);
    EXPECT_EQ(List()->GetFirstSelected(), selected);
    EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Stopped);
    EXPECT_TRUE(m_script.Asked().empty()) << "no message box per file";
}

TEST_F(PlaybackFailures, AnUnplayableRecordingIsSkippedWithItsNameAndReason)
{
    Recording("REC_20261227_100000_D.avi");
    Garbage("REC_20261228_120000_D.avi");
    Open();
    ASSERT_EQ(Row("REC_20261228_120000_D.avi"), 0);

    DoubleClickRow(0);
    // NEXT from the newest wraps to the oldest: the playable one.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CurItem() == 1; }, 5000));
    EXPECT_TRUE(PicturesArrive());
    EXPECT_EQ(Status(), "Skipped REC_20261228_120000_D.avi: not a recording (no RIFF AVI data)");
    EXPECT_TRUE(m_script.Asked().empty());

    // The list keeps saying so: the row that failed is dimmed with the reason as its tooltip,
    // also after the list has been filled again for another kind and back.
    ExpectFailedRow(0, "not a recording (no RIFF AVI data)");
    ExpectFailedRow(1, "");
    QTest::mouseClick(m_dlg->GetDlgItem(IDC_ALL), Qt::LeftButton);
    QTest::mouseClick(m_dlg->GetDlgItem(IDC_DRIVING), Qt::LeftButton);
    ASSERT_EQ(Row("REC_20261228_120000_D.avi"), 0);
    ExpectFailedRow(0, "not a recording (no RIFF AVI data)");
    ExpectFailedRow(1, "");
}

TEST_F(PlaybackFailures, DoubleClickRefusesANameTheReaderWouldCut)
{
    Recording("REC_20261227_100000_D.avi");
    Recording("REC_20261228_120000 D.avi");
    Open();
    const int playable = Row("REC_20261227_100000_D.avi");
    const int spaced = Row("REC_20261228_120000 D.avi");
    ASSERT_GE(spaced, 0);
    DoubleClickRow(playable);
    ASSERT_TRUE(PicturesArrive());

    DoubleClickRow(spaced);
    EXPECT_NE(Status().find("Not opened REC_20261228_120000 D.avi: its name holds a comma or space"), std::string::npos)
        << Status();
    EXPECT_EQ(m_dlg->CurItem(), playable) << "the playing recording goes on";
    EXPECT_TRUE(PicturesArrive());
    ExpectFailedRow(spaced, "its name holds a comma or space (the card reader would read what follows as a list index)");
    ExpectFailedRow(playable, "");
}

// An open of a name the card reader would cut (reached by moving through the list) scans no
// telemetry: the cut name would have scanned another recording and put its marks on the bar.
TEST_F(PlaybackFailures, ARefusedNameScansNoTelemetry)
{
    Recording("REC_20261227_100000_D.avi");
    Recording("REC_20261228_120000,D.avi");
    Open();
    DoubleClickRow(Row("REC_20261227_100000_D.avi"));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    m_dlg->OpenRecording("REC_20261228_120000,D.avi");
    EXPECT_EQ(m_dlg->TelemetryScan(), nullptr);
    QTest::qWait(500);
    EXPECT_EQ(m_dlg->TelemetryScan(), nullptr) << "no scan result arrived for the refused name";
    EXPECT_TRUE(m_dlg->EventMarks().empty());
}

// A bad card region inside a recording: it plays to its end over the gap, and the window says
// that it was not whole before it moves on.
TEST_F(PlaybackFailures, ARecordingPlayedWithGapsSaysSoAtItsEnd)
{
    const std::string damaged = "REC_20261227_090000_D.avi";
    const std::string other = "REC_20261227_100000_D.avi";
    Recording(other);
    {
        std::ifstream in(s_recording, std::ios::binary);
        damage::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        damage::AviLayout layout;
        ASSERT_TRUE(damage::ReadAviLayout(bytes, &layout));
        const size_t n = layout.chunks.size();
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(layout.chunks[n * 3 / 10].at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(layout.chunks[n * 5 / 10].at), 0);
        std::ofstream(m_card / "REC" / damaged, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Open();
    const int row = Row(damaged);
    ASSERT_EQ(row, 1);
    DoubleClickRow(row);
    ASSERT_TRUE(PicturesArrive()) << Status();
    EXPECT_TRUE(Status().empty()) << Status();
    ASSERT_TRUE(WaitProcessingEvents([&] { return !Status().empty(); }, 8000));
    EXPECT_EQ(Status().rfind(damaged + " played with gaps: ", 0), 0u) << Status();
    EXPECT_NE(Status().find(" frames damaged or too large"), std::string::npos) << Status();
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->CurItem() == 0; }, 3000)) << "the next recording plays";
    EXPECT_TRUE(PicturesArrive());
    EXPECT_TRUE(m_script.Asked().empty()) << "no message box";
}

TEST_F(PlaybackFailures, ReadsThatFailInTheMiddleEndWithAMessage)
{
    const struct {
        const char* what;
        bool readsFail;  // the card's reads fail from the middle of the recording on
        bool cardGoes;   // the card's folder disappears too
    } cases[] = {
        {"read error", true, false},
        {"card pulled", true, true},
        // The open file still reads to its end (as a folder removed under an open file does):
        // the recording ends whole, and there is nothing to move on to.
        {"card gone, recording read whole", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dlg.reset();
        CardLib_SetReadHook(nullptr);
        fs::remove_all(m_card);
        fs::create_directories(m_card / "REC");
        const std::string failing = "REC_20261227_090000_D.avi";
        const std::string other = "REC_20261227_100000_D.avi";
        Recording(failing);
        Recording(other);
        Open();
        const int row = Row(failing);
        ASSERT_EQ(row, 1);
        // The reader runs ahead of the pictures: the reads fail before the first half has played.
        if (c.readsFail)
            FailReadsOf((m_card / "REC" / failing).string(), fs::file_size(m_card / "REC" / failing) * 6 / 10);
        DoubleClickRow(row);
        ASSERT_TRUE(PicturesArrive()) << Status();
        EXPECT_TRUE(Status().empty()) << Status();
        if (c.cardGoes) {
            fs::remove_all(m_card);
            ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() == 0; }, 2500));
        }
        ASSERT_TRUE(WaitProcessingEvents([&] { return !Status().empty(); }, 8000));
        if (c.readsFail) {
            EXPECT_NE(Status().find("Playback of " + failing + " stopped at 00:00:0"), std::string::npos) << Status();
            EXPECT_NE(Status().find("a read from the card failed"), std::string::npos) << Status();
        } else {
            EXPECT_EQ(Status(), "Playback stopped: there is no card");
        }
        if (c.cardGoes) {
            EXPECT_TRUE(WaitProcessingEvents([&] { return PlayVisible(); }, 2000)) << "stopped: nothing more can be read";
            EXPECT_EQ(m_dlg->CurItem(), -1);
            // A row of the card that went, opened by hand: nothing plays, and the line says why.
            DoubleClickRow(Row(other));
            EXPECT_EQ(Status(), "Not opened " + other + ": there is no card");
        } else {
            EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->CurItem() == 0; }, 3000)) << "the next recording plays";
            EXPECT_TRUE(PicturesArrive());
            EXPECT_EQ(List()->Failure(row).toStdString().rfind("stopped at 00:00:0", 0), 0u) << List()->Failure(row).toStdString();
            EXPECT_NE(List()->Failure(row).toStdString().find("a read from the card failed"), std::string::npos);
            EXPECT_LT(RowBrightness(row), 120) << "dimmed";
            EXPECT_TRUE(List()->Failure(0).isEmpty());
        }
        EXPECT_TRUE(m_script.Asked().empty());
    }
}

}  // namespace
