#pragma once
// Shared pieces of the skin tests: a dialog that records what reaches its message map, and a
// way to see what a control looks like on a known background.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <functional>
#include <vector>

#include "platform/ui/CDialogBase.h"

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QThread* thread;
};

// A dialog painted in one solid colour, recording its messages, commands and timer ticks.
class RecorderDialog : public CDialogBase {
public:
    explicit RecorderDialog(QColor fill = QColor(0, 200, 0)) : m_fill(fill) { resize(300, 200); }

    std::vector<RecordedMessage> messages;
    std::vector<std::pair<int, int>> commands;
    std::vector<UINT_PTR> ticks;
    std::vector<MSG> preTranslated;
    int cancels = 0;  // OnCancel calls (the dialog then ends as usual)
    bool swallowKeys = false;
    bool swallowPosted = false;
    std::function<void(int id)> onCommand;  // runs inside OnCommand
    std::function<void(UINT_PTR)> onTimer;

    std::vector<RecordedMessage> MessagesOf(UINT message) const
    {
        std::vector<RecordedMessage> out;
        for (const auto& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

protected:
    bool PreTranslateMessage(MSG& msg) override
    {
        preTranslated.push_back(msg);
        if (msg.message == WM_KEYDOWN)
            return swallowKeys;
        return swallowPosted;
    }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back({message, wParam, lParam, QThread::currentThread()});
        if (message == WM_USER + 7)
            return LRESULT(wParam + lParam);
        return CDialogBase::OnMessage(message, wParam, lParam);
    }
    void OnCommand(int id, int code) override
    {
        commands.emplace_back(id, code);
        if (onCommand)
            onCommand(id);
    }
    void OnTimer(UINT_PTR id) override
    {
        ticks.push_back(id);
        if (onTimer)
            onTimer(id);
    }
    void OnCancel() override
    {
        ++cancels;
        CDialogBase::OnCancel();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
};

// Renders the dialog (with its children) and returns the part under widget w.
inline QImage Snapshot(QWidget* dialog, QWidget* w, qreal dpr = 1.0)
{
    QImage img(dialog->size() * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::magenta);
    dialog->render(&img);
    QRect g = w->geometry();
    QImage part = img.copy(QRect(g.topLeft() * dpr, g.size() * dpr));
    part.setDevicePixelRatio(dpr);
    return part;
}

inline void Pump()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
