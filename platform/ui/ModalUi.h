#pragma once
// The process's one door to modal dialogs: the instance of IModalUi that every dialog of the
// program goes through. The toolkit's dialogs (CQtModalUi) unless another is installed; tests
// install a scripted one (CScriptedModalUi) so that nothing waits for a person.
//
// Threads: SetModalUi/GetModalUi may be called from any thread (the pointer is atomic), but swap
// instances only while no dialog is open. The instance is not owned: the caller keeps it alive
// while it is installed.
//
// Use:
//   if (GetModalUi().MessageBox(this, text, caption, MB_YESNO | MB_USERICON) == IDYES) ...
//   QString path; if (GetModalUi().GetSaveFileName(this, caption, "capture.jpg", "JPEG (*.jpg)", &path)) ...
//   CSelectDriveDlg dlg; dlg.Create(); if (GetModalUi().RunDialog(dlg) == IDOK) ...
//   CScriptedModalUi script; ModalUiScope scope(&script);  // in a test
#include "platform/ui/IModalUi.h"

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
