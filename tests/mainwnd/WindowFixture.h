#pragma once
// The window suites' common ground: their environment (PrepareWindowSuite), the real main window
// offscreen with the steps a person takes in it (WindowTest), and the window on a card of two
// recordings made at test time (WindowFixture).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "platform/CardLib.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"
#include "platform/ui/VirtualKeys.h"
#include "telemetry_view/MapEngine.h"
#include "demo/DemoCard.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitProcessingEvents.h"
#include "tests/support/WindowStatePrint.h"

namespace window_fixture {

namespace fs = std::filesystem;

enum class Map { Engine, None };

// What every window suite sets once before its first window: English texts; the map as the
// viewer has it, with no internet (a browser profile of the tests' own and tiles, when a test
// asks for them, from an address that routes nowhere), or no map engine at all (the map pane
// then stays empty); the one QApplication; and a working folder of the process's own, where
// the window keeps its config.cfg. The map engine must be prepared before the QApplication is
// made: a suite without it run first in a process leaves the whole process without a map.
inline void PrepareWindowSuite(Map map = Map::Engine)
{
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    static const fs::path cache = fs::temp_directory_path() / ("bbv-window-cache-" + std::to_string(getpid()));
    static const fs::path work = fs::temp_directory_path() / ("bbv-window-work-" + std::to_string(getpid()));
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("BLACKBOX_TILE_URL", "http://192.0.2.1:9/{z}/{x}/{y}.png", 1);
    setenv("BLACKBOX_ONLINE", "0", 0);
    if (map == Map::Engine)
        PrepareMapEngine();
    TestApplication();
    static const bool moved = [] {
        fs::create_directories(work);
        fs::current_path(work);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(cache, ec);
            fs::remove_all(work, ec);
        });
        return true;
    }();
    (void)moved;
}

// A card folder of the process's own, named by tag, holding these demo recordings in REC/: made
// at the first call for the tag (later calls return it as it is), removed at exit.
inline fs::path CardOf(const std::string& tag, const std::vector<DemoRecordingSpec>& specs)
{
    static std::map<std::string, fs::path> made;
    if (const auto it = made.find(tag); it != made.end())
        return it->second;
    const fs::path dir = fs::temp_directory_path() / ("bbv-card-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "REC");
    for (const DemoRecordingSpec& spec : specs) {
        std::string error;
        EXPECT_TRUE(WriteDemoRecording((dir / "REC" / DemoRecordingFileName(spec)).string(), spec, &error)) << error;
    }
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& [name, folder] : made)
                fs::remove_all(folder, ec);
        });
    made[tag] = dir;
    return dir;
}

// A drive of three 3-second recordings (320x180 + 160x90) whose middle one the camera left cut
// short at 60 % of its bytes, in a card of its own named by tag; *members gets their names in
// order.
inline fs::path CutShortTripCard(const std::string& tag, std::vector<std::string>* members)
{
    const char* stamps[] = {"20261227_070000", "20261227_070003", "20261227_070006"};
    std::vector<DemoRecordingSpec> specs;
    members->clear();
    for (const char* stamp : stamps) {
        DemoRecordingSpec spec;
        spec.stamp = stamp;
        spec.seconds = 3;
        spec.frontWidth = 320, spec.frontHeight = 180, spec.rearWidth = 160, spec.rearHeight = 90;
        spec.minBytes = 2 * 1024 * 1024;  // still a recording's size once cut
        if (std::string(stamp) != stamps[0])
            spec.driveStart = stamps[0];
        specs.push_back(spec);
        members->push_back(DemoRecordingFileName(spec));
    }
    const fs::path card = CardOf(tag, specs);
    const fs::path middle = card / "REC" / (*members)[1];
    fs::resize_file(middle, fs::file_size(middle) * 6 / 10);
    return card;
}

// The real main window, offscreen, on a card the suite names; the test's modal questions
// answered by m_script. Test (UI) thread only.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts without the window's settings of a test before it.
        ::unlink("config.cfg");
        m_scope = std::make_unique<ModalUiScope>(&m_script);
    }

    void TearDown() override
    {
        m_dlg.reset();
        m_scope.reset();
    }

    // A new window (the one before it closed first), as at a start, on the card folder in use;
    // shown and exposed.
    void ShowWindow()
    {
        m_dlg.reset();
        m_dlg = std::make_unique<CSamplePlayerDlg>();
        m_dlg->OnInitDialog();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    // The same on this card.
    void ShowWindowOn(const fs::path& card)
    {
        m_dlg.reset();
        CardLib_SetCardFolder(card.string());
        ShowWindow();
    }

    template <class T = QWidget> T* Item(int id) { return m_dlg->GetDlgItemAs<T>(id); }
    void Click(int id)
    {
        QWidget* w = m_dlg->GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        ASSERT_TRUE(w->isEnabled()) << id;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    CRecordingListView* List() { return m_dlg->List(); }
    int Row(const std::string& name)
    {
        for (int i = 0; i < List()->GetItemCount(); ++i)
            if (List()->GetItemText(i, 1) == name)
                return i;
        return -1;
    }
    // Opens the row's recording as a person does: a double click that ends with the button up
    // (the simulated one leaves the toolkit's button state "held").
    void DoubleClickRow(int row)
    {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        const QRect r = List()->visualItemRect(item);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        ASSERT_GE(GetKeyState(VK_LBUTTON), 0);
        WaitForOpen();
    }
    // Lists the driving recordings and opens one by double-clicking its row.
    void OpenRecording(const std::string& name)
    {
        Click(IDC_DRIVING);
        const int row = Row(name);
        ASSERT_GE(row, 0) << name;
        QTreeWidgetItem* item = List()->topLevelItem(row);
        const QRect r = List()->visualItemRect(item);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        ASSERT_EQ(m_dlg->CurItem(), row);
        WaitForOpen();
    }
    // The open goes to the engine's control thread; the window shows it when it is done.
    void WaitForOpen() { ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsOpening(); }, 5000)); }
    bool PicturesArrive(CVideoPaneWidget* pane, int ms = 4000)
    {
        const uint64_t before = pane->Pane()->PresentCount();
        return WaitProcessingEvents([&] { return pane->Pane()->PresentCount() > before + 2; }, ms);
    }
    void WaitForHold() { ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsTransportHeld(); }, 3000)); }

    CScriptedModalUi m_script;
    std::unique_ptr<ModalUiScope> m_scope;
    std::unique_ptr<CSamplePlayerDlg> m_dlg;
};

// The window on a card of two recordings made at test time: a two-channel one (front 320 x 180,
// rear 160 x 90) and a one-channel one (front 240 x 136).
class WindowFixture : public WindowTest {
protected:
    static constexpr const char* kDual = "REC_20261228_100000_D.avi";
    static constexpr const char* kSingle = "REC_20261228_110000_S.avi";

    static void SetUpTestSuite()
    {
        PrepareWindowSuite();
        if (!s_card.empty())
            return;
        DemoRecordingSpec dual;
        dual.stamp = "20261228_100000";
        dual.seconds = 8;
        dual.frontWidth = 320, dual.frontHeight = 180, dual.rearWidth = 160, dual.rearHeight = 90;
        DemoRecordingSpec single = dual;
        single.stamp = "20261228_110000";
        single.dual = false;
        single.frontWidth = 240, single.frontHeight = 136;
        ASSERT_EQ(DemoRecordingFileName(dual), kDual);
        ASSERT_EQ(DemoRecordingFileName(single), kSingle);
        s_card = CardOf("window", {dual, single});
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        ShowWindowOn(s_card);
    }

    static inline fs::path s_card;
};

}  // namespace window_fixture
