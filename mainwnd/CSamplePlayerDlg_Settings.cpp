// The main window's settings: the camera's settings on its card (the settings command and its
// drive and settings dialogs), the viewer's own settings between runs (config.cfg), the sound
// level that follows the volume slider and the mute box, and the two ways of naming a card
// folder by hand (Ctrl+O, a folder dropped on the window). UI thread only.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <cstdio>

#include "device/SettingsFile.h"
#include "device/ViewerConfig.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CSelectDriveDlg.h"
#include "mainwnd/CSettingDlg.h"
#include "platform/Drives.h"
#include "platform/Lang.h"
#include "platform/WaveOut.h"
#include "platform/ui/IModalUi.h"
#include "resources/StringTable.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"

// ---------------------------------------------------------------------------------------------
// The camera's settings

void CSamplePlayerDlg::OnBnClickedSettings()
{
    if (m_bExporting)
        return;
    const int status = m_player.m_nStatus.load();
    if (status == 0 || status == 1)
        OnBnClickedPause();

    CSelectDriveDlg drives(this, CardLib_GetCardFolder(m_hCardLib));
    drives.OnInitDialog();
    if (GetModalUi().RunDialog(drives) != IDOK)
        return;
    m_strDrive = drives.m_strDrive;
    if (!PrepareSettingsFile(m_strDrive, drives.Entries())) {
        QString text = QString::fromStdString(LoadResStringFor(g_wLang, 421, 422));
        // What was wrong, with the file it concerns: a failure is never left unexplained.
        if (!m_strSettingsProblem.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(m_strSettingsProblem);
        GetModalUi().MessageBox(this, text, windowTitle(), MB_OK);
    }
}

bool CSamplePlayerDlg::PrepareSettingsFile(const std::string& driveText, const std::vector<std::string>& entries)
{
    m_strSettingsProblem.clear();
    const std::string root = DriveRootOfText(driveText, entries);
    const std::string path = SettingsFilePath(root);
    const SettingsFileStatus status = RefreshSettingsFile(m_hCardLib, root, &m_strSettingsProblem);
    if (status != SettingsFileStatus::Ready) {
        std::fprintf(stderr, "settings: %s\n", m_strSettingsProblem.c_str());
        if (status == SettingsFileStatus::CannotRead)
            m_strDrive.clear();
        return false;
    }
    CSettingDlg dlg(this);
    dlg.m_pszCfgPath = path.c_str();
    dlg.OnInitDialog();
    GetModalUi().RunDialog(dlg);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The viewer's own settings

void CSamplePlayerDlg::InitConfig()
{
    const ViewerConfigValues v = ReadViewerConfig();
    // The sliders clamp to their ranges.
    m_sliderBrightness->SetValue(v.brightness);
    m_sliderVolume->SetValue(v.volume);
    // The restored positions take effect at once: the picture and the sound never start at a
    // level other than the one the sliders show.
    m_player.SetBrightness(0, m_sliderBrightness->GetValue());
    m_player.SetBrightness(1, m_sliderBrightness->GetValue());
    ApplyVolume();
}

void CSamplePlayerDlg::SaveConfig()
{
    // A working folder that cannot be written loses the settings, nothing else.
    WriteViewerConfig(m_sliderBrightness->GetValue(), m_sliderVolume->GetValue());
}

void CSamplePlayerDlg::ApplyVolume()
{
    const int v = m_sliderVolume->GetValue();
    // At 0 there is nothing to hear: the mute box says so.
    if (v <= 0)
        m_chkMute->SetCheck(1);
    if (m_chkMute->GetCheck())
        waveOutSetVolume(nullptr, 0);
    else
        SetWaveLevel(v);
}

// ---------------------------------------------------------------------------------------------
// A card folder named by hand

void CSamplePlayerDlg::OnOpenCardFolder()
{
    if (m_bExporting)
        return;
    const bool korean = g_wLang == LANG_KOREAN;
    const QString caption = korean ? QString::fromUtf8("카드 폴더 열기") : QStringLiteral("Open card folder");
    QString folder;
    if (!GetModalUi().BrowseForFolder(this, caption, QString::fromStdString(CardLib_GetCardFolder(m_hCardLib)), &folder))
        return;
    OpenCardFolder(folder.toStdString());
}

void CSamplePlayerDlg::OpenCardFolder(const std::string& folder)
{
    if (m_bExporting || folder.empty())
        return;
    CardLib_SetCardFolder(folder);
    CardPoll();
    if (m_cCard != 0)
        OnBnClickedDriving();
    else
        GetModalUi().MessageBox(this, QString::fromStdString(LoadResStringFor(g_wLang, 445, 446)), windowTitle(), MB_OK);
}

void CSamplePlayerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!m_bExporting && urls.size() == 1 && urls[0].isLocalFile() && QFileInfo(urls[0].toLocalFile()).isDir())
        event->acceptProposedAction();
}

void CSamplePlayerDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (m_bExporting || urls.size() != 1 || !urls[0].isLocalFile())
        return;
    const QString folder = urls[0].toLocalFile();
    if (!QFileInfo(folder).isDir())
        return;
    event->acceptProposedAction();
    OpenCardFolder(folder.toStdString());
}
