// The main window's side of recordings that cannot be played: a name the card reader cannot
// take, a recording that cannot be opened, reading that stops before the end, one played with
// frames passed over. Each is told in the window's status line (no message box per file); an
// unplayable recording is skipped, and after a whole round of the list with nothing playable the
// window stops and says so. The row of a recording that failed is dimmed in the list with the
// reason as its tooltip.
//
// UI thread only. The parser's failure queries are read after OpenFile (the reader is paused
// by the open) and at the end notice (the run is over).
#include <QLabel>
#include <QTimer>
#include <utility>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CStatusLine.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "mainwnd/WindowTexts.h"
#include "media/CivilTime.h"
#include "media/RecordingName.h"
#include "platform/Lang.h"
#include "skin/CBitmapSlider.h"

namespace {

// How long a skip or a stop in the middle stays on show.
constexpr int kMessageMs = 8000;

QString Text(WindowText text, std::initializer_list<QString> args = {}) { return LoadWindowText(text, g_wLang, args); }

QString Name(const std::string& name) { return QString::fromStdString(EscapeNameForOutput(name)); }

// A failure's reason in the user's language.
QString ReasonText(RecordingFailure f) { return QString::fromUtf8(RecordingFailureText(f, FailureWording::Reason, g_wLang)); }

QString NameReason(const std::string& english) { return Text(WindowText::NameRefused, {QString::fromStdString(english)}); }

}  // namespace

QString CSamplePlayerDlg::OpeningText(const std::string& name)
{
    return Text(WindowText::Opening, {Name(name)});
}

void CSamplePlayerDlg::AnnounceOpening(uint64_t serial)
{
    QTimer::singleShot(kOpeningNoticeMs, this, [this, serial] {
        if (m_bClosed || serial == 0 || m_nOpening != serial)
            return;  // done, replaced or stopped meanwhile
        if (m_strOpeningShown.isEmpty() || StatusMessage() != m_strOpeningShown)
            m_strBeforeOpening = StatusMessage();
        m_strOpeningShown = OpeningText(m_strOpenName);
        ShowStatusMessage(m_strOpeningShown, 0);
    });
}

void CSamplePlayerDlg::ClearOpeningMessage()
{
    const QString shown = std::exchange(m_strOpeningShown, QString());
    const QString before = std::exchange(m_strBeforeOpening, QString());
    if (shown.isEmpty() || StatusMessage() != shown)
        return;  // not on show, or replaced by another message since
    // What it replaced comes back (a skip's reason, say), for the time a message has.
    if (before.isEmpty())
        m_statusLine->Clear();
    else
        ShowStatusMessage(before, kMessageMs);
}

QString CSamplePlayerDlg::OpenFailureText(RecordingFailure failure)
{
    // The words the status line uses when the same recording is skipped at its open.
    return ReasonText(failure);
}

void CSamplePlayerDlg::UpdateEmptyListText()
{
    if (m_list->GetItemCount() > 0) {
        m_list->SetEmptyText(QString());
        return;
    }
    if (m_list->IsTripView()) {
        m_list->SetEmptyText(TripListEmptyText());
        return;
    }
    const QString entries = QString::number(m_listing.entries);
    const QString tooSmall = QString::number(m_listing.tooSmall);
    const QString leastKib = QString::number(kMinRecordingBytes / 1024);
    QString text;
    if (m_cCard == 0)
        text = Text(WindowText::ListNoCard);
    else if (m_bListing || (m_nProbeGeneration != 0 && !m_listing.unknownSize.empty()))
        text = Text(WindowText::ListReadingCard);
    else if (m_listing.entries == 0)
        text = Text(WindowText::ListNoneOfKind);
    else if (m_listing.tooSmall == 0)
        text = Text(m_listing.entries == 1 ? WindowText::ListTheOneNotPlayable : WindowText::ListNonePlayable, {entries});
    else
        text = Text(m_listing.entries == 1   ? WindowText::ListTheOneTooSmall
                    : m_listing.tooSmall == 1 ? WindowText::ListNonePlayableOneTooSmall
                                              : WindowText::ListNonePlayableTooSmall,
                    {entries, tooSmall, leastKib});
    m_list->SetEmptyText(text);
}

QString CSamplePlayerDlg::StatusMessage() const
{
    return m_statusLine ? m_statusLine->Message() : QString();
}

void CSamplePlayerDlg::ShowStatusMessage(const QString& text, int ms)
{
    if (!m_statusLine)
        m_statusLine = new CStatusLine(this);
    PlaceStatusLine();
    m_statusLine->ShowMessage(text, ms);
}

void CSamplePlayerDlg::PlaceStatusLine()
{
    if (!m_statusLine)
        return;
    if (m_layout == WindowLayout::Normal) {
        // The skin's title bar, right of the title and left of the window buttons.
        m_statusLine->SetRoom(QRect(250, 8, 630, 20));
    } else {
        // No title bar: over the top of the large picture.
        const QRect video = m_staticFront->isVisible() ? m_staticFront->geometry() : rect();
        m_statusLine->SetRoom(QRect(video.left() + 8, video.top() + 8, std::min(video.width() - 16, 900), 22));
    }
}

