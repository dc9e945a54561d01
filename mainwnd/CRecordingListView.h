#pragma once
// The recording list (control 1013): six columns (type, hidden name, date, rear mark, size and
// path, the last two never filled), a tick box on each row, every row white on black, a header
// that can be neither clicked nor resized. Rows are addressed by index as in a list-view
// control. UI thread only.
#include <QTreeWidget>
#include <string>
#include <vector>

#include "mainwnd/CRecordingBrowser.h"

class CRecordingListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CRecordingListView(QWidget* parent = nullptr);

    // Headings and widths of the six columns in the language given by its primary id.
    void SetUpColumns(uint16_t langId);

    void DeleteAllItems();
    // Appends the rows in order (row by row, tick boxes clear).
    void AppendRows(const std::vector<RecordingRow>& rows);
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

signals:
    // A double-click; row is -1 below the last row.
    void RowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
