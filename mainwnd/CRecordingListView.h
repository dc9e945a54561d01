#pragma once
// The recording list (control 1013): six columns (type, hidden name, date, rear mark, size and
// path, the last two never filled), a tick box on each row, every row white on black, a header
// that can be neither clicked nor resized. Rows are addressed by index as in a list-view
// control. Rows of recordings the player cannot open (found by the list's probe) or that failed
// to play are drawn dimmed, with the reason as their tooltip; the failures are kept by name, so
// they outlive a change of kind. An empty list shows the words it is given (why it is empty). The recording in
// the player is marked (bold, with a bar of the skin's blue) by name too, so its row is found again in
// any kind that lists it. A column that would be cut at the right edge (there is no sideways
// scrolling) is not drawn. UI thread only.
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "mainwnd/CRecordingBrowser.h"

class CRecordingListView : public QTreeWidget {
    Q_OBJECT
public:
    // The mark of the recording in the player, besides its bold texts.
    static constexpr int kPlayingBarWidth = 3;
    static constexpr QRgb kPlayingBarColor = 0xFF3D8BFDu;

    explicit CRecordingListView(QWidget* parent = nullptr);

    // Headings and widths of the six columns in the language given by its primary id.
    void SetUpColumns(uint16_t langId);

    void DeleteAllItems();
    // Appends the rows in order (row by row, tick boxes clear).
    void AppendRows(const std::vector<RecordingRow>& rows);
    // Inserts one row before row `at` (at the end for at >= the row count).
    void InsertRow(int at, const RecordingRow& row);
    // The words the list shows while it has no rows (why it is empty); "" for none.
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return m_emptyText; }
    int GetItemCount() const { return topLevelItemCount(); }
    // Text of a cell; empty for a row or column that does not exist.
    std::string GetItemText(int row, int column) const;

    // Selection in the list-view sense.
    int GetFirstSelected() const;  // -1: none
    void ClearAllStates();         // no row selected
    // Selects and focuses `row`; for -1 every row is selected (as a list view applies a state
    // change on item -1 to all items).
    void SelectAndFocus(int row);
    void EnsureRowVisible(int row);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

    // Failures to play, by recording name: a non-empty reason dims the name's row and becomes
    // its tooltip; an empty one clears it (the recording played after all).
    void SetFailure(const std::string& name, const QString& reason);
    void ClearFailures();  // another card
    QString Failure(int row) const;  // "" when the row has not failed

    // The recording in the player, by name ("" for none): its row is marked wherever it is.
    void SetPlaying(const std::string& name);
    int PlayingRow() const;  // -1 when the list does not hold it

signals:
    // A double-click; row is -1 below the last row.
    void RowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The list's custom draw: a failed row is drawn as usual, then dimmed.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Draws the words of an empty list over the empty viewport.
    void paintEvent(QPaintEvent* event) override;
    // The viewport's size changed (the vertical scroll bar came or went): columns fitted again.
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidgetItem* MakeItem(const RecordingRow& row) const;
    void ApplyFailure(QTreeWidgetItem* item, const QString& reason);
    void ApplyPlaying(QTreeWidgetItem* item, bool playing);
    // Shows the columns of non-zero width that end inside the viewport, hides the others.
    void FitColumns();

    std::string m_playing;  // name of the recording in the player; "" none
    int m_widths[6] = {};   // the widths of the language's columns, 0 = hidden

    std::map<std::string, QString> m_failures;  // name -> reason
    QString m_emptyText;
};
