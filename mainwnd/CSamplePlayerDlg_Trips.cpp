// The main window's trips: the driving list shown by trip (the T key, the list's context menu),
// listed off the UI thread; a trip played as one run of the engine, from its start or from a
// member, with the seek bar, the time labels, the marks, the map's track and the graph over the
// whole trip; the playing trip's row and the member it plays marked in the list.
// UI thread, but for the lister's and the trip scan's workers, which only post their results,
// and the engine's member notice, which only posts WM_TRIP_MEMBER.
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "media/CivilTime.h"
#include "media/GSensorEvents.h"
#include "media/RecordingName.h"
#include "platform/CardLib.h"
#include "platform/Lang.h"
#include "skin/CBitmapSlider.h"
#include "telemetry_view/CMapView.h"

namespace {

constexpr int kMessageMs = 8000;
const char kTripKeyPrefix[] = "trip:";

bool Korean() { return g_wLang == LANG_KOREAN; }
QString Name(const std::string& name) { return QString::fromStdString(EscapeNameForOutput(name)); }

// "YYYY.MM.DD HH:MM:SS", as the list's date column, and the time of day alone.
std::string DateTimeText(int64_t ms)
{
    std::string text = CivilTime::FromSeconds(ms / 1000).Display();
    std::replace(text.begin(), text.end(), '/', '.');
    return text;
}
std::string TimeText(int64_t ms)
{
    const std::string full = DateTimeText(ms);
    return full.size() > 11 ? full.substr(11) : full;
}
// "MM.DD HH:MM:SS": a trip's start in its row (the year is in its tooltip).
std::string DayTimeText(int64_t ms)
{
    const std::string full = DateTimeText(ms);
    return full.size() > 5 ? full.substr(5) : full;
}

// The distance as --list trips gives it, in the km column without its unit.
std::string DistanceText(double metres)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", metres / 1000.0);
    return text;
}

// A length to the second, as short as it reads: "0:07", "5:00", "1:02:03".
std::string LengthText(int64_t ms)
{
    const int64_t s = (ms + 500) / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return text;
}

}  // namespace

// Playback thread, with the engine's control lock held: only posts.
void TripMemberCallback(void* user, uint64_t serial, int index)
{
    static_cast<CSamplePlayerDlg*>(user)->PostMessage(WM_TRIP_MEMBER, WPARAM(serial), LPARAM(index));
}

bool CSamplePlayerDlg::IsTripView() const { return m_list->IsTripView(); }

// ---------------------------------------------------------------------------------------------
// The list by trip

void CSamplePlayerDlg::ToggleTripView()
{
    if (IsExporting() || m_cCard == 0)
        return;
    if (m_list->IsTripView()) {
        OnBnClickedDriving();  // the driving recordings, one by one again
        return;
    }
    ShowTripList();
}

void CSamplePlayerDlg::ShowTripList()
{
    // The probe of the recording rows says nothing of trip rows.
    m_probe.Cancel();
    m_nProbeGeneration = 0;
    m_pTrips.reset();
    m_list->ShowTrips({}, g_wLang);
    m_nCurItem = -1;
    ShowListedKind(CARD_KIND_REGULAR);
    m_nListedKind = CARD_KIND_REGULAR;
    QPointer<CSamplePlayerDlg> self(this);
    const unsigned readers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // Worker thread: the listing goes to the UI thread. The window cancels the lister before it
    // goes (its destructor joins); the guard covers a call queued just before.
    m_nTripGeneration = m_tripLister.Start(readers, [self](uint64_t generation, std::shared_ptr<const TripListing> listing) {
        QMetaObject::invokeMethod(
            self.data(), [self, generation, listing] { if (self) self->OnTripsListed(generation, listing); },
            Qt::QueuedConnection);
    });
    UpdateEmptyListText();
}

void CSamplePlayerDlg::LeaveTripView()
{
    m_tripLister.Cancel();
    m_nTripGeneration = 0;
    m_pTrips.reset();
    if (m_list->IsTripView())
        m_list->ShowRecordingColumns(g_wLang);
}

void CSamplePlayerDlg::OnTripsListed(uint64_t generation, std::shared_ptr<const TripListing> listing)
{
    if (m_bClosed || generation != m_nTripGeneration || !m_list->IsTripView() || !listing)
        return;  // the listing of a view no longer shown
    const bool first = !m_pTrips || m_pTrips->trips.size() != listing->trips.size();
    m_pTrips = listing;
    if (listing->distancesKnown)
        m_nTripGeneration = 0;
    if (first) {
        FillTripRows();
    } else {
        // The distances of the rows already shown: the rows stay as the user left them.
        const size_t n = listing->trips.size();
        for (size_t k = 0; k < n && listing->distancesKnown; ++k)
            m_list->SetTripText(int(n - 1 - k), 5, DistanceText(listing->metres[k]));
    }
    UpdateEmptyListText();
}

