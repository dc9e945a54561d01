// The normal and full-screen layouts, the three panes' slots and the commands that move the
// panes between them (UI thread).
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cstdio>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/CVideoPaneWidget.h"
#include "mainwnd/LayoutRects.h"
#include "media/GpsFix.h"
#include "output/ui/CZoomDlg.h"
#include "platform/DiagnosticLog.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapButtonTrans.h"
#include "skin/CSkinBitmap.h"
#include "skin/CxSkinButton.h"

namespace {

// Texts of the map enlarge button; the skin draws only its bitmaps, so they are not seen.
const char kMapLarger[] = "지도 크게보기";
const char kMapSmaller[] = "지도 작게보기";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layouts

void CSamplePlayerDlg::SetLayout(WindowLayout layout)
{
    if (layout == WindowLayout::FullScreen && !m_fullScreenClient.isValid())
        m_fullScreenClient = size();
    for (const ControlPlacement& p : LayoutPlacements(layout, m_fullScreenClient)) {
        if (p.id == kWindowSize) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            resize(p.rect.size());
            continue;
        }
        QWidget* w = GetDlgItem(p.id);
        if (!w)
            continue;  // a control of a part that is not there
        if (!p.rect.isNull())
            w->setGeometry(p.rect);
        if (p.show == ControlPlacement::kShown)
            w->show();
        else if (p.show == ControlPlacement::kHidden)
            w->hide();
        if (p.repaint)
            w->update();
    }
    // Both at one place: play keeps its visibility, pause shows the opposite.
    m_btnPause->setVisible(m_btnPlay->isHidden());
    for (QWidget* w : {static_cast<QWidget*>(m_btnSwap), static_cast<QWidget*>(m_btnMapEnlarge),
                       static_cast<QWidget*>(m_chkMapView), static_cast<QWidget*>(m_chkRearView)})
        w->setEnabled(false);
    update();
}

void CSamplePlayerDlg::SizeToBackground()
{
    m_bmpBackground = LoadSkinBitmap(IDB_BACKGROUND, devicePixelRatioF());
    const QSize size = SkinBitmapSize(IDB_BACKGROUND);
    // The screen the window is on now (coming back from full screen on a second monitor, the
    // window stays there).
    QScreen* s = QGuiApplication::screenAt(geometry().center());
    if (!s)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    // The skin is drawn for this one size: the normal window is never resized (full screen is
    // the way to a larger picture).
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
    setFixedSize(size);
    if (s) {
        const QRect avail = s->availableGeometry();
        QPoint at = avail.center() - QPoint(size.width() / 2, size.height() / 2);
        // On a screen smaller than the window (a small display at a large scale) the title
        // bar stays on it, with the minimise and close buttons in reach.
        at.setX(std::max(at.x(), avail.left()));
        at.setY(std::max(at.y(), avail.top()));
        move(at);
    }
}

void CSamplePlayerDlg::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    // A window manager may give the full-screen window its size later, or another one (a
    // screen changed its mode): the layout follows the client size it really has.
    if (m_layout == WindowLayout::FullScreen && event->size() != m_fullScreenClient) {
        m_fullScreenClient = event->size();
        SetLayout(WindowLayout::FullScreen);
        ApplyViewLayout();
    }
}

void CSamplePlayerDlg::EnterFullScreen()
{
    if (m_layout == WindowLayout::FullScreen)
        return;
    m_rcWindow = geometry();
    QScreen* s = QGuiApplication::screenAt(geometry().center());
    if (!s)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->geometry() : geometry();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The geometry first, so that the window covers its screen also where no window manager
    // acts on the full-screen state.
    m_fullScreenClient = area.size();
    setGeometry(area);
    setWindowState(windowState() | Qt::WindowFullScreen);
    m_layout = WindowLayout::FullScreen;
    m_bmpBackground = QImage();  // the full-screen window is black
    if (m_mapSlot == PaneSlot::Large)
        OnBnClickedMapEnlarge();  // the map goes small, the small video fills the screen
    ShowLayout();
}

