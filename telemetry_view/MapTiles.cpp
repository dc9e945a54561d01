#include "telemetry_view/MapTiles.h"

#include <QUrl>
#include <cstdlib>

namespace {

const char kOsmTiles[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

}  // namespace

QString TileUrlTemplate()
{
    const char* v = std::getenv("BLACKBOX_TILE_URL");
    return v && *v ? QString::fromUtf8(v) : QString::fromLatin1(kOsmTiles);
}

QString TileAttribution()
{
    if (TileUrlTemplate() == QLatin1String(kOsmTiles))
        return QStringLiteral("&copy; OpenStreetMap contributors");
    return QStringLiteral("Map tiles: ") + QUrl(TileUrlTemplate()).host().toHtmlEscaped();
}

QString TileOrigin(const QString& urlTemplate)
{
    // The braces of the placeholders are not URL characters: take the origin up to the path.
    const int hostStart = urlTemplate.indexOf(QLatin1String("://"));
    if (hostStart <= 0)
        return QString();
    const QString scheme = urlTemplate.left(hostStart).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    int hostEnd = urlTemplate.indexOf(QLatin1Char('/'), hostStart + 3);
    if (hostEnd < 0)
        hostEnd = urlTemplate.size();
    QString authority = urlTemplate.mid(hostStart + 3, hostEnd - hostStart - 3);
    authority.replace(QLatin1String("{s}."), QLatin1String("*."));
    // A host and port only: letters, digits, dots, dashes, a colon and the wildcard.
    if (authority.isEmpty() || authority.contains(QLatin1Char('@')))
        return QString();
    for (QChar c : authority)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '.' && c != '-' && c != ':' && c != '*')
            return QString();
    return scheme + QStringLiteral("://") + authority;
}
