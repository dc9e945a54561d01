#pragma once
// The camera clock dialog: the offset added to the time the camera wrote into each recording's
// name wherever the viewer shows it (the list, the trips, capture names, clips, the GPX start),
// for the card shown. It shows the card, the offset kept (or the one GPS time proposes), and takes a sign, hours and
// minutes. The recordings keep their names; the caller keeps the result in the viewer's profile.
//
// Use (UI thread):
//   CClockOffsetDlg dlg(this, korean, cardText, kept, proposal);
//   dlg.OnInitDialog();
//   if (GetModalUi().RunDialog(dlg) == IDOK) keep(dlg.m_nMinutes);
#include <QString>

#include "device/ClockOffset.h"
#include "platform/ui/CDialogBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CClockOffsetDlg : public CDialogBase {
    Q_OBJECT
public:
    enum : int { IDC_CARD = 1300, IDC_PROPOSAL = 1301, IDC_SIGN = 1302, IDC_HOURS = 1303, IDC_MINUTES = 1304,
                 IDC_USE_PROPOSAL = 1305 };

    // card: how the card is named to the user; minutes: the offset the controls start at (the
    // kept one, else the proposal's, else 0); proposal: shown, with a button that takes it, when
    // proposed.
    CClockOffsetDlg(QWidget* parent, bool korean, const QString& card, int minutes, const ClockProposal& proposal);

    void OnInitDialog();
    // The offset the controls show.
    int ControlsMinutes() const;
    void SetControlsMinutes(int minutes);

    QComboBox* m_cbSign = nullptr;
    QSpinBox* m_spinHours = nullptr;
    QSpinBox* m_spinMinutes = nullptr;
    QPushButton* m_btnUseProposal = nullptr;
    QLabel* m_proposalText = nullptr;
    int m_nMinutes = 0;  // the offset when the dialog was confirmed

protected:
    void OnOK() override;
    void OnCommand(int id, int code) override;

private:
    bool m_bKorean;
    QString m_card;
    int m_nStart;
    ClockProposal m_proposal;
    QLabel* m_cardText = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