void CSamplePlayerDlg::LeaveFullScreen()
{
    if (m_layout == WindowLayout::Normal)
        return;
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized));
    m_fullScreenClient = QSize();
    m_layout = WindowLayout::Normal;
    ShowLayout();
}

void CSamplePlayerDlg::ShowLayout()
{
    if (m_player.GetStatus() == PlayerStatus::Stopped) {
        SetLabel(m_staticElapsed, "00:00:00");
        SetLabel(m_staticTotal, "00:00:00");
    }
    SetLayout(m_layout);
    if (m_layout == WindowLayout::Normal)
        SizeToBackground();  // the skin again, at its size, centred on the screen the window is on
    ApplyViewLayout();
}

void CSamplePlayerDlg::OnBnClickedFullScreen()
{
    if (!IsExporting())
        EnterFullScreen();
}

void CSamplePlayerDlg::OnBnClickedRestore()
{
    if (!IsExporting())
        LeaveFullScreen();
}

// ---------------------------------------------------------------------------------------------
// Panes

void CSamplePlayerDlg::PlacePane(QWidget* pane, const QRect& slot)
{
    // Through the empty size first, so the pane's surface always starts over at the new size.
    pane->setGeometry(QRect(slot.topLeft(), QSize(0, 0)));
    pane->setGeometry(slot);
}

void CSamplePlayerDlg::ApplyViewLayout()
{
    m_chkMapView->SetCheck(0);
    const bool twoChannels = m_player.GetChannelCount() > 1;
    if (twoChannels) {
        m_btnSwap->setEnabled(true);
    } else {
        m_btnSwap->setEnabled(false);
        m_chkRearView->setEnabled(false);
        m_chkMapView->setEnabled(false);
    }
    ApplyVideoViewLayout(twoChannels);
    ApplyMapViewLayout();
    NameSmallSlotChoice(SmallSlotChoiceIsFront());
    UpdateRecordingPanel();
    update();
    // No wait for the renderer to meet the panes' new sizes: each pane paints what it holds at
    // its size and has the picture made again for it (CVideoPaneWidget's size handshake).
}

void CSamplePlayerDlg::ApplyVideoViewLayout(bool twoChannels)
{
    if (m_layout == WindowLayout::FullScreen) {
        // The panes stand in the video rectangle; only a video in the large slot is seen.
        m_staticFront->setVisible(m_frontSlot == PaneSlot::Large);
        m_staticRear->setVisible(twoChannels && m_rearSlot == PaneSlot::Large);
        return;
    }
    const struct {
        CVideoPaneWidget* pane;
        bool channel;  // false: the rear pane of a recording without a rear channel
        PaneSlot slot;
    } videos[] = {{m_staticFront, true, m_frontSlot}, {m_staticRear, twoChannels, m_rearSlot}};
    for (const auto& v : videos) {
        if (!v.channel) {
            v.pane->hide();
            continue;
        }
        switch (v.slot) {
        case PaneSlot::Large:
            PlacePane(v.pane, kLargeSlot);
            v.pane->show();
            break;
        case PaneSlot::Small:
            PlacePane(v.pane, kSmallSlot);
            v.pane->show();
            m_chkRearView->SetCheck(1);
            break;
        case PaneSlot::Hidden:
            v.pane->hide();
            m_chkRearView->SetCheck(0);
            break;
        }
    }
}
void CSamplePlayerDlg::ApplyMapViewLayout()
{
    QWidget* map = GetDlgItem(IDC_MAP);
    // A hidden map keeps its place with no size: it stays alive and keeps its page.
    const QRect hidden(kSmallSlot.topLeft(), QSize(0, 0));
    if (m_layout == WindowLayout::FullScreen) {
        if (map)
            map->setGeometry(hidden);
        return;
    }
    switch (m_mapSlot) {
    case PaneSlot::Large:
        if (map)
            PlacePane(map, kLargeSlot);
        if (m_frontSlot == PaneSlot::Small) {
            m_chkRearView->SetCheck(1);
            m_chkMapView->SetCheck(0);
        } else if (m_rearSlot == PaneSlot::Small) {
            m_chkRearView->SetCheck(0);
            m_chkMapView->SetCheck(1);
        }
        m_chkRearView->update();
        m_chkMapView->update();
        m_btnMapEnlarge->SetWindowText(QString::fromUtf8(kMapSmaller));
        break;
    case PaneSlot::Small:
        if (map)
            PlacePane(map, kSmallSlot);
        m_chkMapView->SetCheck(1);
        m_btnMapEnlarge->SetWindowText(QString::fromUtf8(kMapLarger));
        break;
    case PaneSlot::Hidden:
        if (map)
            map->setGeometry(hidden);
        m_btnMapEnlarge->SetWindowText(QString::fromUtf8(kMapLarger));
        m_chkMapView->SetCheck(0);
        break;
    }
    if (map)
        map->show();
}

