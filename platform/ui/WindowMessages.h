#pragma once
// Posting and sending window messages to any QObject (a dialog, a control).
//
// PostMessage: callable from ANY thread. Queues a CMessageEvent to the target; it is delivered
//   later on the thread that owns the target (the UI thread for widgets). The caller must keep
//   the target alive while it may still post (the window stops the threads that post to it
//   before it is destroyed); events still queued when the target is destroyed are dropped.
//   Returns false when target is null.
// SendMessage: UI thread (the target's thread) only. Delivers at once and returns the
//   receiver's answer (0 when nobody handled it). Sent messages do not pass PreTranslateMessage.
#include "platform/ui/WinDefs.h"

class QObject;

bool PostMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