void CSamplePlayerDlg::FillTripRows()
{
    // The trips opened on their recordings stay open when the rows are made again (a new clock
    // offset): by their keys, the rows' order being the same.
    std::set<std::string> opened;
    if (m_list->IsTripView())
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->isExpanded())
                opened.insert(m_list->topLevelItem(i)->text(1).toStdString());
    std::vector<TripListRow> rows;
    const int64_t offsetMs = int64_t(m_cardClock.OffsetMinutes()) * 60000;
    if (m_pTrips) {
        const std::vector<Trip>& trips = m_pTrips->trips;
        // Newest first, as the recordings are listed.
        for (size_t k = trips.size(); k-- > 0;) {
            const Trip& t = trips[k];
            TripListRow r;
            r.key = kTripKeyPrefix + t.members.front().name;
            r.start = DayTimeText(t.startMs + offsetMs);
            r.end = TimeText(t.endMs + offsetMs);
            r.length = LengthText(t.LengthMs());
            r.recordings = std::to_string(t.members.size());
            r.distance = m_pTrips->distancesKnown ? DistanceText(m_pTrips->metres[k]) : std::string("…");
            const QString from = QString::fromStdString(DateTimeText(t.startMs + offsetMs));
            const QString to = QString::fromStdString(DateTimeText(t.endMs + offsetMs));
            r.tooltip = Korean() ? QString::fromUtf8("%1 – %2, 녹화 %3개").arg(from, to).arg(t.members.size())
                                 : QString("%1 to %2, %3 recording%4")
                                       .arg(from, to)
                                       .arg(t.members.size())
                                       .arg(t.members.size() == 1 ? "" : "s");
            for (const TripRecording& m : t.members) {
                TripListRow::Member row;
                row.name = m.name;
                row.start = TimeText(m.startMs + offsetMs);
                row.end = m.lengthKnown ? TimeText(m.startMs + m.lengthMs + offsetMs) : std::string();
                row.length = m.lengthKnown ? LengthText(m.lengthMs) : std::string();
                row.channels = m.channels == 2 ? "2ch" : m.channels == 1 ? "1ch" : "";
                if (!m.failure.empty()) {
                    row.failure = QString::fromStdString(m.failure);
                    r.tooltip += (Korean() ? QString::fromUtf8("\n%1 손상: %2") : QString("\n%1 is damaged: %2"))
                                     .arg(Name(m.name), row.failure);
                }
                r.members.push_back(std::move(row));
            }
            rows.push_back(std::move(r));
        }
    }
    m_list->ShowTrips(rows, g_wLang);
    for (int i = 0; i < m_list->topLevelItemCount() && !opened.empty(); ++i)
        if (opened.count(m_list->topLevelItem(i)->text(1).toStdString()))
            m_list->topLevelItem(i)->setExpanded(true);
    m_nCurItem = -1;
    ShowPlayingInList();
}

const Trip* CSamplePlayerDlg::TripOfRow(int row) const
{
    if (!m_pTrips || !m_list->IsTripView() || row < 0 || size_t(row) >= m_pTrips->trips.size())
        return nullptr;
    return &m_pTrips->trips[m_pTrips->trips.size() - 1 - size_t(row)];
}

QString CSamplePlayerDlg::TripListEmptyText() const
{
    if (m_cCard == 0)
        return Korean() ? QString::fromUtf8("카드가 없습니다") : QString("There is no card.");
    if (!m_pTrips)
        return Korean() ? QString::fromUtf8("주행을 찾는 중…") : QString("Finding the trips…");
    return Korean() ? QString::fromUtf8("카드에 주행 녹화가 없습니다") : QString("The card holds no driving recordings.");
}

// ---------------------------------------------------------------------------------------------
// Playing a trip

bool CSamplePlayerDlg::PlayTrip(int row, int member)
{
    if (IsExporting())
        return false;
    const Trip* trip = TripOfRow(row);
    if (!trip || trip->members.empty())
        return false;
    if (m_cCard == 0) {
        TellNoCard(trip->members.front().name, false);
        return true;
    }
    // The names the card reader cannot be given are no members it could play.
    std::vector<std::string> names;
    Trip playable = *trip;
    playable.members.clear();
    for (const TripRecording& m : trip->members) {
        if (RefuseUnpassableName(m.name))
            continue;
        names.push_back(m.name);
        playable.members.push_back(m);
    }
    if (names.empty())
        return false;
    m_nCurItem = row;
    m_bStoppedByUser = false;
    if (!m_bAutoAdvance)
        m_nUnplayableRun = 0;
    m_textData.Clear();
    SetLabel(m_staticSpeed, "Km/h");
    ResetTelemetryDisplay();
    m_strOpenName = names.front();
    m_nOpenedSerial = 0;
    KillTimer(TIMER_POSITION);
    StartTelemetryScan(std::string(), false);  // the marks of what played before go
    ClearClipMarks();
    m_openKind = OpenKind::Trip;
    m_openTrip = std::move(playable);
    m_strTripKey = kTripKeyPrefix + trip->members.front().name;
    m_nTripStartMember = std::clamp(member, 0, int(names.size()) - 1);
    m_nTripMember = -1;
    m_nOpening = m_player.OpenTripAsync(std::move(names), [this] {
        PrepareCardForPlay();
        m_textData.Clear();  // after the run before has stopped, before this one starts
    });
    AnnounceOpening(m_nOpening);
    ShowPlayButton(false);
    m_list->ClearAllStates();
    m_list->SelectAndFocus(row);
    m_list->setFocus();
    m_list->viewport()->update();
    return true;
}

