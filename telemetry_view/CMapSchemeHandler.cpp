/*
 * Serves the map page, its scripts, styles and images to the web engine from the program's
 * resources. ResourceUrl builds an address from the executable's path and a page id;
 * requestStarted strips that path again and asks Content for the rest. The page and config.js are
 * adapted to the tile setting on each request, while the other files go out unchanged.
 */
#include "telemetry_view/CMapSchemeHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

#include "telemetry_view/MapTiles.h"

namespace {

// Shared by all handlers and read on each request: set it before the page loads, or the page and
// config.js may be made from different settings.
bool g_tilesEnabled = false;

struct Served {
    // Both the name in the request, matched exactly, and the path below :/map/.
    const char* name;
    const char* mime;
};

// Everything the page may ask for; the page itself is served as its id.
const Served kFiles[] = {
    {"map.js", "text/javascript"},
    {"map.css", "text/css"},
    {"leaflet.js", "text/javascript"},
    {"leaflet.css", "text/css"},
    {"images/marker-icon.png", "image/png"},
    {"images/marker-icon-2x.png", "image/png"},
    {"images/marker-shadow.png", "image/png"},
    {"images/layers.png", "image/png"},
    {"images/layers-2x.png", "image/png"},
};

bool ReadResource(const QString& name, QByteArray* data)
{
    QFile f(QStringLiteral(":/map/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *data = f.readAll();
    return true;
}

}  // namespace

CMapSchemeHandler::CMapSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void CMapSchemeHandler::SetTilesEnabled(bool on) { g_tilesEnabled = on; }

// Returns false for a name that is not listed or cannot be read; data and mime count only when it
// returns true.
bool CMapSchemeHandler::Content(const QString& name, QByteArray* data, QByteArray* mime)
{
    const QString origin = g_tilesEnabled ? TileOrigin(TileUrlTemplate()) : QString();
    if (name == QString::number(kPageId)) {
        if (!ReadResource(QStringLiteral("map.html"), data))
            return false;
        // With tiles off the origin is empty, so the placeholder is simply removed.
        data->replace("@TILE_ORIGIN@", origin.toLatin1());
        *mime = "text/html";
        return true;
    }
    if (name == QLatin1String("config.js")) {
        QJsonObject config;
        // Without an origin the object stays empty and the script reads window.BBV_MAP = {};
        if (!origin.isEmpty()) {
            config.insert(QStringLiteral("tiles"), TileUrlTemplate());
            config.insert(QStringLiteral("attribution"), TileAttribution());
        }
        *data = "window.BBV_MAP = " + QJsonDocument(config).toJson(QJsonDocument::Compact) + ";\n";
        *mime = "text/javascript";
        return true;
    }
    for (const Served& f : kFiles) {
        if (name == QLatin1String(f.name)) {
            *mime = f.mime;
            return ReadResource(name, data);
        }
    }
    return false;
}

void CMapSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // Decoded, because it is compared with the plain file path; ResourceUrl must therefore be
    // given the same path as applicationFilePath() returns.
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    const QString prefix = QCoreApplication::applicationFilePath() + QLatin1Char('/');
    QByteArray data, mime;
    if (job->requestMethod() != "GET" || !path.startsWith(prefix) || !Content(path.mid(prefix.size()), &data, &mime)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the buffer after this function returns, so it belongs to the job and goes
    // with it.
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    job->reply(mime, buffer);
}

QString ResourceUrl(const QString& executablePath, int id)
{
    // Slashes are kept so the path keeps its segments; a # becomes %23, since a raw one would end
    // the path.
    const QByteArray encoded = QUrl::toPercentEncoding(executablePath, "/");
    return QStringLiteral("%1://%2/%3").arg(QLatin1String(CMapSchemeHandler::kScheme), QString::fromLatin1(encoded)).arg(id);
}
