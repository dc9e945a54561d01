// The camera's clock put right: the offset kept per card is added to the camera's time wherever
// the window shows it (the list's date column, the name proposed for a capture), never to a
// file's name. The offset is set in the camera clock dialog, reached from the list's context
// menu; the first scanned recording of a card without an offset that shows the clock off by
// whole quarter hours proposes one on the status line. UI thread throughout.
#include <QMenu>
#include <QString>

#include "mainwnd/CClockOffsetDlg.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CStatusLine.h"
#include "platform/Lang.h"
#include "platform/ui/IModalUi.h"

namespace {

constexpr int kProposalMessageMs = 20000;

bool Korean() { return g_wLang == LANG_KOREAN; }

QString OffsetText(int minutes) { return QString::fromStdString(FormatClockOffset(minutes)); }

}  // namespace

void CSamplePlayerDlg::CreateClockControls()
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_bExporting || m_cCard == 0)
            return;
        QMenu menu(this);
        const ClockProposal& p = m_cardClock.LastProposal();
        QString text = Korean() ? QString::fromUtf8("카메라 시계 보정 (%1)…") : QStringLiteral("Camera clock (%1)…");
        text = text.arg(m_cardClock.Stored() == StoredClockOffset::Set ? OffsetText(m_cardClock.OffsetMinutes())
                        : p.proposed ? (Korean() ? QString::fromUtf8("권장 %1") : QStringLiteral("proposed %1"))
                                           .arg(OffsetText(p.offsetMinutes))
                                     : (Korean() ? QString::fromUtf8("설정 안 됨") : QStringLiteral("not set")));
        menu.addAction(text, this, [this] { OnClockOffsetCommand(); });
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
}

void CSamplePlayerDlg::FollowCardClock()
{
    m_cardClock.Follow(m_cCard != 0 ? CardLib_GetCardFolder(m_hCardLib) : std::string());
    if (!m_cardClock.Problem().empty())
        std::fprintf(stderr, "clock: %s\n", m_cardClock.Problem().c_str());
}

void CSamplePlayerDlg::ConsiderClockProposal(const TelemetryScanResult& scan)
{
    FollowCardClock();
    RecordingClockCheck check;
    if (!m_cardClock.TakeProposal(scan, &check))
        return;
    const int m = check.proposal.offsetMinutes;
    const QString zone = QStringLiteral("UTC") + OffsetText(check.proposal.zoneMinutes);
    const QString span = OffsetText(m < 0 ? -m : m).mid(1);  // "09:00"
    ShowStatusMessage(Korean() ? QString::fromUtf8("GPS 시각으로 보면 카메라 시계가 이 컴퓨터의 시간대(%1)보다 %2 %3. "
                                                   "목록을 오른쪽 클릭해 %4 보정을 설정하세요.")
                                     .arg(zone, span, m < 0 ? QString::fromUtf8("빠릅니다") : QString::fromUtf8("느립니다"),
                                          OffsetText(m))
                               : QStringLiteral("By the GPS time the camera's clock runs %1 %2 of this computer's time "
                                                "zone (%3): right-click the list to set the offset %4.")
                                     .arg(span, m < 0 ? QStringLiteral("ahead") : QStringLiteral("behind"), zone,
                                          OffsetText(m)),
                      kProposalMessageMs);
}

void CSamplePlayerDlg::OnClockOffsetCommand()
{
    if (m_bExporting || m_cCard == 0)
        return;
    FollowCardClock();
    m_cardClock.Reload();
    const ClockProposal& p = m_cardClock.LastProposal();
    const int start = m_cardClock.Stored() == StoredClockOffset::Set ? m_cardClock.OffsetMinutes()
                      : p.proposed                                   ? p.offsetMinutes
                                                                     : 0;
    CClockOffsetDlg dlg(this, Korean(), QString::fromStdString(m_cardClock.Root()), start, p);
    dlg.OnInitDialog();
    if (GetModalUi().RunDialog(dlg) != IDOK)
        return;
    std::string problem;
    if (!m_cardClock.Set(dlg.m_nMinutes, &problem)) {
        // Nothing changed: the list keeps the times it showed.
        GetModalUi().MessageBox(this,
                                (Korean() ? QString::fromUtf8("카메라 시계 보정을 저장하지 못했습니다.\n\n%1")
                                          : QStringLiteral("The camera clock offset could not be kept.\n\n%1"))
                                    .arg(QString::fromStdString(problem)),
                                windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowListDates();
}

void CSamplePlayerDlg::ShowListDates()
{
    const int offset = m_cardClock.OffsetMinutes();
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        std::vector<RecordingRow> one{CRecordingBrowser::MakeRow(m_list->GetItemText(row, 1))};
        CRecordingBrowser::CorrectDates(one, offset);
        m_list->topLevelItem(row)->setText(2, QString::fromStdString(one[0].date));
    }
}

std::tm CSamplePlayerDlg::CaptureMoment() const
{
    // The picture's own time: the recording's start as its name gives it, corrected, plus the
    // position. A recording whose name holds no time is named after the computer's clock.
    int64_t civil = 0;
    if (!m_strOpenName.empty() && NameCivilTime(m_strOpenName, &civil))
        return CivilFields(civil + int64_t(m_cardClock.OffsetMinutes()) * 60 + m_player.GetPlayTimeMs() / 1000);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
