#pragma once
// Serves the map page and its files from the program's own resources under the "res" scheme:
// res://<executable path>/501 is the page, res://<executable path>/<file> its scripts,
// styles and images, and config.js the tile settings of the current load. Any other address
// fails. Nothing it serves comes from the file system or the network.
//
// Owned by the map profile. UI thread (the web engine calls it there).
#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class CMapSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr char kScheme[] = "res";
    static constexpr int kPageId = 501;

    explicit CMapSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Whether the page about to load asks for tiles (the connectivity of that load).
    static void SetTilesEnabled(bool on);

    // The bytes and MIME type served for a file name below the executable's path; false for
    // names not served. Tests use it without a web engine.
    static bool Content(const QString& name, QByteArray* data, QByteArray* mime);
};

// "res://%s/%d" with the executable's full path, percent-encoded (its slashes kept), and the id.
QString ResourceUrl(const QString& executablePath, int id);
