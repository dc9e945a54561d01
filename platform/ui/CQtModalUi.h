#pragma once
// The modal dialogs of the toolkit: QMessageBox (in the skin's dialog colours, readable on any
// desktop theme), QFileDialog (whose icons never read a file's content), and the program's own
// dialogs run by their DoModal. UI thread only.
#include "platform/ui/CPlainFileIconProvider.h"
#include "platform/ui/IModalUi.h"

class CQtModalUi : public IModalUi {
public:
    int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) override;
    bool GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter, QString* path, bool confirmOverwrite = true) override;
    bool BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                         QString* folder) override;
    int RunDialog(CDialogBase& dialog) override;

private:
    CPlainFileIconProvider m_icons;  // for the file dialogs, which do not own it
};