bool CSamplePlayerDlg::SmallSlotChoiceIsFront() const
{
    // The video in the small slot; with the map there, the one a tick of the box brings back
    // (OnBnClickedRearView).
    if (m_frontSlot == PaneSlot::Small)
        return true;
    if (m_rearSlot == PaneSlot::Small || m_mapSlot == PaneSlot::Large)
        return false;
    return m_rearSlot == PaneSlot::Large;
}

void CSamplePlayerDlg::NameSmallSlotChoice(bool front)
{
    if (m_chkRearView->NormalBitmapId() != 0 && front == m_bChoiceNamesFront)
        return;
    m_bChoiceNamesFront = front;
    if (front)
        m_chkRearView->LoadSkin(IDB_CHK_FRONT, IDB_CHK_FRONT_ON, 0, IDB_CHK_FRONT_DISABLED, 0, 0, 0, 0, 0);
    else
        m_chkRearView->LoadSkin(IDB_CHK_REAR, IDB_CHK_REAR_ON, 0, IDB_CHK_REAR_DISABLED, 0, 0, 0, 0, 0);
}

void CSamplePlayerDlg::HidePanesForOpen()
{
    if (QWidget* map = GetDlgItem(IDC_MAP))
        map->setGeometry(QRect(kSmallSlot.topLeft(), QSize(0, 0)));
    m_chkMapView->setEnabled(false);
    m_btnMapEnlarge->setEnabled(false);
    m_chkRearView->setEnabled(false);
}

void CSamplePlayerDlg::EnableViewCommandsOnFix()
{
    if (m_btnMapEnlarge->isEnabled())
        return;
    CGPSData gps;
    if (!m_textData.LastGPS(&gps) || !IsValidFix(gps))
        return;
    m_btnMapEnlarge->setEnabled(true);
    ApplyViewCommandsForChannels();
}

void CSamplePlayerDlg::ApplyViewCommandsForChannels()
{
    if (!m_btnMapEnlarge->isEnabled())
        return;  // no valid fix yet
    if (m_player.GetChannelCount() > 1) {
        m_chkRearView->setEnabled(true);
        m_chkMapView->setEnabled(true);
    } else if (m_layout != WindowLayout::FullScreen && m_mapSlot != PaneSlot::Large) {
        if (QWidget* map = GetDlgItem(IDC_MAP))
            map->setGeometry(kSmallSlot);
    }
}

// ---------------------------------------------------------------------------------------------
// Pane commands. F, R: the front and rear panes' slots.

void CSamplePlayerDlg::OnBnClickedButtonChangeView()
{
    if (IsExporting() || m_bStoppedByUser)
        return;  // stopped: nothing open, nothing to show
    DiagnosticNote("OnBnClickedButtonChangeView()\n");
    if (m_player.GetChannelCount() <= 1)
        return;
    PaneSlot& F = m_frontSlot;
    PaneSlot& R = m_rearSlot;
    switch (m_mapSlot) {
    case PaneSlot::Hidden:
        if (F == PaneSlot::Large)
            R = PaneSlot::Large, F = PaneSlot::Small;  // swap large and small
        else if (F == PaneSlot::Small)
            R = PaneSlot::Small, F = PaneSlot::Large;
        break;
    case PaneSlot::Large:
        if (F == PaneSlot::Small)
            F = PaneSlot::Hidden, R = PaneSlot::Small;  // the other video takes the small slot
        else if (R == PaneSlot::Small)
            R = PaneSlot::Hidden, F = PaneSlot::Small;
        break;
    case PaneSlot::Small:
        if (F == PaneSlot::Large)
            F = PaneSlot::Hidden, R = PaneSlot::Large;  // the other video takes the large slot
        else if (R == PaneSlot::Large)
            R = PaneSlot::Hidden, F = PaneSlot::Large;
        break;
    }
    ApplyViewLayout();
}

