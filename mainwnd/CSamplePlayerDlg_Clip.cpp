// The main window's clip: a start and an end mark on the open recording or trip (I and O, or the
// video's context menu), drawn on the seek bar; the export dialog; the MP4 written by a worker of
// its own, with the progress window and Cancel; one summary at the end. A trip's marks count from
// its start on the engine's time line, which is the one the clip export reads a trip's members
// on (each member right after the one before, as long as the front frames its open announces),
// so the window hands them over as they are.
//
// Threads: everything here runs on the UI thread but RunClipExport and ClipProgressStep, which
// run on m_clipThread. The worker reads through a card handle and a parser of its own, never the
// playback's, so the window plays on meanwhile; it touches no widget (it posts) and reads only
// its own copy of the request.
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "mainwnd/CClipExportDlg.h"
#include "mainwnd/CProgressDlg.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "mainwnd/WindowTexts.h"
#include "media/CMorvParser.h"
#include "media/CivilTime.h"
#include "platform/CardLib.h"
#include "platform/Profile.h"
#include "platform/ui/ModalUi.h"
#include "skin/CBitmapSlider.h"

namespace {

// How long a mark's confirmation or refusal stays in the status line.
constexpr int kMarkMessageMs = 4000;
// An end mark this close to the recording's end is its end (a frame at the slowest rate the
// camera writes), so that the clip never asks for more than the recording holds.
constexpr int64_t kAtTheEndMs = 50;

const char* const kProfileSection = "Info";
const char* const kProfileClipFolder = "ClipFolder";
const char* const kProfileDownloadFolder = "TargetFolder";

QString T(WindowText t) { return LoadWindowText(t, g_wLang); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void CSamplePlayerDlg::CreateClipControls()
{
    m_menuVideo = new QMenu(this);
    const struct {
        const char* name;
        WindowText text;
        std::function<void()> run;
    } items[] = {
        {"clipStart", WindowText::ClipMenuStart, [this] { MarkClipStart(); }},
        {"clipEnd", WindowText::ClipMenuEnd, [this] { MarkClipEnd(); }},
        {"clipClear", WindowText::ClipMenuClear,
         [this] {
             ClearClipMarks();
             ShowStatusMessage(T(IsTripOpen() ? WindowText::ClipMarksClearedTrip : WindowText::ClipMarksCleared),
                               kMarkMessageMs);
         }},
        {"clipExport", WindowText::ClipMenuExport, [this] { OnExportClip(); }},
    };
    for (const auto& item : items) {
        if (item.text == WindowText::ClipMenuExport)
            m_menuVideo->addSeparator();
        QAction* a = m_menuVideo->addAction(T(item.text));
        a->setObjectName(QString::fromLatin1(item.name));
        a->setData(int(item.text));
        // A command like any other: it waits for the end of a transport hold.
        connect(a, &QAction::triggered, this, [this, run = item.run] {
            if (!m_hold.Defer(run))
                run();
        });
    }
    // Texts in the user's language (known only once the window is initialised) and what can be
    // done now, each time the menu opens.
    connect(m_menuVideo, &QMenu::aboutToShow, this, [this] {
        const bool open = ClipRecordingMs() > 0 && !IsExporting();
        const bool marked = m_nClipStartMs >= 0 || m_nClipEndMs >= 0;
        for (QAction* a : m_menuVideo->actions()) {
            if (a->isSeparator())
                continue;
            const WindowText t = WindowText(a->data().toInt());
            a->setText(T(t));
            a->setEnabled(t == WindowText::ClipMenuClear    ? marked
                          : t == WindowText::ClipMenuExport ? open && !m_bClipRunning.load()
                                                            : open);
        }
    });
    for (CVideoPaneWidget* pane : {m_staticFront, m_staticRear}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { m_menuVideo->popup(pane->mapToGlobal(at)); });
    }

    m_pClipProgressDlg = new CProgressDlg(this);
    m_pClipProgressDlg->m_progFiles->hide();  // one file
}

void CSamplePlayerDlg::StopClipExport()
{
    if (!m_clipThread.joinable())
        return;
    m_clipRun.store(0);
    if (m_pClipProgressDlg)
        m_pClipProgressDlg->m_bContinue.store(false);
    m_clipThread.join();  // the export ends at its next packet; its temporary file goes with it
    m_bClipRunning.store(false);  // its WM_CLIP_DONE, still queued, is not taken
}

// ---------------------------------------------------------------------------------------------
// The marks

int64_t CSamplePlayerDlg::ClipRecordingMs() const
{
    // Open: the engine's open is done and shown, could be played, and was not stopped since (a
    // stop shows nothing).
    if (m_nOpening != 0 || m_nOpenedSerial == 0 || m_strOpenName.empty() || m_bOpenFailed || m_bStoppedByUser)
        return 0;
    return std::max<int64_t>(m_player.m_nDurationMs.load(), 0);
}

bool CSamplePlayerDlg::MarkClipStart()
{
    if (IsExporting())
        return false;
    const int64_t total = ClipRecordingMs();
    if (total <= 0) {
        ShowStatusMessage(T(WindowText::ClipNoRecording), kMarkMessageMs);
        return false;
    }
    const int64_t at = std::clamp<int64_t>(m_player.GetPlayTimeMs(), 0, total);
    const int64_t end = m_nClipEndMs >= 0 ? m_nClipEndMs : total;
    if (at >= end) {
        ShowStatusMessage(T(WindowText::ClipStartNotBefore).arg(CClipExportDlg::TimeText(end / 1000.0)), kMarkMessageMs);
        return false;
    }
    m_nClipStartMs = at;
    ShowClipSpan();
    ShowStatusMessage(T(WindowText::ClipStartSet).arg(CClipExportDlg::TimeText(at / 1000.0)), kMarkMessageMs);
    return true;
}

bool CSamplePlayerDlg::MarkClipEnd()
{
    if (IsExporting())
        return false;
    const int64_t total = ClipRecordingMs();
    if (total <= 0) {
        ShowStatusMessage(T(WindowText::ClipNoRecording), kMarkMessageMs);
        return false;
    }
    const int64_t at = std::clamp<int64_t>(m_player.GetPlayTimeMs(), 0, total);
    const int64_t start = std::max<int64_t>(m_nClipStartMs, 0);
    if (at <= start) {
        ShowStatusMessage(T(WindowText::ClipEndNotAfter).arg(CClipExportDlg::TimeText(start / 1000.0)), kMarkMessageMs);
        return false;
    }
    m_nClipEndMs = at;
    ShowClipSpan();
    ShowStatusMessage(T(WindowText::ClipEndSet).arg(CClipExportDlg::TimeText(at / 1000.0)), kMarkMessageMs);
    return true;
}

void CSamplePlayerDlg::ClearClipMarks()
{
    m_nClipStartMs = m_nClipEndMs = -1;
    ShowClipSpan();
}

void CSamplePlayerDlg::ShowClipSpan()
{
    // The seek bar counts whole seconds; the marks keep their milliseconds.
    m_sliderSeek->SetSpan(m_nClipStartMs >= 0 ? m_nClipStartMs / 1000.0 : -1,
                          m_nClipEndMs >= 0 ? m_nClipEndMs / 1000.0 : -1);
}

// ---------------------------------------------------------------------------------------------
// The export (UI thread)

void CSamplePlayerDlg::OnExportClip()
{
    if (IsExporting() || m_bClipRunning.load())
        return;
    const int64_t total = ClipRecordingMs();
    if (total <= 0) {
        ShowStatusMessage(T(WindowText::ClipNoRecording), kMarkMessageMs);
        return;
    }
    const int64_t startMs = std::max<int64_t>(m_nClipStartMs, 0);
    const int64_t endMs = m_nClipEndMs >= 0 ? m_nClipEndMs : total;
    // A trip's clip is asked for as the command line asks for it (one request, one export).
    ClipRequest request;
    CClipExportDlg::Input input;
    if (IsTripOpen()) {
        request = TripClipRequest(m_openTrip);
        input.trip = true;
        const int64_t offsetMs = int64_t(m_cardClock.OffsetMinutes()) * 60000;  // as its row shows it
        input.shown = T(WindowText::ClipTripShown)
                          .arg(QString::fromStdString(CivilTime::FromSeconds((m_openTrip.startMs + offsetMs) / 1000).Display()))
                          .arg(m_openTrip.members.size())
                          .toStdString();
        input.dual = std::any_of(m_openTrip.members.begin(), m_openTrip.members.end(),
                                 [](const TripRecording& m) { return m.channels > 1; });
    } else {
        request.name = m_strOpenName;
        input.dual = m_player.GetChannelCount() > 1;
    }
    input.recording = request.name;
    input.from = startMs / 1000.0;
    input.until = endMs / 1000.0;
    // The folder of the last clip, else the download's, else the desktop's videos (or home).
    // Read at the first export, not at start-up.
    if (m_strClipFolder.empty())
        m_strClipFolder = GetApplicationProfileString(kProfileSection, kProfileClipFolder, "");
    input.folder = m_strClipFolder;
    if (input.folder.empty())
        input.folder = GetApplicationProfileString(kProfileSection, kProfileDownloadFolder, "");
    if (input.folder.empty()) {
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        input.folder = (QFileInfo(videos).isDir() ? videos : QDir::homePath()).toStdString();
    }
    input.langId = g_wLang;
    CClipExportDlg dlg(this, input);
    if (GetModalUi().RunDialog(dlg) != IDOK || dlg.FileName().empty())
        return;  // cancelled (a dialog ended from outside has not checked a name)

    m_strClipFolder = dlg.Folder();
    if (!WriteApplicationProfileString(kProfileSection, kProfileClipFolder, m_strClipFolder))
        ShowStatusMessage(T(WindowText::FolderNotKept).arg(QString::fromLocal8Bit(std::strerror(errno))),
                          kMarkMessageMs * 2);

    request.finalPath = dlg.Path();
    request.from = input.from;
    // Up to the recording's end as the export counts it (its front frames), not the player's.
    request.until = total - endMs < kAtTheEndMs ? -1 : input.until;
    request.layout = dlg.Layout();
    request.overlay = dlg.Overlay();
    request.clockOffsetMinutes = m_cardClock.OffsetMinutes();
    m_clipAskedFrom = request.from;
    m_clipAskedMembers = request.members;

    m_clipRun.store(1);
    m_clipDone.store(0);
    m_clipTotal.store(0);
    m_bClipFramesPosted.store(false);
    m_pClipProgressDlg->m_bContinue.store(true);
    m_pClipProgressDlg->setWindowTitle(T(WindowText::ClipCaption));
    if (auto* cancel = m_pClipProgressDlg->GetDlgItemAs<QPushButton>(IDC_PROGRESS_CANCEL)) {
        cancel->setText(T(WindowText::ClipCancelButton));
        cancel->setToolTip(T(WindowText::ClipCancelTip));
    }
    m_pClipProgressDlg->SetFileName(QString::fromStdString(dlg.FileName()));
    m_pClipProgressDlg->m_progFrames->setRange(0, 1000);
    m_pClipProgressDlg->m_progFrames->setValue(0);
    const QSize s = m_pClipProgressDlg->size();
    m_pClipProgressDlg->move(frameGeometry().center() - QPoint(s.width() / 2, s.height() / 2));
    m_pClipProgressDlg->show();
    m_pClipProgressDlg->raise();

    if (m_clipThread.joinable())
        m_clipThread.join();  // the last export's worker, long finished
    m_bClipRunning.store(true);
    m_clipThread = std::thread([this, request] { RunClipExport(request); });
}

// ---------------------------------------------------------------------------------------------
// The worker (m_clipThread)

void CSamplePlayerDlg::RunClipExport(ClipRequest request)
{
    // A card handle and a parser of the export's own: the playback's reader goes on untouched.
    HCARDLIB card = CardLib_Create();
    ClipOutcome outcome;
    {
        CMorvParser parser;
        parser.UseCardHandle(card);
        // A trip's members are opened one after the other: read on this thread, so that no
        // reader thread of the member before is still winding down at the next open.
        if (!request.members.empty())
            parser.SetCallerReads(true);
        else
            parser.Start();
        outcome = ExportClip(parser, request, m_clipRun, this, &CSamplePlayerDlg::ClipProgressStep);
        parser.Stop();
    }
    CardLib_Destroy(card);
    {
        std::lock_guard<std::mutex> lock(m_clipLock);
        m_clipOutcome = std::move(outcome);
    }
    PostMessage(WM_CLIP_DONE);
}

bool CSamplePlayerDlg::ClipProgressStep(void* self, int done, int total)
{
    auto* dlg = static_cast<CSamplePlayerDlg*>(self);
    if (!dlg->m_pClipProgressDlg->m_bContinue.load())
        return false;  // Cancel: the export leaves no file
    dlg->m_clipTotal.store(total);
    dlg->m_clipDone.store(done);
    // One notice on its way at a time: the bar shows the newest count when it is handled.
    if (!dlg->m_bClipFramesPosted.exchange(true))
        dlg->PostMessage(WM_CLIP_FRAMES);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The worker's notices and the summary (UI thread)

bool CSamplePlayerDlg::OnClipMessage(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLIP_FRAMES: {
        m_bClipFramesPosted.store(false);
        const int total = m_clipTotal.load();
        const int done = m_clipDone.load();
        m_pClipProgressDlg->m_progFrames->setRange(0, total > 0 ? total : 1000);
        m_pClipProgressDlg->m_progFrames->setValue(std::min(done, m_pClipProgressDlg->m_progFrames->maximum()));
        return true;
    }
    case WM_CLIP_DONE:
        if (m_bClipRunning.load())
            FinishClipExport();
        return true;
    default:
        return false;
    }
}

void CSamplePlayerDlg::FinishClipExport()
{
    if (m_clipThread.joinable())
        m_clipThread.join();  // it posted its notice as its last step
    m_pClipProgressDlg->hide();
    {
        std::lock_guard<std::mutex> lock(m_clipLock);
        m_lastClip = m_clipOutcome;
    }
    m_bClipRunning.store(false);  // another export may start, also while the summary is shown

    const ClipOutcome& o = m_lastClip;
    const bool trip = !m_clipAskedMembers.empty();
    const QString caption = T(WindowText::ClipCaption);
    const QString start = CClipExportDlg::TimeText(o.start), end = CClipExportDlg::TimeText(o.end);
    switch (o.kind) {
    case ClipOutcome::Saved: {
        QString text = T(trip ? WindowText::ClipSavedTrip : WindowText::ClipSaved)
                           .arg(QString::fromStdString(o.path), QFileInfo(QString::fromStdString(o.gpxPath)).fileName(),
                                start, end);
        const double earlier = m_clipAskedFrom - o.start;
        if (!o.reencoded && earlier >= 0.05)
            text += "\n" + T(WindowText::ClipBeganEarlier).arg(earlier, 0, 'f', 1);
        GetModalUi().MessageBox(this, text, caption, MB_OK | MB_ICONINFORMATION);
        break;
    }
    case ClipOutcome::KeptPartial:
        GetModalUi().MessageBox(this,
                                T(trip ? WindowText::ClipPartialTrip : WindowText::ClipPartial)
                                    .arg(QString::fromStdString(o.reason), QString::fromStdString(o.path), start, end),
                                caption, MB_OK | MB_ICONEXCLAMATION);
        break;
    case ClipOutcome::Cancelled:
        ShowStatusMessage(T(WindowText::ClipCancelled), kMarkMessageMs * 2);
        break;
    default:
        GetModalUi().MessageBox(this, T(WindowText::ClipFailed).arg(QString::fromStdString(o.reason)), caption,
                                MB_OK | MB_ICONHAND);
        break;
    }
}
