#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>

#include "platform/ui/CMessageEvent.h"

bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    // postEvent is thread-safe and takes ownership of the event.
    QCoreApplication::postEvent(target, new CMessageEvent(message, wParam, lParam, true));
    return true;
}

LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    CMessageEvent e(message, wParam, lParam, false);
    QCoreApplication::sendEvent(target, &e);
    return e.Result();
}
