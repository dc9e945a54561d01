#include "mainwnd/CStatusLine.h"

#include <QFontMetrics>

CStatusLine::CStatusLine(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Amber on the dark title bar and on a picture: a half-transparent backing keeps it legible
    // over bright video.
    setStyleSheet("QLabel { color: #ffc04d; background: rgba(0, 0, 0, 150); padding: 0 6px; "
                  "border-radius: 3px; font-size: 12px; }");
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &CStatusLine::Clear);
    hide();
}

void CStatusLine::ShowMessage(const QString& text, int ms)
{
    m_text = text;
    Fit();
    show();
    raise();
    if (ms > 0)
        m_hide.start(ms);
    else
        m_hide.stop();
}

void CStatusLine::Clear()
{
    m_hide.stop();
    m_text.clear();
    setText(QString());
    hide();
}

void CStatusLine::Expire(int ms)
{
    if (!isHidden() && !m_hide.isActive())
        m_hide.start(ms);
}

void CStatusLine::SetRoom(const QRect& room)
{
    m_room = room;
    Fit();
}

void CStatusLine::Fit()
{
    // The name and the start of the reason matter most; a long reason loses its end.
    constexpr int kPadding = 14;
    // The style sheet's font only comes with polishing, which a line never shown has not had
    // yet: measured in the window's smaller font, the first message was clipped mid-letter.
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, std::max(0, m_room.width() - kPadding));
    setText(shown);
    setGeometry(m_room.x(), m_room.y(), std::min(m_room.width(), fm.horizontalAdvance(shown) + kPadding),
                m_room.height());
}
