#include "output/ui/CZoomDlg.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "platform/DiagnosticLog.h"
#include "platform/Lang.h"
#include "platform/ui/VirtualKeys.h"

namespace {

// The magnifier says once per run that it shows only the viewer's windows.
bool g_saidOwnWindowsOnly = false;

QString OwnWindowsNotice()
{
    return PrimaryLangId(GetUserDefaultLangID()) == LANG_KOREAN
               ? QString::fromUtf8("이 데스크톱은 화면 읽기를 허용하지 않아 뷰어 창만 확대합니다.")
               : QStringLiteral("This desktop does not let programs read the screen: only the viewer's own windows are magnified.");
}

}  // namespace

CZoomDlg::CZoomDlg()
    : CDialogBase(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    m_grab = GrabScreen;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CZoomDlg::~CZoomDlg()
{
    DestroyWindow();
}

bool CZoomDlg::Create()
{
    if (m_created)
        return false;
    m_created = true;
    setWindowTitle(QStringLiteral("Zoom"));
    QFont font;
    font.setFamilies({QString::fromUtf8("굴림체"), QStringLiteral("Noto Sans Mono CJK KR"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setPointSize(10);
    setFont(font);
    // 184 x 158 dialog units, the frame at (0, 6) with 180 x 145, converted with the font's
    // average character width (x: 4 units) and height (y: 8 units).
    const QFontMetrics fm(font);
    const int bx = std::max(1, fm.averageCharWidth()), by = std::max(1, fm.height());
    auto du = [&](int x, int y, int w, int h) { return QRect(x * bx / 4, y * by / 8, w * bx / 4, h * by / 8); };
    resize(du(0, 0, 184, 158).size());
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(du(0, 6, 180, 145));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    AddControl(IDC_ZOOM_FRAME, frame);
    // The refresh draws over the whole client area, the frame included, as a stretch into the
    // client device context does: the frame is there but is not seen.
    frame->lower();
    frame->hide();

    KillTimer(TIMER_ZOOM);
    DiagnosticNote("OnInitDialog()\n");
    SetTimer(TIMER_ZOOM, 40);
    return true;
}

bool CZoomDlg::PreTranslateMessage(MSG& msg)
{
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        DiagnosticNote("VK_ESCAPE\n");
        KillTimer(TIMER_ZOOM);
    }
    return false;  // then the dialog's own key handling: Escape cancels (hides)
}

void CZoomDlg::OnTimer(UINT_PTR id)
{
    if (id == TIMER_ZOOM)
        Refresh();
}

void CZoomDlg::OnCancel()
{
    // Close and Escape: a modeless dialog's cancel hides it; the window lives on until deleted.
    KillTimer(TIMER_ZOOM);
    hide();
}

void CZoomDlg::OnDestroy()
{
    DiagnosticNote("OnDestroy()\r\n");
    KillTimer(TIMER_ZOOM);
}

QImage CZoomDlg::GrabScreen(QScreen* screen, const QRect& region)
{
    // Window 0: the whole screen, the region relative to the screen's top-left corner.
    return screen->grabWindow(0, region.x(), region.y(), region.width(), region.height()).toImage();
}

QImage CZoomDlg::GrabOwnWindows(QScreen* screen, const QRect& region) const
{
    QImage canvas(region.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    const QPoint screenAt = screen->geometry().topLeft();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || w->isMinimized())
            continue;
        const QRect onScreen = QRect(w->mapToGlobal(QPoint(0, 0)) - screenAt, w->size());
        const QRect part = onScreen.intersected(region);
        if (part.isEmpty())
            continue;
        const QPixmap shot = w->grab(part.translated(-onScreen.topLeft()));
        p.drawPixmap(QRect(part.topLeft() - region.topLeft(), part.size()), shot);
    }
    return canvas;
}

void CZoomDlg::ShowOwnWindowsNotice()
{
    if (g_saidOwnWindowsOnly)
        return;
    g_saidOwnWindowsOnly = true;
    m_notice = new QLabel(OwnWindowsNotice(), this);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("background: #FFFFE0; color: black; padding: 4px;"));
    m_notice->setFixedWidth(width());
    m_notice->adjustSize();
    m_notice->move(0, height() - m_notice->height());
    m_notice->show();
    QTimer::singleShot(6000, m_notice, &QLabel::hide);
}

void CZoomDlg::Refresh()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // Screen pixels of the primary screen, its top-left corner at (0, 0); a pointer on
    // another monitor is pulled back onto it by the clamping.
    const QRect screenRect = primary->geometry();
    const QPoint pointer = QCursor::pos(primary) - screenRect.topLeft();
    const QRect client(mapToGlobal(QPoint(0, 0)) - screenRect.topLeft(), size());
    const QRect src = ZoomSourceRect(screenRect.size(), pointer, client.size(), m_nZoom);
    // Only the region the refresh reads is grabbed: the pixels are those of a whole-screen
    // copy, at a small part of its cost.
    const QRect region = src.intersected(QRect(QPoint(0, 0), screenRect.size()));
    ZoomScreen screen{screenRect.size(), QImage(), region.topLeft()};
    if (!region.isEmpty()) {
        screen.picture = m_grab(primary, region);
        // A screen of a higher density gives more pixels than the region's: the refresh works
        // in the screen's own (logical) pixels.
        if (!screen.picture.isNull() && screen.picture.size() != region.size())
            screen.picture = screen.picture.scaled(region.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_usedOwnWindows = screen.picture.isNull();
        if (m_usedOwnWindows) {
            screen.picture = GrabOwnWindows(primary, region);
            ShowOwnWindowsNotice();
        }
    }
    m_picture = ZoomRefresh(screen, pointer, client, m_nZoom);
    update();
}

void CZoomDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // The picture has the client's size: drawn pixel for pixel.
    p.drawImage(QRect(QPoint(0, 0), m_picture.size()), m_picture);
    if (m_picture.size() != size())
        p.fillRect(QRect(m_picture.width(), 0, width() - m_picture.width(), height()), Qt::black);
}
