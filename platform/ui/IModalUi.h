#pragma once
// The interface of the modal dialogs that wait for a person: message boxes, the save-file
// dialog, the folder browser and the program's own dialogs. The program reaches the instance it
// uses through platform/ui/ModalUi.h (the toolkit's dialogs, CQtModalUi, unless another is
// installed); tests install a scripted one (CScriptedModalUi) so that nothing waits for a person.
//
// Threads: an instance is called on the UI thread only (the dialogs run a local event loop).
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
