#include "mainwnd/CProgressDlg.h"

#include "platform/ui/DialogStyle.h"
#include "platform/Lang.h"
#include "resources/StringTable.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// 317 x 73 dialog units at the template's 9-point font (6 x 12 pixels a character cell: a
// dialog unit is a quarter of its width and an eighth of its height).
constexpr int kWidth = 317 * 6 / 4;
constexpr int kHeight = 73 * 12 / 8;

}  // namespace

CProgressDlg::CProgressDlg(QWidget* owner) : CDialogBase(owner, Qt::Dialog)
{
    setWindowTitle("Morv File Download");
    setFixedSize(kWidth, kHeight);
    ApplySkinDialogStyle(this);
    setStyleSheet(styleSheet() +
                  QStringLiteral("QProgressBar { background-color: #202428; color: #ffffff; border: 1px solid #4a525c;"
                                 " border-radius: 3px; text-align: center; }"
                                 "QProgressBar::chunk { background-color: #3d8bfd; border-radius: 2px; }"));

    m_staticName = new QLabel("Static", this);
    m_staticName->setGeometry(10, 8, kWidth - 20, 16);
    AddControl(IDC_PROGRESS_NAME, m_staticName);

    m_progFrames = new QProgressBar(this);
    m_progFrames->setGeometry(10, 28, kWidth - 20, 18);
    m_progFrames->setTextVisible(false);
    AddControl(IDC_PROGRESS_FRAMES, m_progFrames);

    m_progFiles = new QProgressBar(this);
    m_progFiles->setGeometry(10, 52, kWidth - 20, 18);
    m_progFiles->setFormat("%v / %m");
    AddControl(IDC_PROGRESS_FILES, m_progFiles);

    m_btnCancel = new QPushButton(
        QString::fromStdString(LoadResStringFor(PrimaryLangId(GetUserDefaultLangID()), 451, 452)), this);
    // 80 pixels at the least, wider where the skin's font needs it ("Cancel" was cut to "Cance").
    const int cancelWidth = std::max(80, m_btnCancel->sizeHint().width());
    m_btnCancel->setGeometry(kWidth - 10 - cancelWidth, kHeight - 32, cancelWidth, 26);
    AddControl(IDC_PROGRESS_CANCEL, m_btnCancel);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCommand(IDC_PROGRESS_CANCEL, BN_CLICKED); });
    hide();
}

void CProgressDlg::SetFileName(const QString& text)
{
    m_staticName->setText(text);
}

void CProgressDlg::OnCommand(int id, int code)
{
    if (id == IDC_PROGRESS_CANCEL && code == BN_CLICKED)
        m_bContinue.store(false);
}

void CProgressDlg::OnCancel()
{
    m_bContinue.store(false);
}
