/*
 * Shows recordings as flat rows, or trips with their members as child rows, and keeps what plays
 * and what failed by name, apart from the items. Hidden column 1 holds the name or trip key, and
 * lookups compare that text, so rows can be cleared and refilled and still get their marks back.
 * ShowRecordingColumns and ShowTrips switch the view and drop the old rows; recording rows then
 * come through AppendRows or InsertRow, while ShowTrips fills in its own. Bold texts and tooltips
 * are stored on the items, but the bar and the dimming are worked out from the kept names at each
 * paint in drawRow.
 */
#include "mainwnd/CRecordingListView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/Lang.h"
#include "resources/StringTable.h"

CRecordingListView::CRecordingListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(6);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);  // keeps filling thousands of rows fast
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row select
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns 4 and 5 are never filled: no scrolling sideways to them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    // Fixed sections keep the widths held in m_widths, which FitColumns adds up to decide what
    // fits. A stretched last section would make that sum wrong.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    // Every row white on black, like the rest of the skin; the selected row in the skin's blue.
    setStyleSheet(
        "QTreeWidget { background-color: black; color: white; border: none; font-size: 11px;"
        " outline: 0; }"  // no focus frame inside the selected row
        "QTreeWidget::item { color: white; background-color: black; height: 17px; }"
        "QTreeWidget::item:selected { color: white; background-color: #1c4f8c; }"
        "QTreeWidget::indicator { width: 10px; height: 10px; border: 1px solid #7d8793;"
        " border-radius: 2px; background-color: #15181b; }"
        "QTreeWidget::indicator:checked { background-color: #3d8bfd; border-color: #8fbaff; }"
        "QHeaderView { background-color: #202428; border: none; }"
        "QHeaderView::section { background-color: #202428; color: #d8dde3; border: none;"
        " border-right: 1px solid #3a4048; padding: 1px 2px; font-size: 11px; }"
        "QScrollBar:vertical { background: #101214; width: 10px; }"
        "QScrollBar::handle:vertical { background: #4a525c; min-height: 16px; border-radius: 4px; }"
        "QScrollBar:horizontal { background: #101214; height: 10px; }"
        "QScrollBar::handle:horizontal { background: #4a525c; min-width: 16px; border-radius: 4px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }");
}

// Korean and English differ in widths as well as in headings, and a width of 0 hides the column.
// English takes 60 + 180 + 60 + 90 = 390 pixels, Korean 60 + 200 + 40 = 300 with no size column.
// Rows already in the list stay.
void CRecordingListView::SetUpColumns(uint16_t langId)
{
    const bool korean = PrimaryLangId(langId) == LANG_KOREAN;
    struct Column {
        unsigned ko, en;
        int koWidth, enWidth;
        Qt::Alignment align;
    };
    const Column columns[6] = {
        {431, 442, 60, 60, Qt::AlignHCenter}, {405, 406, 0, 0, Qt::AlignLeft},
        {407, 408, 200, 180, Qt::AlignHCenter}, {443, 444, 40, 60, Qt::AlignHCenter},
        {409, 410, 0, 90, Qt::AlignHCenter},   {411, 412, 0, 0, Qt::AlignHCenter},
    };
    QStringList headings;
    for (const auto& c : columns)
        headings << QString::fromStdString(LoadResString(korean ? c.ko : c.en));
    setHeaderLabels(headings);
    for (int i = 0; i < 6; ++i) {
        // The full width is kept here because FitColumns may hide the column and must know its
        // width to show it again once there is room.
        m_widths[i] = korean ? columns[i].koWidth : columns[i].enWidth;
        headerItem()->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
        setColumnWidth(i, m_widths[i]);
    }
    FitColumns();
}

// Adds up the full widths from the left and hides a column whose right edge passes the viewport's.
// In English with 320 pixels of room the edges are 60, 60, 240, 300 and 390, so the date and rear
// columns stay and the size column goes. A hidden column still counts in the sum, so once one is
// cut, no later one can slip into its place.
void CRecordingListView::FitColumns()
{
    // The English size column (never filled) would start 20 pixels before the edge of a list
    // 320 wide and could not be scrolled to: a stub of a heading is worse than none.
    const int room = viewport()->width();
    int right = 0;
    for (int i = 0; i < 6; ++i) {
        right += m_widths[i];
        setColumnHidden(i, m_widths[i] == 0 || right > room);
        if (m_widths[i] != 0 && columnWidth(i) != m_widths[i])
            setColumnWidth(i, m_widths[i]);
    }
}

void CRecordingListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

// Visits each top-level row before its children and goes no deeper, which is enough for trips and
// members. The callback may change an item but must not add or remove rows, since the loops run on
// live indexes.
template <typename F> void CRecordingListView::ForEachItem(const F& f)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        f(item, false);
        for (int c = 0; c < item->childCount(); ++c)
            f(item->child(c), true);
    }
}

// Works in two passes: the items are first built outside the tree, then added in one go and
// marked. The names kept by SetPlaying, SetPlayingMember and SetFailure carry over from the rows
// before, so a rebuilt list shows the same trip playing. Items held from before the call are
// deleted by clear().
void CRecordingListView::ShowTrips(const std::vector<TripListRow>& rows, uint16_t langId)
{
    const bool korean = PrimaryLangId(langId) == LANG_KOREAN;
    clear();
    m_bTrips = true;
    // The arrow that opens a trip on its members.
    setRootIsDecorated(true);
    setIndentation(12);
    const struct {
        const char *ko, *en;
        int width;
    } columns[6] = {{"시작", "Start", 112}, {"", "", 0},        {"끝", "End", 64},
                    {"길이", "Length", 44}, {"녹화", "Recs", 30}, {"km", "km", 46}};
    QStringList headings;
    for (int i = 0; i < 6; ++i) {
        headings << QString::fromUtf8(korean ? columns[i].ko : columns[i].en);
        // The trip widths add up to 112 + 64 + 44 + 30 + 46 = 296 pixels, so in a list 320 wide
        // all of them still fit beside the 10 pixel scroll bar.
        m_widths[i] = columns[i].width;
        headerItem()->setTextAlignment(i, Qt::AlignHCenter | Qt::AlignVCenter);
        setColumnWidth(i, m_widths[i]);
    }
    setHeaderLabels(headings);
    FitColumns();
    QList<QTreeWidgetItem*> items;
    for (const TripListRow& r : rows) {
        auto* item = new QTreeWidgetItem;
        const std::string texts[6] = {r.start, r.key, r.end, r.length, r.recordings, r.distance};
        for (int c = 0; c < 6; ++c) {
            item->setText(c, QString::fromStdString(texts[c]));
            item->setTextAlignment(c, Qt::AlignCenter);
            item->setToolTip(c, r.tooltip);
        }
        // Trip rows and their members get no check box: only MakeItem sets the checkable flag and
        // a check state, so IsChecked gives false for a trip.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (const TripListRow::Member& m : r.members) {
            auto* child = new QTreeWidgetItem(item);
            const std::string member[6] = {m.start, m.name, m.end, m.length, m.channels, std::string()};
            for (int c = 0; c < 6; ++c) {
                child->setText(c, QString::fromStdString(member[c]));
                child->setTextAlignment(c, Qt::AlignCenter);
                child->setToolTip(c, QString::fromStdString(m.name));
            }
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
            // Put into the same map that SetFailure fills, so the pass below and drawRow find it
            // by the member's name. An empty failure adds nothing and leaves a reason kept earlier
            // in place.
            if (!m.failure.isEmpty())
                m_failures[m.name] = m.failure;
        }
        items.push_back(item);
    }
    addTopLevelItems(items);
    // Runs after the items are in the tree because setExpanded has no effect on an item without a
    // view. A failure replaces the tooltip set while building.
    ForEachItem([this](QTreeWidgetItem* item, bool member) {
        const std::string name = item->text(1).toStdString();
        if (!m_playing.empty() && !member && name == m_playing) {
            ApplyPlaying(item, true);
            item->setExpanded(true);
        }
        // The parent's key is compared too, so that a name listed under two trips is marked only
        // under the one that plays.
        if (member && !m_playingMember.empty() && name == m_playingMember &&
            item->parent()->text(1).toStdString() == m_playing)
            ApplyPlaying(item, true);
        const QString failure = FailureOf(item);
        if (!failure.isEmpty())
            ApplyFailure(item, failure);
    });
    viewport()->update();
}

void CRecordingListView::ShowRecordingColumns(uint16_t langId)
{
    clear();
    m_bTrips = false;
    setRootIsDecorated(false);
    setIndentation(0);
    SetUpColumns(langId);
}

// Does nothing in the recording view or for a row that is gone, so a text that arrives after the
// view has changed cannot land in a recording's row.
void CRecordingListView::SetTripText(int row, int column, const std::string& text)
{
    if (QTreeWidgetItem* item = m_bTrips && row >= 0 ? topLevelItem(row) : nullptr)
        item->setText(column, QString::fromStdString(text));
}

