/*
 * Returns the folder of the demo card and, when the card has to be made first, shows a window
 * meanwhile. Ensure builds the dialog on its own stack, runs EnsureDemoCard on a worker thread and
 * keeps the UI thread in a nested event loop. For each step reported, the worker builds the
 * sentence and queues it to the UI thread together with the bar's new value. A final queued quit
 * ends the loop, and the join after it makes the worker's results ready to read.
 */
#include "mainwnd/CDemoCardProgress.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>
#include <thread>

#include "demo/DemoCardFolder.h"
#include "platform/Lang.h"
#include "platform/ui/DialogStyle.h"

namespace {

// Kind 1 and each value without a case of its own are worded as driving.
QString KindText(int kind, bool korean)
{
    switch (kind) {
    case 0: return korean ? QString::fromUtf8("이벤트") : QStringLiteral("event");
    case 2: return korean ? QString::fromUtf8("주차") : QStringLiteral("parking");
    case 3: return korean ? QString::fromUtf8("수동") : QStringLiteral("user");
    default: return korean ? QString::fromUtf8("주행") : QStringLiteral("driving");
    }
}

}  // namespace

QString CDemoCardProgress::StepSentence(const DemoCardStep& step, bool korean)
{
    // Each arg call fills the lowest placeholder still open, so the calls follow the numbers and
    // not the words. With 3 of 10 done, the Korean text takes 10 first and then 3, the English one
    // 3 and then 10.
    const DemoRecordingSpec& s = step.spec;
    if (korean)
        return QString::fromUtf8("녹화 %1개 중 %2번째 완료: %3 %4초, %5, %6.")
            .arg(step.total)
            .arg(step.done)
            .arg(KindText(s.kind, true))
            .arg(s.seconds)
            .arg(s.dual ? QString::fromUtf8("전방·후방 카메라") : QString::fromUtf8("전방 카메라"))
            .arg(s.gps ? QString::fromUtf8("GPS 포함") : QString::fromUtf8("GPS 없음"));
    return QStringLiteral("Recording %1 of %2 is ready: %3 seconds of %4, %5, %6.")
        .arg(step.done)
        .arg(step.total)
        .arg(s.seconds)
        .arg(KindText(s.kind, false))
        .arg(s.dual ? QStringLiteral("front and rear camera") : QStringLiteral("front camera only"))
        .arg(s.gps ? QStringLiteral("with GPS") : QStringLiteral("without GPS"));
}

std::string CDemoCardProgress::Ensure(std::string* error, bool small)
{
    // A complete card is returned without a window, and small plays no part in that case.
    if (DemoCardIsComplete())
        return DemoCardFolder();

    const bool korean = PrimaryLangId(GetUserDefaultLangID()) == LANG_KOREAN;
    // The bar ends at this count, so small has to be the same value here and in the EnsureDemoCard
    // call below.
    const int total = DemoCardRecordingCount(small);
    QDialog dlg;
    dlg.setObjectName("DemoCardProgress");
    dlg.setWindowTitle("blackbox-viewer");
    // The encoders cannot be stopped half-way: no Cancel, no close button.
    dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ApplySkinDialogStyle(&dlg);
    dlg.setStyleSheet(dlg.styleSheet() +
                      QStringLiteral("QProgressBar { background-color: #202428; color: #ffffff; border: 1px solid #4a525c;"
                                     " border-radius: 3px; text-align: center; min-height: 1.4em; }"
                                     "QProgressBar::chunk { background-color: #3d8bfd; border-radius: 2px; }"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(korean ? QString::fromUtf8("처음 한 번만 데모 카드를 만듭니다...")
                                      : QStringLiteral("Making the demo card (only at the first start)..."));
    heading->setObjectName("heading");
    auto* bar = new QProgressBar;
    bar->setRange(0, total);
    bar->setValue(0);
    bar->setFormat(korean ? QString::fromUtf8("%v / %m") : QStringLiteral("%v of %m"));
    auto* step = new QLabel(korean ? QString::fromUtf8("녹화 %1개 중 0개 완료.").arg(total)
                                   : QStringLiteral("0 of %1 recordings made.").arg(total));
    step->setObjectName("step");
    // As wide as the longest sentence from the start, so the window never grows while shown.
    DemoCardStep longest;
    // Using total for both counts reserves the digits of the largest one, and 100 reserves three
    // digits for the seconds.
    longest.done = longest.total = total;
    longest.spec.kind = 2;
    longest.spec.seconds = 100;
    step->setMinimumWidth(step->fontMetrics().horizontalAdvance(StepSentence(longest, korean)) + 8);
    layout->addWidget(heading);
    layout->addWidget(bar);
    layout->addWidget(step);
    // The window takes the size its parts need: nothing is cut off, in either language.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dlg.show();

    // The wait hangs on this loop and not on the dialog, so hiding the dialog does not end it.
    QEventLoop loop;
    QPointer<QProgressBar> targetBar(bar);
    QPointer<QLabel> targetStep(step);
    std::string folder, why;
    // The lambda refers to folder, why, dlg and loop on this stack. The thread must therefore be
    // joined before the function returns.
    std::thread worker([&] {
        folder = EnsureDemoCard(&why, [&](const DemoCardStep& s) {
            std::fprintf(stderr, "making demo card: %s\n", s.line.c_str());
            // Text and count are copied into the queued call, which may run after the callback has
            // returned and s is no longer valid.
            const QString text = StepSentence(s, korean);
            const int done = s.done;
            QMetaObject::invokeMethod(
                &dlg,
                [targetBar, targetStep, text, done] {
                    if (targetBar)
                        targetBar->setValue(done);
                    if (targetStep)
                        targetStep->setText(text);
                },
                Qt::QueuedConnection);
        }, small);
        // Queued behind the step updates, so those are delivered first. It also stays pending if
        // the worker finishes before loop.exec() starts, where a direct quit would have no effect
        // and the loop would go on waiting.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    dlg.hide();
    // An empty folder is the sign of failure. On success *error is left untouched, and error may
    // be null.
    if (folder.empty() && error)
        *error = why;
    return folder;
}
