#pragma once
// The web engine behind the map pane: its one-time preparation and the browser profile (the
// tile source: telemetry_view/MapTiles.h).
//
// PrepareMapEngine must run before the QApplication is made (the URL scheme and the shared
// graphics contexts are fixed then). Without it the map pane never makes a web view and stays
// empty, as with a web engine that cannot start. It also makes every environment variable the
// web engine writes at its start exist already, so that start (at the map's first showing,
// with worker threads running) never reallocates the environment under them. Everything
// else: UI thread.
#include <QString>

class QWebEngineProfile;

void PrepareMapEngine();
bool MapEnginePrepared();

// The browser profile of the map: persistent, in the user's cache folder
// ($XDG_CACHE_HOME/blackbox-viewer/map), so tiles once seen are cached on disk; an HTTP user
// agent that names the viewer; our "res" scheme served from the program's resources.
// Made on first use; lives until the application object goes.
QWebEngineProfile* MapProfile();

// The user agent the map's requests carry.
QString MapUserAgent();
