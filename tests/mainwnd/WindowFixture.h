#pragma once
// The real main window, offscreen, on a card of two recordings made at test time: a
// two-channel one (front 320 x 180, rear 160 x 90) and a one-channel one (front 240 x 136).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "platform/CardLib.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"
#include "telemetry_view/MapEngine.h"
#include "tools/DemoCard.h"
#include "tests/support/TestApplication.h"

namespace window_fixture {

namespace fs = std::filesystem;

inline bool WaitFor(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QTest::qWait(10);
    return pred();
}

class WindowFixture : public ::testing::Test {
protected:
    static constexpr const char* kDual = "REC_20261228_100000_D.avi";
    static constexpr const char* kSingle = "REC_20261228_110000_S.avi";

    static void SetUpTestSuite()
    {
        setenv("BLACKBOX_AUDIO", "null", 0);
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // The map as the viewer has it, with no internet: a browser profile of the tests' own
        // and tiles, when a test asks for them, from an address that routes nowhere.
        static const fs::path cache = fs::temp_directory_path() / ("bbv-window-cache-" + std::to_string(getpid()));
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("BLACKBOX_TILE_URL", "http://192.0.2.1:9/{z}/{x}/{y}.png", 1);
        setenv("BLACKBOX_ONLINE", "0", 0);
        PrepareMapEngine();
        TestApplication();
        if (!s_card.empty())
            return;
        const fs::path work = fs::temp_directory_path() / ("bbv-window-work-" + std::to_string(getpid()));
        fs::create_directories(work);
        fs::current_path(work);
        const fs::path card = fs::temp_directory_path() / ("bbv-window-card-" + std::to_string(getpid()));
        fs::remove_all(card);
        fs::create_directories(card / "REC");
        DemoRecordingSpec dual;
        dual.stamp = "20261228_100000";
        dual.seconds = 8;
        dual.frontWidth = 320, dual.frontHeight = 180, dual.rearWidth = 160, dual.rearHeight = 90;
        DemoRecordingSpec single = dual;
        single.stamp = "20261228_110000";
        single.dual = false;
        single.frontWidth = 240, single.frontHeight = 136;
        std::string error;
        ASSERT_EQ(DemoRecordingFileName(dual), kDual);
        ASSERT_EQ(DemoRecordingFileName(single), kSingle);
        ASSERT_TRUE(WriteDemoRecording((card / "REC" / kDual).string(), dual, &error)) << error;
        ASSERT_TRUE(WriteDemoRecording((card / "REC" / kSingle).string(), single, &error)) << error;
        s_card = card;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_card, ec);
            fs::remove_all(cache, ec);
            fs::remove_all(fs::temp_directory_path() / ("bbv-window-work-" + std::to_string(getpid())), ec);
        });
    }

    void SetUp() override
    {
        // The window keeps its own settings in ./config.cfg: every test starts without one,
        // in a working folder of the suite's own.
        ::unlink("config.cfg");
        m_scope = std::make_unique<ModalUiScope>(&m_script);
        CardLib_SetCardFolder(s_card.string());
        m_dlg = std::make_unique<CSamplePlayerDlg>();
        m_dlg->OnInitDialog();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDown() override
    {
        m_dlg.reset();
        m_scope.reset();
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
    void WaitForOpen() { ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsOpening(); }, 5000)); }
    bool PicturesArrive(CVideoPaneWidget* pane, int ms = 4000)
    {
        const uint64_t before = pane->Pane()->PresentCount();
        return WaitFor([&] { return pane->Pane()->PresentCount() > before + 2; }, ms);
    }
    void WaitForHold() { ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsTransportHeld(); }, 3000)); }

    static inline fs::path s_card;
    CScriptedModalUi m_script;
    std::unique_ptr<ModalUiScope> m_scope;
    std::unique_ptr<CSamplePlayerDlg> m_dlg;
};

}  // namespace window_fixture
