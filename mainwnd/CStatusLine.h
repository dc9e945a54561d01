#pragma once
// One line of text in the main window that tells the user what went wrong (a recording that
// could not be opened, a name the card reader cannot take, reading that stopped) without a
// message box per file. The latest message replaces the one before; it goes away after its own
// time, or stays until the next message or Clear when shown with no time limit.
//
// The line ignores the mouse, so the window is still dragged through it.
//
// Threads: UI thread only.
#include <QLabel>
#include <QTimer>

class CStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit CStatusLine(QWidget* parent);

    // The room the line may take; it is as wide as its text, up to the room's width.
    void SetRoom(const QRect& room);
    // ms <= 0: until replaced or cleared.
    void ShowMessage(const QString& text, int ms);
    void Clear();
    // A message shown with no time limit goes away after ms from now; a timed one keeps its time.
    void Expire(int ms);
    // The whole text of the message on show ("" when none); the line itself may elide it.
    QString Message() const { return isHidden() ? QString() : m_text; }

private:
    void Fit();
    QRect m_room;
    QString m_text;
    QTimer m_hide;
};
