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
        m_widths[i] = korean ? columns[i].koWidth : columns[i].enWidth;
        headerItem()->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
        setColumnWidth(i, m_widths[i]);
    }
    FitColumns();
}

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

void CRecordingListView::DeleteAllItems()
{
    clear();
}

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

void CRecordingListView::SetFailure(const std::string& name, const QString& reason)
{
    if (reason.isEmpty())
        m_failures.erase(name);
    else
        m_failures[name] = reason;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->text(1).toStdString() == name)
            ApplyFailure(item, reason);
    }
}

void CRecordingListView::ClearFailures()
{
    m_failures.clear();
    for (int i = 0; i < topLevelItemCount(); ++i)
        ApplyFailure(topLevelItem(i), QString());
}

QString CRecordingListView::Failure(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item)
        return QString();
    const auto failed = m_failures.find(item->text(1).toStdString());
    return failed == m_failures.end() ? QString() : failed->second;
}

void CRecordingListView::SetPlaying(const std::string& name)
{
    if (name == m_playing)
        return;
    m_playing = name;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        ApplyPlaying(item, !name.empty() && item->text(1).toStdString() == name);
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

void CRecordingListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidget::drawRow(painter, option, index);
    if (index.parent().isValid())
        return;
    // The recording in the player: a bar of the skin's blue along the row's left edge.
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (!m_playing.empty() && item && item->text(1).toStdString() == m_playing)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), kPlayingBarWidth, option.rect.height()),
                          QColor(kPlayingBarColor));
    if (Failure(index.row()).isEmpty())
        return;
    // Dimmed: the row's own colours (selected or not) under a veil of the list's black.
    painter->fillRect(option.rect, QColor(0, 0, 0, 150));
}

void CRecordingListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    emit RowDoubleClicked(index.isValid() ? index.row() : -1);
    event->accept();
}
