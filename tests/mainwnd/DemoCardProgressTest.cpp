// The first start's demo card is made under a progress window that steps once per recording;
// a later start finds the card complete and shows no window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "mainwnd/CDemoCardProgress.h"
#include "mainwnd/ViewerCommands.h"
#include "tools/DemoCard.h"
#include "tests/support/TestApplication.h"

namespace fs = std::filesystem;

namespace {

// Watches the progress window while the card is made: the largest value it showed and whether
// it was on screen.
struct ProgressWatch {
    int maxValue = -1;
    int maximum = -1;
    bool seen = false;
    QTimer timer;
    ProgressWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* p = qobject_cast<QProgressDialog*>(w);
                if (p && p->objectName() == "DemoCardProgress" && p->isVisible() && !seen) {
                    seen = true;
                    maximum = p->maximum();
                    maxValue = p->value();
                    // Every later step, also those that land just before the window closes.
                    if (auto* bar = p->findChild<QProgressBar*>())
                        QObject::connect(bar, &QProgressBar::valueChanged,
                                         [this](int v) { maxValue = std::max(maxValue, v); });
                }
            }
        });
        timer.start(5);
    }
};

}  // namespace

TEST(DemoCardProgress, FirstStartShowsEachRecordingThenLaterStartsShowNothing)
{
    TestApplication();
    const fs::path cache = fs::temp_directory_path() / ("bbv-democard-cache-" + std::to_string(getpid()));
    fs::remove_all(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);

    std::string error;
    std::string folder;
    {
        ProgressWatch watch;
        folder = CDemoCardProgress::Ensure(&error, true);
        ASSERT_FALSE(folder.empty()) << error;
        EXPECT_TRUE(watch.seen);
        EXPECT_EQ(watch.maximum, DemoCardRecordingCount(true));
        EXPECT_EQ(watch.maxValue, DemoCardRecordingCount(true));
    }
    EXPECT_EQ(folder, DemoCardFolder());
    EXPECT_TRUE(DemoCardIsComplete());
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "REC"));

    {
        ProgressWatch watch;
        EXPECT_EQ(CDemoCardProgress::Ensure(&error, true), folder);
        QApplication::processEvents();
        EXPECT_FALSE(watch.seen);
    }
    fs::remove_all(cache);
}

TEST(DemoCardProgress, AFolderThatCannotBeMadeIsReported)
{
    TestApplication();
    const fs::path file = fs::temp_directory_path() / ("bbv-democard-file-" + std::to_string(getpid()));
    { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_TRUE(f); std::fclose(f); }
    setenv("XDG_CACHE_HOME", file.c_str(), 1);  // a file where the cache folder should be
    std::string error;
    EXPECT_EQ(CDemoCardProgress::Ensure(&error, true), "");
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    fs::remove(file);
}
