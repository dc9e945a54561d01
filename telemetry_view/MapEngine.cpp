#include "telemetry_view/MapEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <cstdlib>
#include <unistd.h>

#include "resources/MapResources.h"
#include "telemetry_view/CMapSchemeHandler.h"

namespace {

bool g_prepared = false;

QString CacheBase()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return QString::fromLocal8Bit(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home)
        return QString::fromLocal8Bit(home) + "/.cache";
    return QStringLiteral("/tmp");
}

}  // namespace

void PrepareMapEngine()
{
    if (g_prepared || QCoreApplication::instance())
        return;
    // The web engine refuses to start as root with its sandbox; only then is it switched off,
    // and only for this process.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The web engine sets this variable when it first starts, which is when the map pane is
    // first shown: by then the playback and the telemetry scans run, and their mktime/localtime
    // read the environment without a lock. Adding a variable moves the C library's environment
    // array (a worker read the freed one); giving one that exists a value does not. So it
    // exists from here on, before any thread.
    setenv("force_s3tc_enable", "true", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(CMapSchemeHandler::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    InitMapResources();
    g_prepared = true;
}

bool MapEnginePrepared() { return g_prepared; }

QWebEngineProfile* MapProfile()
{
    static QWebEngineProfile* profile = nullptr;
    if (profile)
        return profile;
    profile = new QWebEngineProfile(QStringLiteral("map"), QCoreApplication::instance());
    const QString base = CacheBase() + "/blackbox-viewer/map";
    QDir().mkpath(base);
    profile->setPersistentStoragePath(base + "/storage");
    profile->setCachePath(base + "/cache");
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(200 * 1024 * 1024);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setHttpUserAgent(MapUserAgent());
    profile->installUrlSchemeHandler(CMapSchemeHandler::kScheme, new CMapSchemeHandler(profile));
    return profile;
}

QString MapUserAgent()
{
    return QStringLiteral("blackbox-viewer/1.0 (dash camera recording viewer; map pane)");
}
