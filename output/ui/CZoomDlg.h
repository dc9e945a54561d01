#pragma once
// The magnifier: a small modeless window that, 25 times a second, shows the part of the
// primary screen around the mouse pointer at twice its size (timer 100, 40 ms). It magnifies
// whatever is on the screen, not a picture handed to it.
//
// Threads: UI thread only (the timer, the screen grab and the painting).
// Ownership: the main window owns it (no Qt parent: a window of its own) and deletes it when
// the zoom button makes a new one and when the main window goes. Escape and the close button
// stop the timer and hide it; only deleting destroys it.
//
// The screen picture comes from the primary screen's grab, of the region the refresh reads
// only. Where the platform refuses screen grabs (a Wayland session) the magnifier shows the
// viewer's own windows at their places instead, and says so once.
#include <QImage>
#include <functional>

#include "output/ui/ZoomRefresh.h"
#include "platform/ui/CDialogBase.h"

class QLabel;
class QScreen;

constexpr int IDD_ZOOM = 227;
constexpr int IDC_ZOOM_FRAME = 1240;
constexpr UINT_PTR TIMER_ZOOM = 100;

class CZoomDlg : public CDialogBase {
    Q_OBJECT
public:
    CZoomDlg();
    ~CZoomDlg() override;

    // Dialog template 227: caption "Zoom", the black-frame static 1240, and the timer started
    // (creation). False when it was created before.
    bool Create();

    // One refresh now (what each tick of timer 100 does).
    void Refresh();
    // The picture shown since the last refresh (client-sized).
    const QImage& Picture() const { return m_picture; }
    // True when the last refresh could not read the screen and used the viewer's windows.
    bool UsedOwnWindows() const { return m_usedOwnWindows; }

    // The screen reader, replaceable for tests: given the primary screen and a region of it
    // (screen pixels), a picture of that region; null when the platform refuses.
    using Grabber = std::function<QImage(QScreen*, const QRect&)>;
    void SetGrabber(Grabber grabber) { m_grab = std::move(grabber); }

    int m_nZoom = 2;
    uint32_t m_dwRop = 0xCC0020;  // SRCCOPY: the stretch copies

protected:
    bool PreTranslateMessage(MSG& msg) override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    void OnDestroy() override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QImage GrabScreen(QScreen* screen, const QRect& region);
    // The viewer's own top-level windows drawn at their places over black, for the region.
    QImage GrabOwnWindows(QScreen* screen, const QRect& region) const;
    void ShowOwnWindowsNotice();

    bool m_created = false;
    Grabber m_grab;
    QImage m_picture;
    bool m_usedOwnWindows = false;
    QLabel* m_notice = nullptr;
};
