/*
 * Turns the start-up choices into one run of the viewer, ending when the main dialog closes. The
 * constructor only stores the choices; InitInstance acts on them in a fixed order. The card
 * library gets its folder before the dialog initialises, because OnInitDialog already starts the
 * first card poll.
 */
#include "mainwnd/CSamplePlayerApp.h"

#include <QApplication>
#include <cstdio>
#include <utility>

#include "mainwnd/CDemoCardProgress.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/ToolkitTranslations.h"
#include "platform/CardLib.h"
#include "platform/ui/ModalUi.h"
#include "telemetry_view/MapEngine.h"

CSamplePlayerApp::CSamplePlayerApp(std::string cardFolder, int64_t benchStartSinceMs, bool demoCard,
                                   int benchIdleSeconds)
    : m_strCardFolder(std::move(cardFolder)),
      m_benchStartSinceMs(benchStartSinceMs),
      m_bDemoCard(demoCard),
      m_nBenchIdleSeconds(benchIdleSeconds)
{
}

int CSamplePlayerApp::InitInstance(int argc, char** argv)
{
    // The map's URL scheme and graphics sharing are fixed when the application object is made.
    PrepareMapEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("blackbox-viewer");
    InstallToolkitTranslations();
    if (m_bDemoCard) {
        std::string error;
        m_strCardFolder = CDemoCardProgress::Ensure(&error);
        // An empty path means the demo card could not be made; the run ends here with exit code 1,
        // before the dialog exists.
        if (m_strCardFolder.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            GetModalUi().MessageBox(nullptr, QString::fromStdString(error), QStringLiteral("blackbox-viewer"), MB_OK | MB_ICONHAND);
            return 1;
        }
    }
    if (m_bDemoCard) {
        // The removable drives are looked at first; the demo card stands in while none holds
        // a camera's card.
        CardLib_SetCardFolder(std::string());
        CardLib_SetStandInFolder(m_strCardFolder);
    } else {
        CardLib_SetCardFolder(m_strCardFolder);
    }
    {
        // Destroyed at the end of this block, while app still lives, as widgets need.
        CSamplePlayerDlg dlg;
        // 0 is a valid start time; only negative values, such as the default -1, skip the
        // measurement.
        if (m_benchStartSinceMs >= 0)
            dlg.SetBenchStartup(m_benchStartSinceMs);
        dlg.OnInitDialog();
        if (m_nBenchIdleSeconds > 0)
            dlg.StartIdleBench(m_nBenchIdleSeconds);
        dlg.DoModal();
    }
    return 0;
}
