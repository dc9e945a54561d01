#include "mainwnd/CSamplePlayerApp.h"

#include <QApplication>
#include <utility>

#include "mainwnd/CSamplePlayerDlg.h"
#include "platform/CardLib.h"

CSamplePlayerApp::CSamplePlayerApp(std::string cardFolder, int64_t benchStartSinceMs)
    : m_strCardFolder(std::move(cardFolder)), m_benchStartSinceMs(benchStartSinceMs)
{
}

int CSamplePlayerApp::InitInstance(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("blackbox-viewer");
    CardLib_SetCardFolder(m_strCardFolder);
    {
        CSamplePlayerDlg dlg;
        if (m_benchStartSinceMs >= 0)
            dlg.SetBenchStartup(m_benchStartSinceMs);
        dlg.OnInitDialog();
        dlg.DoModal();
    }
    return 0;
}
