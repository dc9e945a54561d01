/*
 * Gives window messages one event type registered at run time, stamped on by the constructor and
 * checked by From.
 */
#include "platform/ui/CMessageEvent.h"

CMessageEvent::CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, bool posted)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam), m_posted(posted)
{
}

QEvent::Type CMessageEvent::EventType()
{
    // registerEventType is thread-safe; the static's initialisation is too.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CMessageEvent* CMessageEvent::From(QEvent* e)
{
    // The type match is what makes the static_cast valid.
    return e && e->type() == EventType() ? static_cast<CMessageEvent*>(e) : nullptr;
}
