#include "mainwnd/CDemoCardProgress.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "mainwnd/ViewerCommands.h"
#include "platform/Lang.h"
#include "tools/DemoCard.h"

std::string CDemoCardProgress::Ensure(std::string* error, bool small)
{
    if (DemoCardIsComplete())
        return DemoCardFolder();

    const bool korean = PrimaryLangId(GetUserDefaultLangID()) == LANG_KOREAN;
    const int total = DemoCardRecordingCount(small);
    QProgressDialog dlg;
    dlg.setObjectName("DemoCardProgress");
    dlg.setWindowTitle("blackbox-viewer");
    dlg.setLabelText(korean ? QString::fromUtf8("\xEC\xB2\x98\xEC\x9D\x8C \xED\x95\x9C \xEB\xB2\x88\xEB\xA7\x8C "
                                                "\xEB\x8D\xB0\xEB\xAA\xA8 \xEC\xB9\xB4\xEB\x93\x9C\xEB\xA5\xBC "
                                                "\xEB\xA7\x8C\xEB\x93\xAD\xEB\x8B\x88\xEB\x8B\xA4...")
                            : QStringLiteral("Making the demo card (only at the first start)..."));
    dlg.setCancelButton(nullptr);  // the encoders cannot be stopped half-way
    dlg.setWindowFlag(Qt::WindowCloseButtonHint, false);
    dlg.setRange(0, total);
    dlg.setValue(0);
    dlg.setMinimumDuration(0);
    dlg.setMinimumWidth(420);
    dlg.show();

    QEventLoop loop;
    QPointer<QProgressDialog> target(&dlg);
    std::string folder, why;
    std::thread worker([&] {
        int done = 0;
        folder = EnsureDemoCard(&why, [&](const char* line) {
            std::fprintf(stderr, "making demo card: %s\n", line);
            const QString text = QString::fromUtf8(line);
            const int step = ++done;
            QMetaObject::invokeMethod(
                &dlg,
                [target, text, step] {
                    if (target) {
                        target->setValue(step);
                        target->setLabelText(text);
                    }
                },
                Qt::QueuedConnection);
        }, small);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    dlg.hide();
    if (folder.empty() && error)
        *error = why;
    return folder;
}