int CRecordingListView::MemberCount(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item ? item->childCount() : 0;
}

std::string CRecordingListView::MemberName(int row, int member) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item || member < 0 || member >= item->childCount())
        return std::string();
    return item->child(member)->text(1).toStdString();
}

// Marks again the members of every trip, because the one marked before may sit under another trip
// than the one playing now. SetPlaying does the same with the member kept here, so the two may be
// called in either order. The same name again returns early and does not scroll the list back.
void CRecordingListView::SetPlayingMember(const std::string& name)
{
    if (name == m_playingMember)
        return;
    m_playingMember = name;
    const int row = PlayingRow();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* trip = topLevelItem(i);
        // With no playing trip in the list, row is -1 and equals no i, so all members lose their
        // mark.
        for (int c = 0; c < trip->childCount(); ++c)
            ApplyPlaying(trip->child(c), i == row && !name.empty() && trip->child(c)->text(1).toStdString() == name);
    }
    if (QTreeWidgetItem* trip = row >= 0 ? topLevelItem(row) : nullptr) {
        trip->setExpanded(true);
        const int member = PlayingMember();
        if (member >= 0)
            scrollToItem(trip->child(member));
    }
}

// Searches only under the row PlayingRow finds: if trip 2 plays and its third child has the name,
// the result is 2, counted from 0.
int CRecordingListView::PlayingMember() const
{
    const int row = PlayingRow();
    const QTreeWidgetItem* trip = row >= 0 && !m_playingMember.empty() ? topLevelItem(row) : nullptr;
    if (!trip)
        return -1;
    for (int c = 0; c < trip->childCount(); ++c)
        if (trip->child(c)->text(1).toStdString() == m_playingMember)
            return c;
    return -1;
}

// Only the rows go. The failures, the playing names and the view stay, and AppendRows applies them
// to the next rows.
void CRecordingListView::DeleteAllItems()
{
    clear();
}

// The item belongs to no tree yet; the caller must add it to one, which then owns it. Columns 4
// and 5 stay without text.
QTreeWidgetItem* CRecordingListView::MakeItem(const RecordingRow& r) const
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(r.type));
    item->setText(1, QString::fromStdString(r.name));
    item->setText(2, QString::fromStdString(r.date));
    item->setText(3, QString::fromStdString(r.rear));
    for (int c : {0, 2, 3})
        item->setTextAlignment(c, Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                   Qt::ItemNeverHasChildren);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Items are marked before they are added, which works here because fonts and tooltips are stored
// on the item itself. Adding them as one list spares the view an update per row.
void CRecordingListView::AppendRows(const std::vector<RecordingRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(int(rows.size()));
    for (const auto& r : rows) {
        QTreeWidgetItem* item = MakeItem(r);
        const auto failed = m_failures.find(r.name);
        if (failed != m_failures.end())
            ApplyFailure(item, failed->second);
        if (!m_playing.empty() && r.name == m_playing)
            ApplyPlaying(item, true);
        items.push_back(item);
    }
    addTopLevelItems(items);
    if (!rows.empty())
        viewport()->update();  // the words of the empty list go
}

void CRecordingListView::InsertRow(int at, const RecordingRow& r)
{
    QTreeWidgetItem* item = MakeItem(r);
    // The clamp keeps the index in the range the tree accepts: in a list of 5 rows, 9 becomes 5
    // (the end) and -3 becomes 0. An index outside it would leave the item out of the tree, with
    // no owner.
    insertTopLevelItem(std::clamp(at, 0, topLevelItemCount()), item);
    const auto failed = m_failures.find(r.name);
    if (failed != m_failures.end())
        ApplyFailure(item, failed->second);
    if (!m_playing.empty() && r.name == m_playing)
        ApplyPlaying(item, true);
    viewport()->update();
}

void CRecordingListView::SetEmptyText(const QString& text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

// The base class paints first, so the words lie on top of the black background. They are wrapped
// inside a margin of 8 pixels.
void CRecordingListView::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0 || m_emptyText.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(QColor(0xB8, 0xC0, 0xC8));
    p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               m_emptyText);
}

std::string CRecordingListView::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item || column < 0 || column >= columnCount())
        return std::string();
    return item->text(column).toStdString();
}

// The selected rows come in no promised order, so the smallest is searched for: rows 7, 2 and 5
// give 2.
int CRecordingListView::GetFirstSelected() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void CRecordingListView::ClearAllStates()
{
    clearSelection();
}

