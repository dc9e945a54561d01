// The first start's demo card is made under a progress window that steps once per recording;
// a later start finds the card complete and shows no window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QLabel>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "mainwnd/CDemoCardProgress.h"
#include "demo/DemoCardFolder.h"
#include "tests/support/TestApplication.h"

namespace fs = std::filesystem;

namespace {

// Watches the progress window while the card is made: the largest value it showed, whether it
// was on screen, every sentence it showed, and whether anything of it was ever cut off.
struct ProgressWatch {
    int maxValue = -1;
    int maximum = -1;
    bool seen = false;
    std::vector<QString> sentences;
    std::vector<std::string> cutOff;
    QTimer timer;
    QWidget* window = nullptr;

    void Look()
    {
        // Every part whole inside the window, every text with the height its lines need.
        const QRect inside = window->rect();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (!inside.contains(w->geometry()))
                cutOff.push_back(w->metaObject()->className());
            if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap() && l->height() < l->heightForWidth(l->width()))
                cutOff.push_back("text of " + l->objectName().toStdString());
        }
    }
    ProgressWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "DemoCardProgress" || !w->isVisible() || seen)
                    continue;
                auto* bar = w->findChild<QProgressBar*>();
                auto* step = w->findChild<QLabel*>("step");
                if (!bar || !step)
                    continue;
                seen = true;
                window = w;
                maximum = bar->maximum();
                maxValue = bar->value();
                // Every later step, also those that land just before the window closes.
                QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { maxValue = std::max(maxValue, v); });
                QObject::connect(&timer, &QTimer::timeout, [this, step] {
                    if (window && window->isVisible()) {
                        if (sentences.empty() || sentences.back() != step->text())
                            sentences.push_back(step->text());
                        Look();
                    }
                });
            }
        });
        timer.start(5);
    }
};

}  // namespace

TEST(DemoCardProgress, FirstStartShowsEachRecordingThenLaterStartsShowNothing)
{
    TestApplication();
    const struct {
        const char* lang;
        const char* sentence;  // a word every step's sentence holds
    } languages[] = {{"en_US.UTF-8", "of"}, {"ko_KR.UTF-8", "녹화"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        setenv("LANG", l.lang, 1);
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
            EXPECT_TRUE(watch.cutOff.empty()) << watch.cutOff.front();
            ASSERT_FALSE(watch.sentences.empty());
            // Plain sentences, never the engine's log lines.
            for (const QString& s : watch.sentences) {
                SCOPED_TRACE(s.toStdString());
                EXPECT_TRUE(s.contains(QString::fromUtf8(l.sentence)));
                for (const char* raw : {"[", "bytes", ".avi", "2ch", "1ch", "/"})
                    EXPECT_FALSE(s.contains(QString::fromUtf8(raw))) << raw;
            }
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
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST(DemoCardProgress, EachRecordingIsOnePlainSentence)
{
    DemoCardStep step;
    step.done = 3;
    step.total = 10;
    step.spec.kind = 0;
    step.spec.seconds = 20;
    step.spec.dual = false;
    step.spec.gps = false;
    step.name = "EVENT_20261225_091722_S.avi";
    step.line = "[3/10] EVENT/EVENT_20261225_091722_S.avi 20 s 1ch 6928938 bytes (2.7 s)";
    EXPECT_EQ(CDemoCardProgress::StepSentence(step, false).toStdString(),
              "Recording 3 of 10 is ready: 20 seconds of event, front camera only, without GPS.");
    step.spec.kind = 1;
    step.spec.dual = true;
    step.spec.gps = true;
    EXPECT_EQ(CDemoCardProgress::StepSentence(step, true).toStdString(),
              "녹화 10개 중 3번째 완료: 주행 20초, 전방·후방 카메라, GPS 포함.");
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
