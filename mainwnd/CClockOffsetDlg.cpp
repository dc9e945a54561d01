/*
 * Edits a signed number of minutes through a sign box, an hours box and a minutes box. The
 * constructor creates and lays out the widgets but gives them neither texts nor a start value;
 * OnInitDialog fills in both, so it has to run before the dialog is shown. Button clicks are sent
 * on as WM_COMMAND, and OnCommand confirms, cancels or loads the proposed offset. Until OK the
 * boxes hold the only working value; OnOK then limits it and stores it in m_nMinutes for the
 * caller.
 */
#include "mainwnd/CClockOffsetDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdlib>

#include "platform/ui/DialogStyle.h"

namespace {

// "9 hours 30 minutes", "1 hour", "45 minutes".
QString Span(int minutes, bool korean)
{
    // The sign is dropped here, and the caller words the direction itself. -570 gives h = 9 and m
    // = 30, so both parts are written; 45 gives h = 0 and leaves the minutes alone. 0 also ends in
    // the minutes part, as "0 minutes".
    const int a = std::abs(minutes), h = a / 60, m = a % 60;
    if (korean)
        return h && m ? QString::fromUtf8("%1시간 %2분").arg(h).arg(m)
                      : h ? QString::fromUtf8("%1시간").arg(h) : QString::fromUtf8("%1분").arg(m);
    const QString hours = h == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(h);
    const QString mins = m == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(m);
    return h && m ? hours + ' ' + mins : h ? hours : mins;
}

}  // namespace

