// The download: the ticked recordings of the list written as AVI files into a folder the user
// picks, by the window's worker thread, with the progress window, Cancel and one summary at the
// end of what was not written whole.
//
// Threads: OnBnClickedDownload, PrepareDownload, the WM_DOWNLOAD_* messages and FinishDownload
// run on the UI thread; DownloadStep, RunDownload and DownloadProgress on m_threadWorker, which
// touches no widget (it posts) and uses the card parser only while playback is stopped (the
// download stops it, and every playback command is refused until the download is over).
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mainwnd/CProgressDlg.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CStatusLine.h"
#include "mainwnd/WindowTexts.h"
#include "media/RecordingName.h"
#include "platform/CPartFile.h"
#include "platform/Lang.h"
#include "platform/Profile.h"
#include "platform/ui/ModalUi.h"
#include "resources/StringTable.h"
#include "skin/CBitmapButtonTrans.h"

namespace {

// How long the line "N recordings saved" stays in the status line.
constexpr int kSavedMessageMs = 8000;

QString Text(WindowText text, std::initializer_list<QString> args = {}) { return LoadWindowText(text, g_wLang, args); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Name(const std::string& name) { return Q(EscapeNameForOutput(name)); }

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One summary line for a recording that was not written whole; "" for one that was.
QString OutcomeLine(const std::string& name, const ExportFileOutcome& o)
{
    const ConvertResult& r = o.convert;
    switch (o.kind) {
    case ExportFileOutcome::Saved:
        return {};
    case ExportFileOutcome::KeptPartial:
        if (o.stopped)
            return Text(WindowText::DownloadCancelledKept,
                        {Name(name), QString::number(r.frames), QString::number(r.total), Q(o.path)});
        return Text(WindowText::DownloadPartialKept,
                    {Name(name), Q(o.reason), QString::number(r.frames), QString::number(r.total), Q(o.path)});
    case ExportFileOutcome::NotReadable:
        return Text(WindowText::DownloadNotReadable, {Name(name), Q(o.reason)});
    case ExportFileOutcome::WriteFailed:
        return Text(WindowText::DownloadWriteFailed, {Name(name), Q(o.reason)});
    case ExportFileOutcome::Refused:
        return Text(WindowText::DownloadNotSaved, {Name(name), Q(o.reason)});
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown (UI thread)

void CSamplePlayerDlg::CreateDownloadControls()
{
    m_btnDownload = new CBitmapButtonTrans(this);
    AddControl(IDC_DOWNLOAD, m_btnDownload);
    m_chkSelectAll = new QCheckBox("  Select All", this);
    AddControl(IDC_SELECT_ALL, m_chkSelectAll);
    m_chkSelectAll->hide();
    connect(m_chkSelectAll, &QCheckBox::clicked, this,
            [this] { SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELECT_ALL, BN_CLICKED), 0); });
}

void CSamplePlayerDlg::InitDownload()
{
    m_strTargetFolder = GetApplicationProfileString("Info", "TargetFolder", "");
    m_pProgressDlg = new CProgressDlg(this);
    m_pProgressDlg->GetDlgItem(IDC_PROGRESS_CANCEL)
        ->setToolTip(Text(WindowText::DownloadCancelTip));
    m_threadWorker.BeginThread(&CSamplePlayerDlg::DownloadStep, this, 0, 0);
}

void CSamplePlayerDlg::StopDownload()
{
    // A file being written ends at its next packet and is kept as a partial file.
    if (m_pProgressDlg)
        m_pProgressDlg->m_bContinue.store(false);
    DownloadPhase running = DownloadPhase::Running;
    m_download.compare_exchange_strong(running, DownloadPhase::Ending);
    m_convertRun.store(0);
    m_threadWorker.StopThread();
}

// ---------------------------------------------------------------------------------------------
// The commands (UI thread)

void CSamplePlayerDlg::OnBnClickedSelectAll()
{
    // The box is hidden and its state chooses nothing: the rows keep their ticks.
    (void)m_chkSelectAll->isChecked();
}

void CSamplePlayerDlg::OnBnClickedDownload()
{
    if (IsExporting())
        return;
    OnBnClickedStop();  // the card parser is the worker's from here on

    m_arrDownload.clear();
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->IsChecked(row))
            m_arrDownload.push_back(m_list->GetItemText(row, 1));
    if (m_arrDownload.empty()) {
        GetModalUi().MessageBox(this, Q(LoadResStringFor(g_wLang, 447, 448)), windowTitle(), MB_OK);
        return;
    }
    // The export's check that a target is not the card's own recording finds the card through
    // the process-wide handle.
    CardLib_SetCurrentHandle(m_hPlayLib);

    QString chosen;
    if (!GetModalUi().BrowseForFolder(this, Q(LoadResStringFor(g_wLang, 449, 450)), Q(m_strTargetFolder), &chosen))
        return;
    if (chosen.isEmpty() || !QDir::isAbsolutePath(chosen))
        return;  // not a path of the file system
    std::string folder = QDir::cleanPath(chosen).toStdString();
    m_strTargetFolder = folder;
    if (!WriteApplicationProfileString("Info", "TargetFolder", folder)) {
        const int err = errno;
        ShowStatusMessage(Text(WindowText::FolderNotKept, {QString::fromLocal8Bit(std::strerror(err))}),
                          kSavedMessageMs);
    }
    const bool isFolder = IsFolder(folder);
    if (!isFolder || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int err = isFolder ? errno : ENOENT;
        const QString why = QString::fromLocal8Bit(std::strerror(err));
        GetModalUi().MessageBox(this, Text(WindowText::FolderUnusable, {Q(folder), why}), windowTitle(),
                                MB_OK | MB_ICONHAND);
        return;
    }
    if (!PrepareDownload())
        return;

    m_pProgressDlg->m_bContinue.store(true);
    m_pProgressDlg->m_progFiles->setRange(0, int(m_arrDownload.size()));
    m_pProgressDlg->m_progFiles->setValue(0);
    m_pProgressDlg->m_progFrames->setRange(0, 1000);
    m_pProgressDlg->m_progFrames->setValue(0);
    if (m_statusLine)
        m_statusLine->Clear();  // what it said is about something before this download
    m_download.store(DownloadPhase::Running);  // the worker takes over at its next turn
}

bool CSamplePlayerDlg::PrepareDownload()
{
    m_downloadRefused.clear();
    std::vector<std::string> names, destinations;
    QStringList existing;
    for (const std::string& name : m_arrDownload) {
        std::string why, path;
        if (!RecordingNameIsPassable(name, &why)) {
            m_downloadRefused.emplace_back(name, Text(WindowText::DownloadNameRefused));
            continue;
        }
        if (!BuildDownloadDestination(m_strTargetFolder, name, &path) || !ExportPathFits(path)) {
            m_downloadRefused.emplace_back(name,
                                           Text(WindowText::DownloadPathTooLong, {QString::number(kDownloadPathSize - 1)}));
            continue;
        }
        if (IsCardRecordingFile(name, path)) {
            m_downloadRefused.emplace_back(name, Text(WindowText::DownloadIsTheRecording));
            continue;
        }
        if (QFileInfo::exists(Q(path)))
            existing << Name(name);
        names.push_back(name);
        destinations.push_back(path);
    }
    if (!existing.isEmpty()) {
        // Once per download: Yes replaces them all, No leaves them and writes the others.
        const int answer = GetModalUi().MessageBox(
            this,
            Text(WindowText::DownloadReplace, {Q(m_strTargetFolder), existing.join('\n')}),
            windowTitle(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDNO) {
            std::vector<std::string> n2, d2;
            for (size_t i = 0; i < names.size(); ++i)
                if (!QFileInfo::exists(Q(destinations[i])))
                    n2.push_back(names[i]), d2.push_back(destinations[i]);
            names.swap(n2);
            destinations.swap(d2);
        }
    }
    m_arrDownload = names;
    m_arrDestination = destinations;
    if (m_arrDownload.empty()) {
        // Nothing to write: what was refused is told now, as the summary would.
        {
            std::lock_guard<std::mutex> lock(m_reportLock);
            m_downloadResults.clear();
            m_downloadNotStarted.clear();
            m_bFolderGone = false;
        }
        if (!m_downloadRefused.empty())
            FinishDownload();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The worker (m_threadWorker)

bool CSamplePlayerDlg::DownloadStep(void* self)
{
    auto* dlg = static_cast<CSamplePlayerDlg*>(self);
    if (dlg->m_download.load() == DownloadPhase::Running)
        dlg->RunDownload();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}

void CSamplePlayerDlg::RunDownload()
{
    PostMessage(WM_DOWNLOAD_SHOW);
    // The stop before the download ends on the engine's control thread: the parser is free
    // only after it.
    m_player.WaitControlIdle();
    PrepareCardForPlay();
    CPartFile::SweepStale(m_strTargetFolder);  // left by a download that was killed
    std::vector<DownloadFileReport> results;
    const int n = int(m_arrDownload.size());
    bool folderGone = false;
    int i = 0;
    for (; i < n && m_download.load() == DownloadPhase::Running; ++i) {
        if (!IsFolder(m_strTargetFolder)) {
            folderGone = true;
            break;
        }
        PostMessage(WM_DOWNLOAD_FILE, WPARAM(i), LPARAM(n));
        m_downloadFrames.store(0);
        m_convertRun.store(1);
        results.push_back({m_arrDownload[size_t(i)],
                           ExportRecordingToFile(m_parser, m_arrDownload[size_t(i)], m_arrDestination[size_t(i)],
                                                 m_convertRun, this, &CSamplePlayerDlg::DownloadProgress)});
    }
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        m_downloadResults = std::move(results);
        m_downloadNotStarted.assign(m_arrDownload.begin() + i, m_arrDownload.end());
        m_bFolderGone = folderGone;
    }
    DownloadPhase running = DownloadPhase::Running;
    m_download.compare_exchange_strong(running, DownloadPhase::Ending);
    PostMessage(WM_DOWNLOAD_DONE);
}

bool CSamplePlayerDlg::DownloadProgress(void* self, int frames, int total)
{
    auto* dlg = static_cast<CSamplePlayerDlg*>(self);
    if (!dlg->m_pProgressDlg->m_bContinue.load()) {
        dlg->PostMessage(WM_DOWNLOAD_HIDE);
        DownloadPhase running = DownloadPhase::Running;
        dlg->m_download.compare_exchange_strong(running, DownloadPhase::Ending);  // no further file is begun
        return false;
    }
    dlg->m_downloadTotal.store(total);
    dlg->m_downloadFrames.store(frames);
    // One notice on its way at a time: the bar shows the newest count when it is handled.
    if (!dlg->m_bFramesPosted.exchange(true))
        dlg->PostMessage(WM_DOWNLOAD_FRAMES);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The worker's notices (UI thread)

bool CSamplePlayerDlg::OnDownloadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DOWNLOAD_SHOW: {
        const QSize s = m_pProgressDlg->size();
        m_pProgressDlg->move(frameGeometry().center() - QPoint(s.width() / 2, s.height() / 2));
        m_pProgressDlg->show();
        m_pProgressDlg->raise();
        return true;
    }
    case WM_DOWNLOAD_FILE: {
        const int i = int(wParam), n = int(lParam);
        const std::string& name = m_arrDownload[size_t(i)];
        setWindowTitle(QString::asprintf("Make File %03d/%03d [%s]", i, n, name.c_str()));
        m_pProgressDlg->SetFileName(Q(name));
        m_pProgressDlg->m_progFiles->setValue(i + 1);
        m_pProgressDlg->m_progFrames->setValue(0);
        return true;
    }
    case WM_DOWNLOAD_FRAMES: {
        m_bFramesPosted.store(false);
        const int total = m_downloadTotal.load();
        const int frames = m_downloadFrames.load();
        m_pProgressDlg->m_progFrames->setRange(0, total > 0 ? total : 1000);
        m_pProgressDlg->m_progFrames->setValue(std::min(frames, m_pProgressDlg->m_progFrames->maximum()));
        return true;
    }
    case WM_DOWNLOAD_HIDE:
        m_pProgressDlg->hide();
        return true;
    case WM_DOWNLOAD_DONE:
        FinishDownload();
        return true;
    default:
        return false;
    }
}

void CSamplePlayerDlg::FinishDownload()
{
    m_pProgressDlg->hide();
    setWindowTitle(Q(LoadResString(402)));  // the progress "Make File ..." is over
    bool folderGone;
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        m_lastDownload = std::move(m_downloadResults);
        m_lastNotStarted = std::move(m_downloadNotStarted);
        m_downloadResults.clear();
        m_downloadNotStarted.clear();
        folderGone = m_bFolderGone;
    }
    m_download.store(DownloadPhase::Idle);  // commands are taken again, also while the summary is shown

    int saved = 0;
    QStringList lines;
    for (const auto& [name, reason] : m_downloadRefused)
        lines << Text(WindowText::DownloadNotSaved, {Name(name), reason});
    for (const DownloadFileReport& f : m_lastDownload) {
        if (f.outcome.kind == ExportFileOutcome::Saved)
            ++saved;
        else
            lines << OutcomeLine(f.name, f.outcome);
    }
    if (folderGone)
        lines << Text(WindowText::DownloadFolderGone, {Q(m_strTargetFolder)});
    if (!m_lastNotStarted.empty()) {
        QStringList names;
        for (const std::string& n : m_lastNotStarted)
            names << Name(n);
        lines << Text(WindowText::DownloadNotStarted, {names.join(", ")});
    }
    const int asked = int(m_downloadRefused.size() + m_lastDownload.size() + m_lastNotStarted.size());
    m_downloadRefused.clear();
    const QString head =
        Text(WindowText::DownloadSummary, {QString::number(asked), QString::number(saved), Q(m_strTargetFolder)});
    if (lines.isEmpty()) {
        ShowStatusMessage(head, kSavedMessageMs);
        return;
    }
    GetModalUi().MessageBox(this, head + "\n\n" + lines.join("\n"), QStringLiteral("Morv File Download"),
                            MB_OK | MB_ICONEXCLAMATION);
}