void CSamplePlayerDlg::OnBnClickedMapView()
{
    if (IsExporting() || m_bStoppedByUser)
        return;  // stopped: nothing open, nothing to show
    if (m_player.GetChannelCount() <= 1)
        return;
    m_chkRearView->SetCheck(0);
    m_chkMapView->SetCheck(1);
    if (m_mapSlot == PaneSlot::Large) {
        m_rearSlot = PaneSlot::Small, m_frontSlot = PaneSlot::Hidden;
    } else {
        m_mapSlot = PaneSlot::Small;
        if (m_frontSlot == PaneSlot::Small)
            m_frontSlot = PaneSlot::Hidden;
        if (m_rearSlot == PaneSlot::Small)
            m_rearSlot = PaneSlot::Hidden;
    }
    ApplyViewLayout();
}

void CSamplePlayerDlg::OnBnClickedRearView()
{
    if (IsExporting() || m_bStoppedByUser)
        return;  // stopped: nothing open, nothing to show
    if (m_player.GetChannelCount() <= 1)
        return;
    m_chkRearView->SetCheck(1);
    m_chkMapView->SetCheck(0);
    if (m_mapSlot == PaneSlot::Large)
        m_frontSlot = PaneSlot::Large, m_rearSlot = PaneSlot::Small;
    else if (m_frontSlot == PaneSlot::Large)
        m_rearSlot = PaneSlot::Small;
    else if (m_rearSlot == PaneSlot::Large)
        m_frontSlot = PaneSlot::Small;
    m_mapSlot = PaneSlot::Hidden;
    ApplyViewLayout();
}

void CSamplePlayerDlg::OnBnClickedMapEnlarge()
{
    if (IsExporting() || m_bStoppedByUser)
        return;  // stopped: nothing open, nothing to show
    PaneSlot& F = m_frontSlot;
    PaneSlot& R = m_rearSlot;
    if (m_player.GetChannelCount() > 1) {
        if (m_mapSlot == PaneSlot::Large) {
            m_mapSlot = PaneSlot::Small;
            if (F == PaneSlot::Small)
                F = PaneSlot::Large, R = PaneSlot::Hidden;
            else if (R == PaneSlot::Small)
                R = PaneSlot::Large, F = PaneSlot::Hidden;
        } else {
            m_mapSlot = PaneSlot::Large;
            if (F == PaneSlot::Large)
                R = PaneSlot::Hidden, F = PaneSlot::Small;
            else if (R == PaneSlot::Large)
                R = PaneSlot::Small, F = PaneSlot::Hidden;
        }
    } else if (m_mapSlot == PaneSlot::Large) {
        m_mapSlot = PaneSlot::Small, F = PaneSlot::Large;
        m_chkRearView->setEnabled(false);
    } else {
        F = PaneSlot::Small, m_mapSlot = PaneSlot::Large, R = PaneSlot::Hidden;
    }
    ApplyViewLayout();
}

// ---------------------------------------------------------------------------------------------
// Magnifier (also during a download: it only reads the screen)

void CSamplePlayerDlg::OnBnClickedZoom()
{
    m_pZoomDlg.reset();  // destroys the one made before
    m_pZoomDlg = std::make_unique<CZoomDlg>();
    m_pZoomDlg->Create();
    // 425 x 330 screen pixels at (850, 465), frame included where a window manager adds one.
    m_pZoomDlg->move(850, 465);
    m_pZoomDlg->resize(425, 330);
    m_pZoomDlg->show();
    const QSize frame = m_pZoomDlg->frameGeometry().size() - m_pZoomDlg->size();
    if (!frame.isEmpty() && frame.width() < 425 && frame.height() < 330)
        m_pZoomDlg->resize(QSize(425, 330) - frame);
    m_pZoomDlg->update();
}