CClockOffsetDlg::CClockOffsetDlg(QWidget* parent, bool korean, const QString& card, int minutes,
                                 const ClockProposal& proposal)
    : CDialogBase(parent, Qt::Dialog), m_bKorean(korean), m_card(card), m_nStart(minutes), m_proposal(proposal)
{
    setObjectName(QStringLiteral("ClockOffsetDialog"));
    ApplySkinDialogStyle(this);

    m_cardText = new QLabel(this);
    m_cardText->setWordWrap(true);
    m_cardText->setMinimumWidth(360);
    AddControl(IDC_CARD, m_cardText);
    m_proposalText = new QLabel(this);
    m_proposalText->setWordWrap(true);
    m_proposalText->setProperty("role", "hint");
    AddControl(IDC_PROPOSAL, m_proposalText);
    m_cbSign = new QComboBox(this);
    // The order matters: ControlsMinutes and SetControlsMinutes take index 0 as plus and index 1
    // as minus.
    m_cbSign->addItems({QStringLiteral("+"), QString::fromUtf8("\u2212")});
    AddControl(IDC_SIGN, m_cbSign);
    m_spinHours = new QSpinBox(this);
    m_spinHours->setRange(0, kMaxClockOffsetMinutes / 60);
    AddControl(IDC_HOURS, m_spinHours);
    m_spinMinutes = new QSpinBox(this);
    m_spinMinutes->setRange(0, 59);
    m_spinMinutes->setSingleStep(15);  // zones and seasons move by quarter hours; any minute can be typed
    AddControl(IDC_MINUTES, m_spinMinutes);
    m_btnUseProposal = new QPushButton(this);
    AddControl(IDC_USE_PROPOSAL, m_btnUseProposal);
    m_btnOk = new QPushButton(this);
    m_btnOk->setDefault(true);
    AddControl(IDOK, m_btnOk);
    m_btnCancel = new QPushButton(this);
    AddControl(IDCANCEL, m_btnCancel);
    // The lambda takes id by value, because the loop variable is gone by the time a button is
    // clicked.
    for (int id : {int(IDOK), int(IDCANCEL), int(IDC_USE_PROPOSAL)})
        connect(GetDlgItemAs<QPushButton>(id), &QPushButton::clicked, this,
                [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(m_cardText);
    auto* offset = new QHBoxLayout;
    offset->addWidget(m_cbSign);
    offset->addWidget(m_spinHours);
    offset->addWidget(new QLabel(QStringLiteral(":"), this));
    offset->addWidget(m_spinMinutes);
    offset->addStretch(1);
    layout->addLayout(offset);
    layout->addWidget(m_proposalText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnUseProposal);
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    // The window follows the layout's size hint, so it adapts when OnInitDialog sets the texts or
    // hides the proposal's widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CClockOffsetDlg::OnInitDialog()
{
    const bool k = m_bKorean;
    setWindowTitle(k ? QString::fromUtf8("카메라 시계 보정") : QStringLiteral("Camera clock"));
    m_cardText->setText(
        (k ? QString::fromUtf8("%1 카드의 녹화 시각에 더할 시간입니다. 목록, 주행, 캡처 파일 이름, 클립과 GPX의 "
                               "시각이 보정되며 파일 이름은 바뀌지 않습니다.")
           : QStringLiteral("The time added to the camera's clock in the recordings of %1: the list, the trips, "
                            "capture names, clips and the GPX start show the corrected time; the files keep "
                            "their names."))
            .arg(m_card));
    if (m_proposal.proposed) {
        const int zone = m_proposal.zoneMinutes;
        const QString zoneText = QStringLiteral("UTC") + QString::fromStdString(FormatClockOffset(zone));
        // Span gives the size only; the sign chooses between ahead and behind. An offset of -60
        // reads as "1 hour" and "ahead". The Korean sentence names the zone first and the English
        // one names it after the span, so their arguments are in different orders.
        const QString span = Span(m_proposal.offsetMinutes, k);
        // The camera runs ahead when the offset to add is negative.
        m_proposalText->setText(
            k ? QString::fromUtf8("GPS 시각에 따르면 카메라 시계가 이 컴퓨터의 시간대(%1)보다 %2 %3: %4 보정을 권합니다.")
                    .arg(zoneText, span,
                         m_proposal.offsetMinutes < 0 ? QString::fromUtf8("빠릅니다") : QString::fromUtf8("느립니다"),
                         QString::fromStdString(FormatClockOffset(m_proposal.offsetMinutes)))
              : QStringLiteral("By the GPS time, the camera's clock runs %1 %2 of this computer's time zone (%3): "
                               "%4 puts it right.")
                    .arg(span, m_proposal.offsetMinutes < 0 ? QStringLiteral("ahead") : QStringLiteral("behind"),
                         zoneText, QString::fromStdString(FormatClockOffset(m_proposal.offsetMinutes))));
        m_btnUseProposal->setText((k ? QString::fromUtf8("%1 사용") : QStringLiteral("Use %1"))
                                      .arg(QString::fromStdString(FormatClockOffset(m_proposal.offsetMinutes))));
    } else {
        m_proposalText->hide();
        m_btnUseProposal->hide();
    }
    m_btnOk->setText(k ? QString::fromUtf8("확인") : QStringLiteral("OK"));
    m_btnCancel->setText(k ? QString::fromUtf8("취소") : QStringLiteral("Cancel"));
    SetControlsMinutes(m_nStart);
    m_spinHours->setFocus();
}

int CClockOffsetDlg::ControlsMinutes() const
{
    // The sign applies to the whole sum: minus with 1 and 30 is -90, not -60 + 30. Minus with 0
    // and 0 is plain 0.
    const int total = m_spinHours->value() * 60 + m_spinMinutes->value();
    return m_cbSign->currentIndex() == 1 ? -total : total;
}

void CClockOffsetDlg::SetControlsMinutes(int minutes)
{
    // Split by absolute value, since -90 / 60 and -90 % 60 would give -1 and -30, which boxes
    // starting at 0 cannot hold. -90 becomes minus, 1 and 30, and ControlsMinutes reads it back as
    // -90.
    const int a = std::abs(minutes);
    m_cbSign->setCurrentIndex(minutes < 0 ? 1 : 0);
    m_spinHours->setValue(a / 60);
    m_spinMinutes->setValue(a % 60);
}

void CClockOffsetDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    // OK goes through OnOK instead of ending the dialog directly, so that the value is limited and
    // stored. Taking the proposal only loads the boxes: the dialog stays open and the user can
    // still change the value or cancel.
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        EndDialog(IDCANCEL);
    else if (id == IDC_USE_PROPOSAL && m_proposal.proposed)
        SetControlsMinutes(m_proposal.offsetMinutes);
}

void CClockOffsetDlg::OnOK()
{
    // 48 hours and 59 minutes fit the spin boxes but not the offset: held at the limit.
    const int m = ControlsMinutes();
    // Stored before EndDialog, because the caller reads m_nMinutes once the dialog has returned.
    // Cancel does not come through here and leaves the member as it was.
    m_nMinutes = m > kMaxClockOffsetMinutes ? kMaxClockOffsetMinutes : m < -kMaxClockOffsetMinutes ? -kMaxClockOffsetMinutes : m;
    EndDialog(IDOK);
}
