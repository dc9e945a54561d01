// The main window's settings: the camera's settings on its card (the settings command and its
// drive and settings dialogs), the viewer's own settings between runs (config.cfg), the sound
// level that follows the volume slider and the mute box. The handlers run on the UI thread;
// the reads of the settings files and the save of config.cfg run on threads of their own
// (mainwnd/OffUiThread.h), which own copies of all they use.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "device/SettingsFile.h"
#include "device/ViewerConfig.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CSelectDriveDlg.h"
#include "mainwnd/CSettingDlg.h"
#include "mainwnd/CStatusLine.h"
#include "mainwnd/OffUiThread.h"
#include "platform/Drives.h"
#include "platform/Lang.h"
#include "platform/ui/ModalUi.h"
#include "resources/StringTable.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"

// ---------------------------------------------------------------------------------------------
// The camera's settings

namespace {

// What the read of the camera's settings on a drive found (made off the UI thread).
struct CameraSettingsRead {
    SettingsFileStatus status = SettingsFileStatus::CannotRead;
    std::string root, path, reason, text;
};

struct ViewerConfigRead {
    ViewerConfigValues values;
    std::string problem;
};

// Saves of config.cfg run on threads of their own; the lock keeps two of them from writing at
// once, and a save that finds a newer one asked for leaves the file to it.
std::mutex g_configSaveLock;
std::atomic<uint64_t> g_configSaveLatest{0};

}  // namespace

void CSamplePlayerDlg::OnBnClickedSettings()
{
    if (IsExporting())
        return;
    const bool korean = g_wLang == LANG_KOREAN;
    if (m_bReadingCameraSettings) {
        // One read at a time: the first one's dialog is still to come.
        ShowStatusMessage(korean ? QString::fromUtf8("카메라 설정을 읽는 중입니다…") : QStringLiteral("Still reading the camera's settings…"), 3000);
        return;
    }
    if (m_player.GetStatus() != PlayerStatus::Stopped)
        OnBnClickedPause();

    CSelectDriveDlg drives(this, m_strCardFolder);
    drives.OnInitDialog();
    if (GetModalUi().RunDialog(drives) != IDOK)
        return;
    m_strDrive = drives.m_strDrive;
    ReadCameraSettings(m_strDrive, drives.Entries());
}

void CSamplePlayerDlg::ReadCameraSettings(const std::string& driveText, const std::vector<std::string>& entries)
{
    m_strSettingsProblem.clear();
    m_bReadingCameraSettings = true;
    const QString waiting = g_wLang == LANG_KOREAN
                                ? QString::fromUtf8("카메라 설정을 읽는 중: %1").arg(QString::fromStdString(driveText))
                                : QStringLiteral("Reading the camera's settings on %1…").arg(QString::fromStdString(driveText));
    ShowStatusMessage(waiting, 0);
    // Everything that touches the drive (even the look at whether the text names a folder) runs
    // off the UI thread, without the window's card handle (whose lock a stalled read would hold).
    RunOffUiThread<CameraSettingsRead>(
        this,
        [driveText, entries] {
            CameraSettingsRead r;
            r.root = DriveRootOfText(driveText, entries);
            r.path = SettingsFilePath(r.root);
            r.status = RefreshSettingsFile(nullptr, r.root, &r.reason, &r.text);
            return r;
        },
        [this, waiting](CameraSettingsRead r) {
            m_bReadingCameraSettings = false;
            if (m_statusLine && StatusMessage() == waiting)
                m_statusLine->Clear();
            if (r.status != SettingsFileStatus::Ready) {
                m_strSettingsProblem = r.reason;
                std::fprintf(stderr, "settings: %s\n", r.reason.c_str());
                if (r.status == SettingsFileStatus::CannotRead)
                    m_strDrive.clear();
                QString text = QString::fromStdString(LoadResStringFor(g_wLang, 421, 422));
                // What was wrong, with the file it concerns: a failure is never left unexplained.
                if (!m_strSettingsProblem.empty())
                    text += QStringLiteral("\n\n") + QString::fromStdString(m_strSettingsProblem);
                GetModalUi().MessageBox(this, text, windowTitle(), MB_OK);
                return;
            }
            CSettingDlg dlg(this);
            dlg.m_pszCfgPath = r.path.c_str();
            dlg.SetSettingsText(std::move(r.text));
            dlg.OnInitDialog();
            GetModalUi().RunDialog(dlg);
        });
}

// ---------------------------------------------------------------------------------------------
// The viewer's own settings

void CSamplePlayerDlg::InitConfig()
{
    // The defaults at once; the file's values when its read (off the UI thread) comes back.
    m_sliderBrightness->SetValue(kDefaultBrightness);
    m_sliderVolume->SetValue(kDefaultVolume);
    ApplyConfigValues();
    m_bConfigPending = true;
    m_nConfigShownBrightness = m_sliderBrightness->GetValue();
    m_nConfigShownVolume = m_sliderVolume->GetValue();
    RunOffUiThread<ViewerConfigRead>(
        this,
        [] {
            ViewerConfigRead r;
            r.values = ReadViewerConfig(kViewerConfigFile, &r.problem);
            return r;
        },
        [this](ViewerConfigRead r) {
            m_bConfigPending = false;
            if (!r.problem.empty())
                std::fprintf(stderr, "settings: %s (the viewer's settings are not kept)\n", r.problem.c_str());
            // A slider the user moved meanwhile keeps the user's value.
            if (m_sliderBrightness->GetValue() != m_nConfigShownBrightness || m_sliderVolume->GetValue() != m_nConfigShownVolume)
                return;
            // The sliders clamp to their ranges.
            m_sliderBrightness->SetValue(r.values.brightness);
            m_sliderVolume->SetValue(r.values.volume);
            ApplyConfigValues();
        });
}

void CSamplePlayerDlg::ApplyConfigValues()
{
    // The restored positions take effect at once: the picture and the sound never start at a
    // level other than the one the sliders show.
    m_player.SetBrightness(0, m_sliderBrightness->GetValue());
    m_player.SetBrightness(1, m_sliderBrightness->GetValue());
    ApplyVolume();
}

void CSamplePlayerDlg::SaveConfig()
{
    const int brightness = m_sliderBrightness->GetValue(), volume = m_sliderVolume->GetValue();
    // Before the file has been read, the defaults shown are no setting of the user's: the file
    // stays as it is.
    if (m_bConfigPending && brightness == m_nConfigShownBrightness && volume == m_nConfigShownVolume)
        return;
    // A working folder that cannot be written loses the settings, nothing else. The write runs
    // off the UI thread and nothing waits for it.
    const uint64_t ticket = ++g_configSaveLatest;
    std::thread([brightness, volume, ticket] {
        std::lock_guard<std::mutex> lock(g_configSaveLock);
        if (ticket != g_configSaveLatest.load())
            return;  // a newer save follows
        std::string problem;
        if (!WriteViewerConfig(brightness, volume, kViewerConfigFile, &problem))
            std::fprintf(stderr, "settings: %s (the viewer's settings are not kept)\n", problem.c_str());
    }).detach();
}

void CSamplePlayerDlg::ApplyVolume()
{
    const int v = m_sliderVolume->GetValue();
    // At 0 there is nothing to hear: the mute box says so.
    if (v <= 0)
        m_chkMute->SetCheck(1);
    m_player.SetVolume(v, m_chkMute->GetCheck() != 0);
}
