/*
 * Records each question, then takes the oldest prepared answer from the queue for that kind of
 * dialog, or a cancelling default when the queue is empty. The queues are independent, so answers
 * need the right order only within one kind. RunDialog alone puts a real dialog on screen.
 */
#include "platform/ui/CScriptedModalUi.h"

#include "platform/ui/CDialogBase.h"

int CScriptedModalUi::MessageBox(QWidget*, const QString& text, const QString& caption, unsigned flags)
{
    m_asked.push_back({Question::kMessageBox, text, caption, flags});
    if (!m_boxAnswers.empty()) {
        int answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        return answer;
    }
    switch (flags & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

bool CScriptedModalUi::GetSaveFileName(QWidget*, const QString& caption, const QString& suggested,
                                       const QString&, QString* path, bool confirmOverwrite)
{
    m_asked.push_back({Question::kSaveFile, suggested, caption, confirmOverwrite ? 1u : 0u});
    if (m_savePaths.empty())
        return false;
    QString answer = m_savePaths.front();
    m_savePaths.pop_front();
    // An empty answer still uses up its queue entry.
    if (answer.isEmpty())
        return false;
    if (path)
        *path = answer;
    return true;
}

bool CScriptedModalUi::BrowseForFolder(QWidget*, const QString& caption, const QString& startFolder,
                                       QString* folder)
{
    m_asked.push_back({Question::kFolder, startFolder, caption, 0});
    if (m_folders.empty())
        return false;
    QString answer = m_folders.front();
    m_folders.pop_front();
    if (answer.isEmpty())
        return false;
    if (folder)
        *folder = answer;
    return true;
}

int CScriptedModalUi::RunDialog(CDialogBase& dialog)
{
    // An ended dialog is not recorded and consumes no answer, so later answers stay matched to
    // their dialogs.
    if (dialog.IsEnded())
        return dialog.ModalResult();
    m_asked.push_back({Question::kDialog, dialog.windowTitle(), dialog.windowTitle(), 0});
    DialogAnswer answer;
    if (!m_dialogAnswers.empty()) {
        // Taken off the queue before it runs, so a dialog opened from inside the answer gets the
        // next entry.
        answer = std::move(m_dialogAnswers.front());
        m_dialogAnswers.pop_front();
    }
    dialog.show();
    const int result = answer ? answer(dialog) : IDCANCEL;
    // If the answer already ended the dialog, for example by pressing a button, that result stands
    // and the function's return value is ignored.
    if (!dialog.IsEnded())
        dialog.EndDialog(result);
    return dialog.ModalResult();
}
