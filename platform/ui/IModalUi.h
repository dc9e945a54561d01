#pragma once
// The one door to modal dialogs that wait for a person: message boxes, the save-file dialog,
// the folder browser and the program's own dialogs. The program uses the process-wide instance; tests install a scripted one
// (CScriptedModalUi) so that nothing waits for a person.
//
// Threads: the instance is called on the UI thread only (the dialogs run a local event loop).
// SetModalUi/GetModalUi may be called from any thread (the pointer is atomic), but swap
// instances only while no dialog is open. The instance is not owned: the caller keeps it alive
// while it is installed.
//
// Use:
//   if (GetModalUi().MessageBox(this, text, caption, MB_YESNO | MB_USERICON) == IDYES) ...
//   QString path; if (GetModalUi().GetSaveFileName(this, caption, "capture.jpg", "JPEG (*.jpg)", &path)) ...
//   CSelectDriveDlg dlg; dlg.Create(); if (GetModalUi().RunDialog(dlg) == IDOK) ...
//   CScriptedModalUi script; ModalUiScope scope(&script);  // in a test
#include <QString>

#include "platform/ui/WinDefs.h"

class CDialogBase;
class QWidget;

class IModalUi {
public:
    virtual ~IModalUi() = default;
    // Shows text with caption; flags are MB_* (buttons in the low 4 bits). Returns IDOK, IDCANCEL,
    // IDYES or IDNO; closing the box without a choice answers IDCANCEL (IDNO for MB_YESNO, IDOK
    // for MB_OK).
    virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) = 0;
    // Asks for a file to write. suggested is a file name or a path; filter like "JPEG (*.jpg)".
    // True with *path set when the user chose one; false when cancelled. With
    // confirmOverwrite the dialog itself asks before a chosen file that exists; callers that
    // write other files than the one chosen ask about those themselves and pass false.
    virtual bool GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter, QString* path, bool confirmOverwrite = true) = 0;
    // Asks for an existing folder, starting at startFolder. True with *folder set, else false.
    virtual bool BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                                 QString* folder) = 0;
    // Runs one of the program's dialogs modally (set up by its caller) and returns its result;
    // a dialog that already ended (one that cancels itself while being set up) returns its
    // result without being shown.
    virtual int RunDialog(CDialogBase& dialog) = 0;
};

// The installed instance; the toolkit's dialogs (CQtModalUi) until SetModalUi installs another.
IModalUi& GetModalUi();
// Installs ui (null: back to the toolkit's dialogs) and returns the previous explicit instance.
IModalUi* SetModalUi(IModalUi* ui);

// Installs an instance for the scope's lifetime and puts the previous one back.
class ModalUiScope {
public:
    explicit ModalUiScope(IModalUi* ui) : m_previous(SetModalUi(ui)) {}
    ~ModalUiScope() { SetModalUi(m_previous); }
    ModalUiScope(const ModalUiScope&) = delete;
    ModalUiScope& operator=(const ModalUiScope&) = delete;

private:
    IModalUi* m_previous;
};
