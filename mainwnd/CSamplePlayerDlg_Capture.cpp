// Frame capture: the pictures standing in both panes saved as JPEG files (UI thread).
#include <QFileInfo>
#include <ctime>
#include <unistd.h>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CaptureNames.h"
#include "mainwnd/WindowTexts.h"
#include "platform/ui/ModalUi.h"

namespace {

// Why a capture file could not be written, from what the file system says now.
WindowText WriteFailureReason(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return WindowText::ReasonNoFolder;
    if (file.isDir())
        return WindowText::ReasonIsFolder;
    const QByteArray target = (file.exists() ? file.absoluteFilePath() : folder.absoluteFilePath()).toLocal8Bit();
    if (::access(target.constData(), W_OK) != 0)
        return WindowText::ReasonNoPermission;
    return WindowText::ReasonWriteFailed;
}

}  // namespace

void CSamplePlayerDlg::OnBnClickedCapture()
{
    // While an open is on its way there is no picture of it, and the engine's lock is the open's.
    if (IsExporting() || IsOpening())
        return;
    const PlayerStatus status = m_player.GetStatus();
    if (status == PlayerStatus::Stopped || m_list->GetItemCount() == 0)
        return;
    // The engine's status stays Playing when it is paused: only a running play loop is playing.
    const bool wasPlaying = status == PlayerStatus::Playing && m_player.GetRunState() == CKWOMediaPlayer::kPlaying;
    // The picture stands still while the dialog is open.
    m_player.Pause();

    const std::tm local = CaptureMoment();
    QString chosen;
    // The dialog does not ask about overwriting: the files written are not the one it names.
    if (GetModalUi().GetSaveFileName(this, LoadWindowText(WindowText::CaptureCaption, g_wLang),
                                     ProposedCaptureName(local), "jpeg file (*.jpg)", &chosen, false))
        SaveCaptureFiles(CaptureFiles(chosen, m_player.GetChannelCount()));

    if (wasPlaying) {
        ShowPlayButton(false);
        m_player.PlayAsync();
        update();
    }
}

void CSamplePlayerDlg::SaveCaptureFiles(const QStringList& files)
{
    QStringList existing;
    for (const QString& f : files)
        if (QFileInfo::exists(f))
            existing << f;
    if (!existing.isEmpty() &&
        GetModalUi().MessageBox(this, LoadWindowText(WindowText::CaptureReplace, g_wLang).arg(existing.join('\n')),
                                LoadWindowText(WindowText::CaptureCaption, g_wLang),
                                MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    QStringList failures;
    for (int channel = 0; channel < int(files.size()); ++channel) {
        const QString& path = files[channel];
        if (m_player.CaptureFrame(channel, path.toLocal8Bit().constData()))
            continue;
        int width = 0, height = 0;
        m_decoder.GetPictureSize(channel, &width, &height);
        const WindowText reason = width <= 0 || height <= 0 ? WindowText::ReasonNoPicture : WriteFailureReason(path);
        failures << LoadWindowText(WindowText::CaptureFailed, g_wLang).arg(path, LoadWindowText(reason, g_wLang));
    }
    if (!failures.isEmpty())
        GetModalUi().MessageBox(this, failures.join("\n\n"), LoadWindowText(WindowText::CaptureCaption, g_wLang),
                                MB_OK | MB_ICONHAND);
}
