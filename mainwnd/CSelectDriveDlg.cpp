/*
 * Lets the user pick or type a drive or folder. The constructor builds the controls, OnInitDialog
 * fills them and must run before the dialog is shown, and the OK click comes back through
 * OnCommand to OnOK, which leaves the answer in m_strDrive.
 */
#include "mainwnd/CSelectDriveDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DialogStyle.h"
#include "platform/Drives.h"
#include "platform/Lang.h"
#include "resources/StringTable.h"

CSelectDriveDlg::CSelectDriveDlg(QWidget* parent, std::string shownCard)
    : CDialogBase(parent, Qt::Dialog), m_strShownCard(std::move(shownCard))
{
    setObjectName(QStringLiteral("SelectDriveDialog"));
    ApplySkinDialogStyle(this);

    m_label = new QLabel(this);
    m_label->setProperty("role", "hint");
    AddControl(IDC_LABEL, m_label);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    AddControl(IDC_TEXT, m_text);
    m_cbDrive = new QComboBox(this);
    m_cbDrive->setEditable(true);
    m_cbDrive->setInsertPolicy(QComboBox::NoInsert);  // a typed text is returned, not listed
    m_cbDrive->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cbDrive->setMinimumContentsLength(24);
    AddControl(IDC_DRIVE, m_cbDrive);
    m_btnOk = new QPushButton(this);
    m_btnOk->setDefault(true);
    m_btnOk->setAutoDefault(true);
    AddControl(IDOK, m_btnOk);
    // The click goes round by WM_COMMAND, so a command sent by code and a real click end in the
    // same OnCommand.
    connect(m_btnOk, &QPushButton::clicked, this, [this] { SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(m_text);
    layout->addWidget(m_label);
    layout->addWidget(m_cbDrive);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CSelectDriveDlg::OnInitDialog()
{
    const bool korean = PrimaryLangId(GetUserDefaultLangID()) == LANG_KOREAN;
    const QString caption = QString::fromStdString(LoadResString(korean ? 403 : 404));
    setWindowTitle(caption);
    m_label->setText(caption);
    m_text->setText(QString::fromStdString(LoadResString(korean ? 429 : 430)));
    m_btnOk->setText(QString::fromStdString(LoadResString(korean ? 432 : 433)));

    // DriveEntries gives them sorted, as the sorted combo box shows them.
    m_entries = DriveEntries(m_strShownCard);
    // Emptied first, so that a second call lists the entries once and not twice.
    m_cbDrive->clear();
    for (const std::string& e : m_entries)
        m_cbDrive->addItem(QString::fromStdString(e));
    // With nothing to choose the dialog ends before it is run; false tells the caller that it was
    // cancelled.
    if (m_cbDrive->count() == 0) {
        EndDialog(IDCANCEL);
        return false;
    }
    m_cbDrive->setCurrentIndex(0);
    m_cbDrive->setFocus();
    return true;
}

void CSelectDriveDlg::OnCommand(int id, int code)
{
    if (id == IDOK && code == BN_CLICKED)
        OnOK();
}

void CSelectDriveDlg::OnOK()
{
    // The text and not the index is read, since a typed path has no item. It is handed over as it
    // stands, even when empty; after a cancel m_strDrive keeps its former value.
    m_strDrive = m_cbDrive->currentText().toStdString();
    EndDialog(IDOK);
}
