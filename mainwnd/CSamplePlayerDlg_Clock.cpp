// The camera's clock put right: the offset kept per card is added to the camera's time wherever
// the window shows it (the list's date column, the trips' rows, a playing trip's span in the
// info panel, the name proposed for a capture), never to a file's name. The clock button beside
// the Download button shows the offset kept, or the one that GPS time proposes, and opens the
// camera clock dialog, as does the list's context menu.
// The proposal comes from the telemetry scan of each recording opened (the one the map and the
// event marks use), until one of the card has a fix: the card is never read for it alone, and
// it never takes the status line, which says what went wrong. UI thread only.
#include <QEvent>
#include <QStyle>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <functional>

#include "mainwnd/CClockOffsetDlg.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/WindowTexts.h"
#include "platform/ui/ModalUi.h"
#include "skin/CBitmapButtonTrans.h"
#include "platform/Lang.h"

namespace {

bool Korean() { return g_wLang == LANG_KOREAN; }
QString Text(WindowText text, std::initializer_list<QString> args = {}) { return LoadWindowText(text, g_wLang, args); }

QString OffsetText(int minutes) { return QString::fromStdString(FormatClockOffset(minutes)); }

// What the proposal of offset m (to add to the camera's time) says about the camera's clock.
QString ProposalText(int m, int zoneMinutes)
{
    const QString span = OffsetText(m < 0 ? -m : m).mid(1);  // "09:00"
    const QString zone = QStringLiteral("UTC") + OffsetText(zoneMinutes);
    return Text(WindowText::ClockProposal, {span, Text(m < 0 ? WindowText::ClockAhead : WindowText::ClockBehind), zone});
}

// Keeps the clock button left of the Download button, at its height, wherever the layout puts
// that button, and hidden with it.
class FollowDownloadButton : public QObject {
public:
    FollowDownloadButton(QWidget* download, std::function<void()> place)
        : QObject(download), m_place(std::move(place))
    {
        download->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show ||
            e->type() == QEvent::Hide)
            m_place();
        return false;
    }

private:
    std::function<void()> m_place;
};

}  // namespace

void CSamplePlayerDlg::CreateClockControls()
{
    m_btnClock = new QPushButton(this);
    m_btnClock->setObjectName(QStringLiteral("ClockButton"));
    m_btnClock->setFocusPolicy(Qt::NoFocus);
    m_btnClock->setCursor(Qt::PointingHandCursor);
    m_btnClock->setStyleSheet(QStringLiteral(
        "QPushButton { color: #d6dbe6; background: #1b2130; border: 1px solid #3a4356; border-radius: 10px;"
        " padding: 0 10px; font-size: 9pt; }"
        "QPushButton[proposed=\"true\"] { color: #f5c451; border-color: #8a6d24; }"
        "QPushButton:hover { border-color: #3d8bfd; }"));
    m_btnClock->hide();
    connect(m_btnClock, &QPushButton::clicked, this, [this] { OnClockOffsetCommand(); });
    m_pClockFollow = new FollowDownloadButton(m_btnDownload, [this] { PlaceClockButton(); });

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (IsExporting() || m_cCard == 0)
            return;
        QMenu menu(this);
        const ClockProposal& p = m_cardClock.LastProposal();
        QString state;
        if (m_cardClock.Stored() == StoredClockOffset::Set)
            state = OffsetText(m_cardClock.OffsetMinutes());
        else if (p.proposed)
            state = Text(WindowText::ClockProposed, {OffsetText(p.offsetMinutes)});
        else
            state = Text(WindowText::ClockNotSet);
        menu.addAction(Text(WindowText::ClockMenu, {state}), this, [this] { OnClockOffsetCommand(); });
        // The driving list by trip and back (also the T key).
        const bool tripView = m_list->IsTripView();
        QAction* trips = menu.addAction(Text(tripView ? WindowText::ListShowRecordings : WindowText::ListShowTrips), this,
                                        [this] { ToggleTripView(); });
        trips->setObjectName(QStringLiteral("tripView"));
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
}

void CSamplePlayerDlg::PlaceClockButton()
{
    if (!m_btnClock)
        return;
    const QRect download = m_btnDownload->geometry();
    const QRect list = m_list->geometry();
    const bool room = m_btnDownload->isVisible() && m_list->isVisible() && download.left() - list.left() > 60;
    const bool wanted = m_cCard != 0 && (m_cardClock.OffsetMinutes() != 0 ||
                                         (m_cardClock.Stored() != StoredClockOffset::Set && m_cardClock.LastProposal().proposed));
    if (!room || !wanted) {
        m_btnClock->hide();
        return;
    }
    const int width = std::min(download.left() - list.left() - 8, m_btnClock->sizeHint().width());
    m_btnClock->setGeometry(download.left() - 8 - width, download.top(), width, download.height());
    m_btnClock->show();
    m_btnClock->raise();
}

void CSamplePlayerDlg::UpdateClockButton()
{
    if (!m_btnClock)
        return;
    const ClockProposal& p = m_cardClock.LastProposal();
    const bool proposed = m_cardClock.Stored() != StoredClockOffset::Set && p.proposed;
    const QString clock = Text(WindowText::ClockButton);
    if (proposed) {
        m_btnClock->setText(QStringLiteral("%1 %2?").arg(clock, OffsetText(p.offsetMinutes)));
        m_btnClock->setToolTip(ProposalText(p.offsetMinutes, p.zoneMinutes));
    } else {
        m_btnClock->setText(QStringLiteral("%1 %2").arg(clock, OffsetText(m_cardClock.OffsetMinutes())));
        m_btnClock->setToolTip(Text(WindowText::ClockShownWith, {OffsetText(m_cardClock.OffsetMinutes())}));
    }
    m_btnClock->setProperty("proposed", proposed);
    m_btnClock->style()->unpolish(m_btnClock);
    m_btnClock->style()->polish(m_btnClock);
    m_btnClock->resize(m_btnClock->sizeHint());
    PlaceClockButton();
}

void CSamplePlayerDlg::FollowCardClock()
{
    const std::string before = m_cardClock.Identity();
    m_cardClock.Follow(m_cCard != 0 ? m_strCardFolder : std::string());
    if (m_cardClock.Identity() == before)
        return;
    if (!m_cardClock.Problem().empty())
        std::fprintf(stderr, "clock: %s\n", m_cardClock.Problem().c_str());
    UpdateClockButton();
}

void CSamplePlayerDlg::ShowCardClock(std::vector<RecordingRow>& rows)
{
    FollowCardClock();
    CRecordingBrowser::CorrectDates(rows, m_cardClock.OffsetMinutes());
}

void CSamplePlayerDlg::ConsiderClockProposal(const TelemetryScanResult& scan)
{
    FollowCardClock();
    RecordingClockCheck check;
    if (m_cardClock.TakeProposal(scan, &check))
        UpdateClockButton();
}

void CSamplePlayerDlg::OnClockOffsetCommand()
{
    if (IsExporting() || m_cCard == 0)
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
                                Text(WindowText::ClockNotKept, {QString::fromStdString(problem)}),
                                windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    UpdateClockButton();
    ShowListDates();
    UpdateRecordingPanel();  // a playing trip's span there is in the card's clock too
}

void CSamplePlayerDlg::ShowListDates()
{
    if (m_list->IsTripView()) {
        FillTripRows();  // the trips' times from the offset now kept
        return;
    }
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
        return CivilFields(civil + int64_t(m_cardClock.OffsetMinutes()) * 60 + RecordingPositionMs() / 1000);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
