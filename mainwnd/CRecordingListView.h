#pragma once
// The recording list (control 1013): six columns (type, hidden name, date, rear mark, size and
// path, the last two never filled), a tick box on each row, every row white on black, a header
// that can be neither clicked nor resized. Rows are addressed by index as in a list-view
// control. Rows of recordings the player cannot open (found by the list's probe) or that failed
// to play are drawn dimmed, with the reason as their tooltip; the failures are kept by name, so
// they outlive a change of kind. An empty list shows the words it is given (why it is empty). The recording in
// the player is marked (bold, with a bar of the skin's blue) by name too, so its row is found again in
// any kind that lists it. A column that would be cut at the right edge (there is no sideways
// scrolling) is not drawn.
//
// The trip view shows the driving recordings as trips instead: one row per trip (start, end,
// length, number of recordings, distance) whose hidden column holds the trip's key, with its
// members as the rows under it (their start, end, length and channels), shown when the trip is
// opened by its arrow. The trip in the player is marked as a recording is (by its key), and so
// is the member it plays (by name) under it. Row indexes stay those of the top-level rows.
// UI thread only.
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "mainwnd/CRecordingBrowser.h"

// One row of the trip view, as the window has formatted it.
struct TripListRow {
    struct Member {
        std::string name;
        std::string start, end, length, channels;
        QString failure;  // why it is damaged; "" when it reads
    };
    std::string key;  // the hidden column: what SetPlaying marks the trip by
    std::string start, end, length, recordings, distance;
    QString tooltip;  // the trip's members, damaged ones named
    std::vector<Member> members;
};

class CRecordingListView : public QTreeWidget {
    Q_OBJECT
public:
    // The mark of the recording in the player, besides its bold texts.
    static constexpr int kPlayingBarWidth = 3;
    static constexpr QRgb kPlayingBarColor = 0xFF3D8BFDu;

    explicit CRecordingListView(QWidget* parent = nullptr);

    // Headings and widths of the six columns in the language given by its primary id.
    void SetUpColumns(uint16_t langId);

    // The trip view: its headings and widths in the language given, and these rows in place of
    // any rows before. ShowRecordingColumns goes back to the recording view's (with no rows).
    void ShowTrips(const std::vector<TripListRow>& rows, uint16_t langId);
    void ShowRecordingColumns(uint16_t langId);
    bool IsTripView() const { return m_bTrips; }
    // A column of trip row `row` written again (the distance once it is known).
    void SetTripText(int row, int column, const std::string& text);
    // The members of trip row `row` (none for a recording row).
    int MemberCount(int row) const;
    std::string MemberName(int row, int member) const;
    // The trip row's member the player plays ("" none): marked under the playing trip, whose
    // members are shown.
    void SetPlayingMember(const std::string& name);
    int PlayingMember() const;  // its index under the playing trip row; -1 none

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
    // A double-click on member `member` of trip row `row`.
    void MemberDoubleClicked(int row, int member);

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
    // The failure kept for an item's name; "" when it has none.
    QString FailureOf(const QTreeWidgetItem* item) const;
    // The trip rows' children and the top-level rows, each with `f` (item, is a member).
    template <typename F> void ForEachItem(const F& f);
    // Shows the columns of non-zero width that end inside the viewport, hides the others.
    void FitColumns();

    std::string m_playing;  // name of the recording (or key of the trip) in the player; "" none
    std::string m_playingMember;  // the member of the playing trip in the player; "" none
    bool m_bTrips = false;        // the trip view
    int m_widths[6] = {};   // the widths of the language's columns, 0 = hidden

    std::map<std::string, QString> m_failures;  // name -> reason
    QString m_emptyText;
};