bool CSamplePlayerDlg::RefuseUnpassableName(const std::string& name)
{
    std::string why;
    if (RecordingNameIsPassable(name, &why))
        return false;
    ShowStatusMessage(Text(WindowText::NotOpened, {Name(name), NameReason(why)}), kMessageMs);
    m_list->SetFailure(name, NameReason(why));
    return true;
}

void CSamplePlayerDlg::TellNoCard(const std::string& name, bool stopped)
{
    const QString reason = Text(WindowText::NoCardReason);
    if (stopped)
        ShowStatusMessage(Text(WindowText::PlaybackStopped, {reason}), 0);
    else
        ShowStatusMessage(Text(WindowText::NotOpened, {Name(name), reason}), kMessageMs);
}

bool CSamplePlayerDlg::OpenedOrSkipped(const std::string& name, bool refused, const std::string& nameReason)
{
    ++m_nOpenSerial;
    m_bOpenFailed = false;
    QString reason;
    if (refused) {
        reason = NameReason(nameReason);
    } else {
        const RecordingFailure f = m_parser.OpenFailure();
        if (f == RecordingFailure::None) {
            m_nUnplayableRun = 0;
            m_list->SetFailure(name, QString());  // it plays now: no longer dimmed
            if (m_statusLine)
                m_statusLine->Expire(kMessageMs);  // a "nothing playable" stays no longer
            return true;
        }
        reason = ReasonText(f);
    }
    // Nothing of it is shown: no panes, no length, no position display.
    m_bOpenFailed = true;
    ++m_nUnplayableRun;
    KillTimer(TIMER_POSITION);
    m_frontSlot = m_rearSlot = PaneSlot::Hidden;
    ApplyViewLayout();
    g_nTotalSec = 0;
    m_sliderSeek->SetValue(0);
    UpdateTimeLabels(0, 0);
    ShowStatusMessage(Text(WindowText::Skipped, {Name(name), reason}), kMessageMs);
    m_list->SetFailure(name, reason);
    // The engine's own end notice of this open is ignored (m_bOpenFailed); the skip is this
    // message's, which names the open it belongs to.
    PostMessage(WM_SKIP_UNPLAYABLE, WPARAM(m_nOpenSerial), 0);
    return false;
}

void CSamplePlayerDlg::OnSkipUnplayable(int serial)
{
    if (m_bClosed || serial != m_nOpenSerial || !m_bOpenFailed || m_bStoppedByUser || IsExporting() ||
        m_nOpening != 0)
        return;  // something else has been opened (or is on its way) or stopped since
    const int rows = m_list->GetItemCount();
    if (m_nUnplayableRun >= rows) {
        const int skipped = m_nUnplayableRun;
        OnBnClickedStop();
        ShowStatusMessage(Text(skipped == 1 ? WindowText::NothingPlayableTheOne : WindowText::NothingPlayable,
                               {QString::number(skipped)}),
                          0);
        return;
    }
    m_bAutoAdvance = true;
    OnBnClickedNext();
    m_bAutoAdvance = false;
}

void CSamplePlayerDlg::AdvanceAfterEnd()
{
    if (m_bOpenFailed)
        return;  // the engine's end of an open that failed: OnSkipUnplayable moves on
    // A trip's members that failed were named at their notices (OnTripMember).
    const RecordingFailure f = m_openKind == OpenKind::Trip ? RecordingFailure::None : m_parser.EndFailure();
    if (f != RecordingFailure::None) {
        const QString reason = ReasonText(f);
        const QString at = QString::fromStdString(FormatHms(m_player.GetPlayTimeMs() / 1000));
        const bool card = m_cCard != 0;
        m_list->SetFailure(m_strOpenName, Text(WindowText::RowStoppedAt, {at, reason}));
        const QString text = Text(WindowText::PlaybackStoppedAt, {Name(m_strOpenName), at, reason});
        if (!card) {
            // The card has gone: nothing further can be read.
            OnBnClickedStop();
            ShowStatusMessage(text, 0);
            return;
        }
        ShowStatusMessage(text, kMessageMs);
    } else if (const int lost = m_openKind == OpenKind::Trip ? 0 : m_parser.FramesPassedOver(); lost > 0) {
        // Played to its end, but not whole: damaged or oversized frames were passed over (the
        // pictures stood and the sound was silent there). Said, so that it does not pass for a
        // good recording.
        ShowStatusMessage(Text(lost == 1 ? WindowText::PlayedWithGapOne : WindowText::PlayedWithGaps,
                               {Name(m_strOpenName), QString::number(lost)}),
                          kMessageMs);
    }
    if (m_cCard == 0) {
        // Played to its end after the card went: there is nothing to move on to. Stopped, with
        // the play button shown and the position display off, rather than an open that opens
        // nothing under a pause button.
        OnBnClickedStop();
        TellNoCard(m_strOpenName, true);
        return;
    }
    m_bAutoAdvance = true;
    OnBnClickedNext();
    m_bAutoAdvance = false;
}
