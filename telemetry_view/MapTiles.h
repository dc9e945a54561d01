#pragma once
// Where the map's tiles come from: the tile server's URL template, its attribution and the
// origin the page's content policy lets through, read from the environment at each call. UI
// thread (the map page's loads ask them).
#include <QString>

// The tile URL template ({z}, {x}, {y}; {s} for a subdomain): BLACKBOX_TILE_URL, or
// OpenStreetMap's standard tile server. Only http and https templates are used; for any other
// the map gets no tiles.
QString TileUrlTemplate();
// The attribution the tile server asks to be shown.
QString TileAttribution();
// "scheme://host[:port]" of the template, for the page's content policy; empty when unusable.
QString TileOrigin(const QString& urlTemplate);
