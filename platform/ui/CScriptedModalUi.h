#pragma once
// A modal-dialog answerer for tests and unattended runs: answers from queues filled in advance
// and records every question. With an empty queue it answers as a person who cancels: IDCANCEL
// (IDNO for MB_YESNO boxes, IDOK for MB_OK boxes), false for the file and folder dialogs, and
// IDCANCEL for the program's dialogs.
// A dialog answer is a function that gets the dialog shown (offscreen in tests) and acts on it as
// a person would (sets its controls, presses its buttons); when it returns with the dialog still
// open, the dialog is ended with the function's result.
// Used on the UI thread only, like every IModalUi.
//
//   CScriptedModalUi script;
//   script.PushMessageBoxAnswer(IDYES);
//   script.PushFolder("/tmp/out");
//   script.PushDialogAnswer([](CDialogBase& d) { ...set its controls...; return IDOK; });
//   ModalUiScope scope(&script);
//   ... code under test ...
//   EXPECT_EQ(script.Asked().size(), 1u);
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "platform/ui/IModalUi.h"

class CScriptedModalUi : public IModalUi {
public:
    struct Question {
        enum Kind { kMessageBox, kSaveFile, kFolder, kDialog } kind;
        QString text;      // message text; suggested name; start folder; dialog caption
        QString caption;
        unsigned flags = 0;  // message boxes: MB_*; save dialogs: 1 when it asks before overwriting
    };

    void PushMessageBoxAnswer(int answer) { m_boxAnswers.push_back(answer); }
    // An empty path makes the dialog answer "cancelled".
    void PushSaveFileName(const QString& path) { m_savePaths.push_back(path); }
    void PushFolder(const QString& folder) { m_folders.push_back(folder); }
    using DialogAnswer = std::function<int(CDialogBase& dialog)>;
    void PushDialogAnswer(DialogAnswer answer) { m_dialogAnswers.push_back(std::move(answer)); }

    const std::vector<Question>& Asked() const { return m_asked; }
    void ClearAsked() { m_asked.clear(); }

    int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) override;
    bool GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, QString* path, bool confirmOverwrite = true) override;
    bool BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                         QString* folder) override;
    int RunDialog(CDialogBase& dialog) override;

private:
    std::deque<int> m_boxAnswers;
    std::deque<QString> m_savePaths;
    std::deque<QString> m_folders;
    std::deque<DialogAnswer> m_dialogAnswers;
    std::vector<Question> m_asked;
};
