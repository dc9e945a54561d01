#include "telemetry_view/CExplorerMapViewWnd.h"

#include <QQuickWidget>
#include <QResizeEvent>
#include <QWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "telemetry_view/CMapSchemeHandler.h"
#include "telemetry_view/MapEngine.h"

namespace {

// The map page stays the map page: links (the attribution's) and anything else that would
// navigate the pane away from our own page are refused.
class CMapPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || url.scheme() == QLatin1String(CMapSchemeHandler::kScheme);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

}  // namespace

CExplorerMapViewWnd::CExplorerMapViewWnd(QWidget* parent) : QWidget(parent) {}

CExplorerMapViewWnd::~CExplorerMapViewWnd()
{
    // The page before the profile's owner goes: the view deletes it. The host (and with it its
    // native window) before the container, which would otherwise delete that window itself.
    delete m_pView;
    m_pView = nullptr;
    delete m_pHost;
    m_pHost = nullptr;
}

bool CExplorerMapViewWnd::Navigate(const QString& url)
{
    if (!MapEnginePrepared())
        return false;
    if (!m_pView) {
        // The web view draws through OpenGL, and a widget window that holds one composites all
        // of itself through OpenGL on every flush (llvmpipe without a GPU driver). In a window
        // of its own, embedded here, only the map goes that way; the main window keeps its
        // raster backing store.
        // Never the focus window: the keys stay with the main window, whose commands they are
        // (it filters only presses aimed at its own widgets), also after a click on the map.
        m_pHost = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        // The web view's drawing widget (a Qt Quick one) comes with its first page; a window
        // made before it would be remade then, away from the container. A hidden Qt Quick
        // widget of our own makes the window of that kind from the start.
        (new QQuickWidget(m_pHost))->hide();
        m_pHost->winId();
        m_pContainer = QWidget::createWindowContainer(m_pHost->windowHandle(), this);
        m_pContainer->setGeometry(rect());
        m_pContainer->setVisible(!size().isEmpty());
        m_pView = new QWebEngineView(m_pHost);
        auto* page = new CMapPage(MapProfile(), m_pView);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);  // the tiles
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        page->setBackgroundColor(QColor(0xE9, 0xE5, 0xDC));
        m_pView->setPage(page);
        m_pView->setContextMenuPolicy(Qt::NoContextMenu);
        m_pView->setGeometry(rect());
        m_pView->show();
        connect(page, &QWebEnginePage::loadStarted, this, [this] { m_bLoaded = false; });
        connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            m_bLoaded = ok;
            if (ok)
                OnDocumentReady();
            emit DocumentLoaded(ok);
        });
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus, int) { m_bLoaded = false; });
    }
    m_bLoaded = false;
    m_pView->load(QUrl(url));
    return true;
}

QWebEnginePage* CExplorerMapViewWnd::Document() const
{
    return m_pView && m_bLoaded ? m_pView->page() : nullptr;
}

void CExplorerMapViewWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pView) {
        // Hidden while the pane has no size: the engine then draws no frames for it.
        m_pContainer->setGeometry(rect());
        m_pContainer->setVisible(!event->size().isEmpty());
        m_pHost->resize(size());
        m_pView->setGeometry(QRect(QPoint(0, 0), size()));
    }
    if (event->oldSize().isEmpty() && !event->size().isEmpty() && Document())
        OnShownFromEmpty();
}
