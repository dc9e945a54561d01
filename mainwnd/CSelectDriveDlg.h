#pragma once
// The drive selection dialog: lists the removable drives (platform/Drives.h) and the card folder
// the viewer shows, sorted, in an editable combo box, and returns the chosen or typed text.
// Shown by the window's settings command only.
//
// Use (UI thread):
//   CSelectDriveDlg dlg(this, shownCardFolder);
//   dlg.OnInitDialog();                    // cancels itself when there is no drive at all
//   if (GetModalUi().RunDialog(dlg) == IDOK) use(dlg.m_strDrive);
#include <string>
#include <vector>

#include "platform/ui/CDialogBase.h"

class QComboBox;
class QLabel;
class QPushButton;

class CSelectDriveDlg : public CDialogBase {
    Q_OBJECT
public:
    enum : int { IDD = 130, IDC_DRIVE = 1024, IDC_LABEL = 1232, IDC_TEXT = 1233 };

    // shownCard: the folder the viewer shows as its card ("" for none), listed too when it is
    // not one of the removable drives.
    explicit CSelectDriveDlg(QWidget* parent = nullptr, std::string shownCard = std::string());

    // Texts by the user's language, the entries, the first one selected; with no entry the
    // dialog ends at once with IDCANCEL.
    bool OnInitDialog();
    // The entries listed (for the caller's root lookup and for tests).
    const std::vector<std::string>& Entries() const { return m_entries; }

    QComboBox* m_cbDrive = nullptr;
    std::string m_strDrive;  // the combo box's text when the dialog was confirmed

protected:
    void OnOK() override;
    void OnCommand(int id, int code) override;

private:
    std::string m_strShownCard;
    std::vector<std::string> m_entries;
    QLabel* m_label = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_btnOk = nullptr;
};