void CRecordingListView::SelectAndFocus(int row)
{
    if (row < 0) {
        selectAll();
        return;
    }
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    // Select without Clear adds the row to the selection. To have it selected alone, call
    // ClearAllStates first.
    setCurrentItem(item, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CRecordingListView::EnsureRowVisible(int row)
{
    if (QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr)
        scrollToItem(item);
}

bool CRecordingListView::IsChecked(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item && item->checkState(0) == Qt::Checked;
}

void CRecordingListView::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The reason is kept even when no row has the name now, so a row added later is dimmed at once.
// Trip members are reached as well as top-level rows.
void CRecordingListView::SetFailure(const std::string& name, const QString& reason)
{
    if (reason.isEmpty())
        m_failures.erase(name);
    else
        m_failures[name] = reason;
    ForEachItem([&](QTreeWidgetItem* item, bool) {
        if (item->text(1).toStdString() == name)
            ApplyFailure(item, reason);
    });
}

void CRecordingListView::ClearFailures()
{
    m_failures.clear();
    ForEachItem([&](QTreeWidgetItem* item, bool) { ApplyFailure(item, QString()); });
}

QString CRecordingListView::Failure(int row) const
{
    return FailureOf(row >= 0 ? topLevelItem(row) : nullptr);
}

QString CRecordingListView::FailureOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return QString();
    const auto failed = m_failures.find(item->text(1).toStdString());
    return failed == m_failures.end() ? QString() : failed->second;
}

// Goes over all rows, not just the old and the new one, so the former mark is removed without
// remembering where it was. An empty name clears every mark.
void CRecordingListView::SetPlaying(const std::string& name)
{
    if (name == m_playing)
        return;
    m_playing = name;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const bool playing = !name.empty() && item->text(1).toStdString() == name;
        ApplyPlaying(item, playing);
        // Under a trip: its member in the player, and only under the trip that plays.
        for (int c = 0; c < item->childCount(); ++c)
            ApplyPlaying(item->child(c), playing && !m_playingMember.empty() &&
                                             item->child(c)->text(1).toStdString() == m_playingMember);
        if (playing && item->childCount() > 0)
            item->setExpanded(true);
    }
}

int CRecordingListView::PlayingRow() const
{
    if (m_playing.empty())
        return -1;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(1).toStdString() == m_playing)
            return i;
    return -1;
}

// Sets only the font. The bar is no part of the item, so the row's area is repainted to make
// drawRow add or drop it.
void CRecordingListView::ApplyPlaying(QTreeWidgetItem* item, bool playing)
{
    QFont f = font();
    f.setBold(playing);
    for (int c = 0; c < columnCount(); ++c)
        item->setFont(c, f);
    viewport()->update(visualItemRect(item));
}

void CRecordingListView::ApplyFailure(QTreeWidgetItem* item, const QString& reason)
{
    for (int c = 0; c < columnCount(); ++c)
        item->setToolTip(c, reason);
    viewport()->update(visualItemRect(item));
}

// Paints over the finished row, so the order counts: the bar comes before the veil and is dimmed
// too when the playing row has failed. A member gets the bar only if its trip's key also matches.
void CRecordingListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidget::drawRow(painter, option, index);
    // The recording (or trip) in the player, and under the trip the member it plays: a bar of
    // the skin's blue along the row's left edge.
    const QTreeWidgetItem* item = itemFromIndex(index);
    const bool member = item && item->parent();
    const bool playing = item && !m_playing.empty() &&
                         (member ? !m_playingMember.empty() && item->text(1).toStdString() == m_playingMember &&
                                       item->parent()->text(1).toStdString() == m_playing
                                 : item->text(1).toStdString() == m_playing);
    if (playing)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), kPlayingBarWidth, option.rect.height()),
                          QColor(kPlayingBarColor));
    if (FailureOf(item).isEmpty())
        return;
    // Dimmed: the row's own colours (selected or not) under a veil of the list's black.
    painter->fillRect(option.rect, QColor(0, 0, 0, 150));
}

// The base handler is not called, so a double-click neither opens nor closes a trip; that is left
// to the arrow. A member reports its trip's row first and then its own place under it.
void CRecordingListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.parent().isValid())
        emit MemberDoubleClicked(index.parent().row(), index.row());
    else
        emit RowDoubleClicked(index.isValid() ? index.row() : -1);
    event->accept();
}
