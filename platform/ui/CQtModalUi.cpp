/*
 * Builds each dialog on the stack, blocks in its local event loop, and turns the outcome into an
 * ID constant or a bool with an output string. Both file dialogs borrow m_icons, so this object
 * must outlive their exec calls. An output string is written only on success, so after a cancel
 * the caller's old value stands.
 */
#include "platform/ui/CQtModalUi.h"

#include <QFileDialog>
#include <QMessageBox>

#include "platform/ui/CDialogBase.h"
#include "platform/ui/DialogStyle.h"

namespace {

QMessageBox::Icon IconOf(unsigned flags)
{
    // Bits 4 to 7 alone pick the icon: MB_YESNO | MB_ICONQUESTION is 0x24, which masks to 0x20,
    // the question icon.
    switch (flags & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;  // MB_USERICON: the program's own icon
    }
}

}  // namespace

int CQtModalUi::MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, parent);
    // The skin's colours, not the desktop theme's: a dark theme's light text on the light face
    // the box would otherwise inherit could not be read.
    ApplySkinDialogStyle(&box);
    // IconOf gave NoIcon for this case; the picture comes from the parent's window, so without a
    // parent the box has none.
    if ((flags & 0xF0) == MB_USERICON && parent)
        box.setIconPixmap(parent->windowIcon().pixmap(32, 32));
    // Used when exec ends with no standard button clicked, where standardButton yields NoButton.
    // Box types without a Cancel button override it below, so callers never get an answer the box
    // did not offer.
    int escapeAnswer = IDCANCEL;
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        escapeAnswer = IDNO;
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        escapeAnswer = IDOK;
        break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return escapeAnswer;
    }
}

bool CQtModalUi::GetSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter, QString* path, bool confirmOverwrite)
{
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setIconProvider(&m_icons);
    // Any overwrite question is asked inside exec, so Accepted already includes the user's
    // consent.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty())
        return false;
    if (path)
        *path = chosen;
    return true;
}

bool CQtModalUi::BrowseForFolder(QWidget* parent, const QString& caption, const QString& startFolder,
                                 QString* folder)
{
    // The toolkit's own dialog on every desktop, so that the folder can always be typed or
    // pasted into its name box as well as picked.
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // setOptions replaces the whole option set, so an option added before this line would be lost.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&m_icons);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty())
        return false;
    if (folder)
        *folder = chosen;
    return true;
}

int CQtModalUi::RunDialog(CDialogBase& dialog)
{
    // No IsEnded check is needed, since DoModal returns the stored result at once for an ended
    // dialog.
    return dialog.DoModal();
}