void CSamplePlayerDlg::ForgetTrip()
{
    m_openKind = OpenKind::Recording;
    m_openTrip = Trip();
    m_strTripKey.clear();
    m_nTripMember = -1;
    m_nTripStartMember = 0;
    m_tripScan.Cancel();
    m_nTripScanGeneration = 0;
    m_list->SetPlayingMember(std::string());
}

bool CSamplePlayerDlg::ShowTripOpened()
{
    // The engine could play none of the members: the trip is skipped as a recording would be.
    if (m_player.GetTripMemberCount() <= 0 || m_player.m_nDurationMs.load() <= 0) {
        ++m_nOpenSerial;
        m_bOpenFailed = true;
        ++m_nUnplayableRun;
        KillTimer(TIMER_POSITION);
        m_frontSlot = m_rearSlot = PaneSlot::Hidden;
        ApplyViewLayout();
        g_nTotalSec = 0;
        m_sliderSeek->SetValue(0);
        UpdateTimeLabels(0, 0);
        std::string why;
        for (int i = 0; i < int(m_openTrip.members.size()) && why.empty(); ++i)
            why = m_player.GetMemberFailure(i);
        const QString text = Korean() ? QString::fromUtf8("%1부터의 주행 건너뜀: 재생할 수 있는 녹화가 없습니다")
                                            .arg(Name(m_openTrip.members.front().name))
                                      : QString("Skipped the trip from %1: none of its recordings can be played")
                                            .arg(Name(m_openTrip.members.front().name));
        ShowStatusMessage(why.empty() ? text : text + " (" + QString::fromStdString(why) + ")", kMessageMs);
        m_list->SetPlaying(std::string());
        PostMessage(WM_SKIP_UNPLAYABLE, WPARAM(m_nOpenSerial), 0);
        return false;
    }
    ++m_nOpenSerial;
    m_bOpenFailed = false;
    m_nUnplayableRun = 0;
    ShowPlayingInList();
    StartTripTelemetryScan();
    return true;
}

void CSamplePlayerDlg::StartTripLanding()
{
    // Asked to start from a later member: there at once, as a seek would go.
    if (m_nTripStartMember > 0) {
        const int at = m_player.GetMemberStartMs(m_nTripStartMember);
        if (at > 0) {
            m_player.SeekTo(at);
            ShowTelemetryAt(at);
        }
    }
}

void CSamplePlayerDlg::OnTripMember(uint64_t serial, int index)
{
    if (m_bClosed || m_openKind != OpenKind::Trip || serial == 0 ||
        (serial != m_nOpenedSerial && serial != m_nOpening))
        return;  // a notice of a trip no longer open
    if (index < 0 || size_t(index) >= m_openTrip.members.size())
        return;
    const std::string& name = m_openTrip.members[size_t(index)].name;
    const std::string failure = m_player.GetMemberFailure(index);
    if (!failure.empty()) {
        // Its pictures end here; the trip goes on with the next member that plays.
        const QString reason = QString::fromStdString(failure);
        m_list->SetFailure(name, reason);
        ShowStatusMessage(Korean() ? QString::fromUtf8("%1 (주행의 %2/%3) 손상: %4; 다음 녹화로 계속")
                                         .arg(Name(name))
                                         .arg(index + 1)
                                         .arg(m_openTrip.members.size())
                                         .arg(reason)
                                   : QString("%1 (recording %2 of %3 of the trip) could not be read whole: %4; "
                                             "the trip goes on with the next")
                                         .arg(Name(name))
                                         .arg(index + 1)
                                         .arg(m_openTrip.members.size())
                                         .arg(reason),
                          kMessageMs);
        return;
    }
    m_nTripMember = index;
    m_strOpenName = name;  // captures and the failures of play are named after it
    ShowPlayingInList();
    // The rear pane comes and goes with the member's channels: a one-channel member gives its
    // slot back to the front picture, a two-channel one takes the small slot unless the map has
    // it.
    const bool rear = m_openTrip.members[size_t(index)].channels > 1;
    if (!rear && m_rearSlot != PaneSlot::Hidden) {
        if (m_rearSlot == PaneSlot::Large)
            m_frontSlot = PaneSlot::Large;
        m_rearSlot = PaneSlot::Hidden;
        ApplyViewLayout();
    } else if (rear && m_rearSlot == PaneSlot::Hidden && m_frontSlot != PaneSlot::Hidden &&
               m_mapSlot != PaneSlot::Small) {
        m_rearSlot = PaneSlot::Small;
        ApplyViewLayout();
    }
    // The layout above disables the pane boxes of a one-channel member; after the trip's first
    // fix they come back with a two-channel one, and a one-channel one has the map beside it.
    ApplyViewCommandsForChannels();
    UpdateRecordingPanel();
}

