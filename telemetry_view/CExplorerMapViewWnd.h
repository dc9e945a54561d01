#pragma once
// The map pane's host window: a plain child window that shows a web view filling it. The web
// view (and with it the web engine's processes) is made only on the first Navigate, never
// before the main window shows, and only when the web engine was prepared (MapEngine.h);
// until then, and when the engine cannot start, the pane stays empty.
//
// The web view draws through OpenGL (software GL without a GPU driver), and Qt composites a
// widget window that holds one through OpenGL on every flush, all of it. So the view sits in a
// frameless top-level widget of its own (made a Qt Quick window from the start), whose native
// window a window container embeds here: only the map goes through GL, and only while the
// pane has a size (the container, and with it the view, is hidden at 0 x 0, so the engine
// draws nothing); the main window keeps its raster backing store. Measured under Xvfb
// (bench/window-play-cpu, CPU against two mpv): the view as a child of the main window 3.8x
// hidden, 2.6x shown; in its own window 0.9x hidden, 0.75x shown. A view made only while the
// pane is shown and deleted when hidden would be a child while seen (the 2.6x); the 3.8x came
// from a child view that was hidden, and Qt does not clear a window's "holds a GL child" mark
// when the child goes.
//
// Ownership: the host top-level is ours (deleted before the container, our child, which
// would otherwise delete its native window); the view is the host's child. UI thread only.
#include <QString>
#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

class CExplorerMapViewWnd : public QWidget {
    Q_OBJECT
public:
    explicit CExplorerMapViewWnd(QWidget* parent = nullptr);
    ~CExplorerMapViewWnd() override;

    // Loads url into the web view (made now if needed). False when there is no web engine.
    bool Navigate(const QString& url);
    // The page when a document has finished loading, else null (nothing loaded, loading, failed,
    // or its render process ended).
    QWebEnginePage* Document() const;
    bool HasView() const { return m_pView != nullptr; }
    QWebEngineView* View() const { return m_pView; }

signals:
    // A load ended; ok is false when it failed.
    void DocumentLoaded(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The pane grew from no size to a visible one (shown); the document is loaded.
    virtual void OnShownFromEmpty() {}
    // A document finished loading.
    virtual void OnDocumentReady() {}

private:
    QWidget* m_pHost = nullptr;       // top-level of the view, embedded through m_pContainer
    QWidget* m_pContainer = nullptr;  // our child
    QWebEngineView* m_pView = nullptr;  // m_pHost's child
    bool m_bLoaded = false;
};
