// The main window's two ways of naming a card folder by hand: Ctrl+O (a folder chooser) and a
// folder dropped on the window. The folder is checked off the UI thread first (CheckCardFolder);
// only a card replaces the card in use, anything else is refused with a message naming it.
// UI thread, but for the check's worker.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstring>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CardFolderCheck.h"
#include "mainwnd/OffUiThread.h"
#include "mainwnd/WindowTexts.h"
#include "media/RecordingName.h"
#include "platform/Lang.h"
#include "platform/ui/ModalUi.h"
#include "resources/StringTable.h"

namespace {

QString Text(WindowText text, std::initializer_list<QString> args = {}) { return LoadWindowText(text, g_wLang, args); }

QString Reason(const CardFolderCheck& r)
{
    switch (r.verdict) {
    case CardFolderCheck::Verdict::kNotAFolder:
        return Text(WindowText::CardFolderIsFile);
    case CardFolderCheck::Verdict::kNoCameraFolders:
        return Text(WindowText::CardFolderNoCameraFolders);
    case CardFolderCheck::Verdict::kMissing:
    default:
        return QString::fromLocal8Bit(std::strerror(r.error ? r.error : ENOENT));
    }
}

}  // namespace

void CSamplePlayerDlg::OnOpenCardFolder()
{
    if (IsExporting())
        return;
    const QString caption = Text(WindowText::CardFolderCaption);
    QString folder;
    if (!GetModalUi().BrowseForFolder(this, caption, QString::fromStdString(m_strCardFolder), &folder))
        return;
    OpenCardFolder(folder.toStdString());
}

void CSamplePlayerDlg::OpenCardFolder(const std::string& folder)
{
    if (IsExporting() || folder.empty())
        return;
    // The card in use stays until the check says the folder is a card; the window answers
    // meanwhile, however long the folder takes to look at.
    // A later folder supersedes one still being looked at: only the last one's result is taken.
    const uint64_t check = ++m_nFolderCheck;
    m_bCheckingFolder = true;
    RunOffUiThread<CardFolderCheck>(
        this, [folder] { return CheckCardFolder(folder); },
        [this, check](CardFolderCheck r) {
            if (check != m_nFolderCheck)
                return;
            m_bCheckingFolder = false;
            OnCardFolderChecked(r);
        });
}

void CSamplePlayerDlg::OnCardFolderChecked(const CardFolderCheck& result)
{
    if (IsExporting())
        return;  // a download began meanwhile: the card stays the download's
    if (result.verdict == CardFolderCheck::Verdict::kCard) {
        CardLib_SetCardFolder(result.folder);
        CardPoll(kCardLookWaitMs, [this] {
            if (m_cCard != 0) {
                OnBnClickedDriving();
                return;
            }
            // Gone between the check and the poll: said as for any other folder that is no card.
            GetModalUi().MessageBox(this, QString::fromStdString(LoadResStringFor(g_wLang, 445, 446)), windowTitle(),
                                    MB_OK);
        });
        return;
    }
    const QString name = QString::fromStdString(EscapeNameForOutput(result.folder));
    QString text = Text(WindowText::CardFolderRefused, {name, Reason(result)});
    if (m_cCard != 0)
        text += QStringLiteral("\n") + Text(WindowText::CardFolderKept);
    GetModalUi().MessageBox(this, text, windowTitle(), MB_OK | MB_ICONEXCLAMATION);
}

void CSamplePlayerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // No look at the path here (it may be on a card that stalls): the drop's check decides.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!IsExporting() && urls.size() == 1 && urls[0].isLocalFile())
        event->acceptProposedAction();
}

void CSamplePlayerDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (IsExporting() || urls.size() != 1 || !urls[0].isLocalFile())
        return;
    event->acceptProposedAction();
    OpenCardFolder(urls[0].toLocalFile().toStdString());
}
