// Entry point of the telemetry display tests: the widgets need an application object
// (offscreen platform unless the caller chose one). The map's web engine is prepared before
// it, as the viewer does; the tests never reach the internet: their browser profile lives in a
// cache folder of their own and tiles are asked of an address that routes nowhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "telemetry_view/MapEngine.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
    // TEST-NET-1 (never routed) on the discard port.
    setenv("BLACKBOX_TILE_URL", "http://192.0.2.1:9/{z}/{x}/{y}.png", 1);
    PrepareMapEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