void CSamplePlayerDlg::ShowPlayingInList()
{
    if (m_openKind != OpenKind::Trip || m_bOpenFailed || m_nOpenedSerial == 0)
        return;
    const std::string member = m_nTripMember >= 0 ? m_openTrip.members[size_t(m_nTripMember)].name : std::string();
    if (m_list->IsTripView()) {
        // The trip's row, and under it the recording it plays.
        m_list->SetPlaying(m_strTripKey);
        m_list->SetPlayingMember(member);
    } else {
        // One recording a row: the one the trip plays.
        m_list->SetPlayingMember(std::string());
        m_list->SetPlaying(member);
    }
    m_nCurItem = m_list->PlayingRow();
}

int64_t CSamplePlayerDlg::RecordingPositionMs() const
{
    const int64_t at = m_player.GetPlayTimeMs();
    if (m_openKind != OpenKind::Trip || m_nTripMember < 0)
        return at;
    return std::max<int64_t>(at - std::max(m_player.GetMemberStartMs(m_nTripMember), 0), 0);
}

QString CSamplePlayerDlg::TripPanelText() const
{
    const int64_t offsetMs = int64_t(m_cardClock.OffsetMinutes()) * 60000;
    const QString span = QString::fromStdString(TimeText(m_openTrip.startMs + offsetMs) + "–" +
                                                TimeText(m_openTrip.endMs + offsetMs));
    const int n = int(m_openTrip.members.size());
    const int at = std::max(m_nTripMember, 0) + 1;
    return Korean() ? QString::fromUtf8("주행 %1\n녹화 %2/%3").arg(span).arg(at).arg(n)
                    : QString("Trip %1\nrecording %2 of %3").arg(span).arg(at).arg(n);
}

// ---------------------------------------------------------------------------------------------
// The whole trip's telemetry

void CSamplePlayerDlg::StartTripTelemetryScan()
{
    std::vector<CTripTelemetry::Member> members;
    for (int i = 0; i < int(m_openTrip.members.size()); ++i) {
        const int at = m_player.GetMemberStartMs(i);
        if (at >= 0)
            members.push_back({m_openTrip.members[size_t(i)].name, at});
    }
    QPointer<CSamplePlayerDlg> self(this);
    m_nTripScanGeneration = m_tripScan.Start(std::move(members), [self](uint64_t generation, std::shared_ptr<const TelemetryScanResult> r) {
        // Worker thread: to the UI thread. The window cancels the scan before it goes.
        QMetaObject::invokeMethod(
            self.data(), [self, generation, r] { if (self) self->OnTripTelemetryScanned(generation, r); },
            Qt::QueuedConnection);
    });
}

void CSamplePlayerDlg::OnTripTelemetryScanned(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result)
{
    if (m_bClosed || m_openKind != OpenKind::Trip || generation != m_nTripScanGeneration || !result)
        return;
    m_nTripScanGeneration = 0;
    // Besides the jolts of the whole trip, its event and user recordings mark it.
    std::vector<int64_t> marks;
    for (const TripMark& mark : m_openTrip.marks)
        marks.push_back(TimelineMs(m_openTrip.startMs + mark.atMs));
    ShowScannedTelemetry(result, marks);
    m_map->FitTrack();  // the whole drive in view, the marker moving along it
}

int64_t CSamplePlayerDlg::TimelineMs(int64_t wallMs) const
{
    // The member whose recording holds that moment (or the next one after a pause between two),
    // by its name's start; the engine's time line has each member start where the one before
    // ended.
    int64_t at = 0;
    for (int i = 0; i < int(m_openTrip.members.size()); ++i) {
        const TripRecording& m = m_openTrip.members[size_t(i)];
        const int start = m_player.GetMemberStartMs(i);
        if (start < 0)
            continue;
        if (wallMs < m.startMs)
            return start;  // in the pause before it
        const int64_t length = m.lengthKnown ? m.lengthMs : 0;
        at = start + std::min(wallMs - m.startMs, length);
        if (wallMs < m.startMs + length)
            return at;
    }
    return at;
}
