// The map pane: the call text's parsing and formatting, the page's address and what our scheme
// serves, and the real page in the web engine (offscreen): its marker, its track, the script
// calls and the requests it makes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <clocale>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "telemetry_view/CMapSchemeHandler.h"
#include "telemetry_view/CMapView.h"
#include "telemetry_view/MapEngine.h"
#include "telemetry_view/MapTiles.h"

namespace {

// --- the call text, without a web engine ---------------------------------------------------

struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    const char* function;
    std::vector<std::string> args;
};

class ScriptCallText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptCallText, SplitsNameAndArguments)
{
    const ParseCase& c = GetParam();
    std::string name;
    std::vector<std::string> args;
    ASSERT_EQ(ParseScriptCall(c.text, &name, &args), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(name, c.function);
        EXPECT_EQ(args, c.args);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptCallText,
    ::testing::Values(
        ParseCase{"PartExample", "javascript:DrawCurrent('37.566048', '126.977960')", true, "DrawCurrent",
                  {"37.566048", "126.977960"}},
        ParseCase{"NoPrefix", "DrawCurrent('1', '2')", true, "DrawCurrent", {"1", "2"}},
        ParseCase{"TextBeforePrefix", "xx javascript:DrawCurrent(1,2)", true, "DrawCurrent", {"1", "2"}},
        ParseCase{"NameTrimmed", "javascript:  DrawCurrent \t( \"a\" ;b)", true, "DrawCurrent", {"a", "b"}},
        ParseCase{"NoArguments", "Resize()", true, "Resize", {}},
        ParseCase{"EmptyTokensDropped", "f(,,'' , ;;)", true, "f", {}},
        ParseCase{"Empty", "", false, "", {}},
        ParseCase{"NoParenthesis", "javascript:DrawCurrent", false, "", {}},
        ParseCase{"EmptyName", "('1')", false, "", {}},
        ParseCase{"NameIsScript", "alert(1);DrawCurrent('1','2')", true, "alert", {"1", "DrawCurrent", "1", "2"}},
        ParseCase{"NameWithDot", "window.close()", false, "", {}},
        ParseCase{"NameWithSpace", "Draw Current('1')", false, "", {}},
        ParseCase{"SecondPrefixStaysInName", "javascript:javascript:f()", false, "", {}}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(MarkerText, SixDecimalsLatitudeFirst)
{
    const CGPSData seoul("G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,90.0,251226", 0);
    EXPECT_EQ(DrawCurrentCallText(seoul.GetLatitudeDegrees(), seoul.GetLongitudeDegrees()),
              "javascript:DrawCurrent('37.566048', '126.977960')");
    const CGPSData sydneyWest("G$GPRMC,023000,A,3352.0000,S,15112.0000,W,1.0,0.0,251226", 0);
    EXPECT_EQ(DrawCurrentCallText(sydneyWest.GetLatitudeDegrees(), sydneyWest.GetLongitudeDegrees()),
              "javascript:DrawCurrent('-33.866667', '-151.200000')");
}

TEST(MarkerText, DecimalCommaLocaleChangesNothing)
{
    const char* found = nullptr;
    for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if ((found = std::setlocale(LC_ALL, l)))
            break;
    if (!found)
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    const std::string text = DrawCurrentCallText(-0.5, 1234.25);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "javascript:DrawCurrent('-0.500000', '1234.250000')");
}

// --- the page's address and what the scheme serves ------------------------------------------

TEST(MapResources, AddressNamesTheExecutablePercentEncoded)
{
    EXPECT_EQ(ResourceUrl("/usr/bin/blackbox-viewer", 501), "res:///usr/bin/blackbox-viewer/501");
    EXPECT_EQ(ResourceUrl("/opt/my viewer/100%/blackbox-viewer", 501),
              "res:///opt/my%20viewer/100%25/blackbox-viewer/501");
    EXPECT_EQ(ResourceUrl(QString::fromUtf8("/home/\xEC\xA7\x80\xEB\x8F\x84/v"), 501),
              "res:///home/%EC%A7%80%EB%8F%84/v/501");
}

TEST(MapResources, ServesThePageAndLeafletOnly)
{
    QByteArray data, mime;
    ASSERT_TRUE(CMapSchemeHandler::Content("501", &data, &mime));
    EXPECT_EQ(mime, "text/html");
    EXPECT_TRUE(data.contains("<title>Remove Markers</title>"));
    EXPECT_TRUE(data.contains("id=\"map-canvas\""));
    for (const char* name : {"leaflet.js", "leaflet.css", "map.js", "map.css", "config.js", "images/marker-icon.png",
                             "images/marker-shadow.png"}) {
        data.clear();
        EXPECT_TRUE(CMapSchemeHandler::Content(name, &data, &mime)) << name;
        EXPECT_FALSE(data.isEmpty()) << name;
    }
    for (const char* name : {"502", "map.html", "../map/map.js", "/etc/passwd", "", "images/../map.js"})
        EXPECT_FALSE(CMapSchemeHandler::Content(name, &data, &mime)) << name;
}

TEST(MapResources, TileOriginOnlyForWebTemplates)
{
    EXPECT_EQ(TileOrigin("https://tile.openstreetmap.org/{z}/{x}/{y}.png"), "https://tile.openstreetmap.org");
    EXPECT_EQ(TileOrigin("http://192.0.2.1:9/{z}/{x}/{y}.png"), "http://192.0.2.1:9");
    EXPECT_EQ(TileOrigin("https://{s}.tiles.example/{z}/{x}/{y}.png"), "https://*.tiles.example");
    EXPECT_EQ(TileOrigin("file:///tmp/{z}/{x}/{y}.png"), "");
    EXPECT_EQ(TileOrigin("javascript:alert(1)"), "");
    EXPECT_EQ(TileOrigin("https://user@host/{z}"), "");
    EXPECT_EQ(TileOrigin("https://a.example; script-src *"), "");
}

TEST(MapResources, UserAgentNamesTheViewer)
{
    EXPECT_TRUE(MapUserAgent().startsWith("blackbox-viewer/"));
    EXPECT_EQ(MapProfile()->httpUserAgent(), MapUserAgent());
}

// --- the real page ----------------------------------------------------------------------------

// Every request the map's profile makes: the page's own (res:) are let through, any other is
// recorded and blocked, so that nothing reaches the network.
class RecordingInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String("res"))
            return;
        outside.push_back(url.toString());
        info.block(true);
    }
    std::vector<QString> outside;  // UI thread (where the engine calls the interceptor)
};

// Spins the event loop until pred holds or the limit passes.
template <class Pred>
bool SpinUntil(Pred pred, int limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Any script in the page (the tests' look inside it), its result as text.
QString Evaluate(QWebEnginePage* page, const QString& script)
{
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<QString>();
    page->runJavaScript(script, [done, result](const QVariant& v) {
        *result = v.toString();
        *done = true;
    });
    SpinUntil([&] { return *done; }, 10000);
    return *result;
}

class MapPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        MapProfile()->setUrlRequestInterceptor(&interceptor);
        view = std::make_unique<CMapView>();
        view->resize(320, 180);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        MapProfile()->setUrlRequestInterceptor(nullptr);
    }
    // Loads the page and waits for its map to be made.
    void Load(bool tiles = false)
    {
        StartLoad(tiles);
        WaitLoaded();
    }
    void StartLoad(bool tiles)
    {
        loaded = std::make_unique<QSignalSpy>(view.get(), &CExplorerMapViewWnd::DocumentLoaded);
        ASSERT_TRUE(view->LoadPage(ResourceUrl(QCoreApplication::applicationFilePath(), 501), tiles));
    }
    void WaitLoaded()
    {
        ASSERT_TRUE(SpinUntil([&] { return loaded->count() > 0; })) << "the page did not load";
        ASSERT_TRUE(loaded->takeFirst().at(0).toBool()) << "the page failed to load";
        ASSERT_TRUE(SpinUntil([&] { return Call("MapReady()") == "yes"; })) << "the page made no map";
    }
    std::string Call(const std::string& text) { return view->CallJavaScriptWait(text, 10000); }
    std::string Marker() { return Call("javascript:MarkerPosition()"); }
    QWebEnginePage* Page() { return view->Document(); }
    // Waits until calls sent before now have run (the engine runs them in order).
    void Settle() { Call("MapReady()"); }

    RecordingInterceptor interceptor;
    std::unique_ptr<CMapView> view;
    std::unique_ptr<QSignalSpy> loaded;
};

// The engine's start writes the environment while worker threads read the time zone through
// it: a variable it adds reallocates the array they read. Prepared, its start adds none.
// (ctest runs each test in a process of its own, so the engine starts here, in the test.)
TEST(MapEngineStart, AddsNoEnvironmentVariable)
{
    auto count = [] {
        size_t n = 0;
        for (char** e = environ; *e; ++e)
            ++n;
        return n;
    };
    const size_t before = count();
    {
        RecordingInterceptor interceptor;
        MapProfile()->setUrlRequestInterceptor(&interceptor);
        CMapView view;
        view.resize(320, 180);
        view.show();
        QSignalSpy loaded(&view, &CExplorerMapViewWnd::DocumentLoaded);
        ASSERT_TRUE(view.LoadPage(ResourceUrl(QCoreApplication::applicationFilePath(), 501), false));
        ASSERT_TRUE(SpinUntil([&] { return loaded.count() > 0; })) << "the page did not load";
        MapProfile()->setUrlRequestInterceptor(nullptr);
    }
    EXPECT_EQ(count(), before);
}

TEST_F(MapPage, StartsAtTheDefaultCentreWithOneMarker)
{
    Load();
    EXPECT_EQ(Page()->title(), "Remove Markers");
    EXPECT_EQ(Marker(), "37.566048,126.977930");
    EXPECT_EQ(Evaluate(Page(), "String(bbvMap.getZoom())"), "16");
    EXPECT_EQ(Evaluate(Page(), "String(document.querySelectorAll('.leaflet-marker-icon').length)"), "1");
    const QString canvas = Evaluate(
        Page(), "(function(){var r=document.getElementById('map-canvas').getBoundingClientRect();"
                "return r.left+','+r.top+','+r.width+','+r.height;})()");
    EXPECT_EQ(canvas, "0,0,320,180");
}

struct MoveCase {
    const char* name;
    std::vector<const char*> records;  // moved in this order
    const char* marker;                // where the page then has it
    const char* lastArguments;         // what DrawCurrent last received ("" none)
};

class MarkerMoves : public MapPage, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MarkerMoves, FollowsTheNewestValidFix)
{
    Load();
    for (const char* r : GetParam().records)
        view->MoveMarker(CGPSData(r, 0));
    Settle();
    EXPECT_EQ(Marker(), GetParam().marker);
    EXPECT_EQ(Call("LastDrawCurrent()"), GetParam().lastArguments);
}

const char kSeoul[] = "G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,90.0,251226";
const char kSouthWest[] = "G$GPRMC,023000,A,3352.0000,S,15112.0000,W,1.0,0.0,251226";

INSTANTIATE_TEST_SUITE_P(
    Records, MarkerMoves,
    ::testing::Values(
        MoveCase{"PartFix", {kSeoul}, "37.566048,126.977960", "37.566048|126.977960"},
        MoveCase{"SouthWest", {kSouthWest}, "-33.866667,-151.200000", "-33.866667|-151.200000"},
        MoveCase{"InvalidNewestKeepsIt",
                 {kSouthWest, kSeoul, "G$GPRMC,023100,V,3352.0000,S,15112.0000,W,1.0,0.0,251226"},
                 "37.566048,126.977960", "37.566048|126.977960"},
        MoveCase{"BadRecordsNeverMoveIt",
                 {"G$GPRMC,023000,A,nan,N,12658.6776,E,10.0,90.0,251226",
                  "G$GPRMC,023000,A,9130.0000,N,12658.6776,E,10.0,90.0,251226",
                  "G$GPRMC,023000,A,3733.9629,N,18030.0000,W,10.0,90.0,251226", "G$GPRMC,0230"},
                 "37.566048,126.977930", ""},
        // A multi-constellation receiver's fix moves it like a GPS one.
        MoveCase{"AnyTalkersFixMovesIt",
                 {kSouthWest, "G$GNRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*41"},
                 "37.566048,126.977960", "37.566048|126.977960"},
        // Damaged sentences whose status says valid: a wrong checksum, cut lines.
        MoveCase{"DamagedSentencesNeverMoveIt",
                 {"G$GPRMC,000344.03,A,4808.9992,N,4,02.3*05",
                  "G$GPRMC,000346.03,A,4808                                        ",
                  "G$GPRMC,023000.00,A,3733.9629,N,12658.6777,E,10.0,90.0,251226,,,A*5F"},
                 "37.566048,126.977930", ""}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST_F(MapPage, APositionThePageHasIsNotSentAgain)
{
    // The window asks ten times a second, also while paused: the same place is sent once.
    Load();
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    ASSERT_EQ(Call("LastDrawCurrent()"), "37.566048|126.977960");
    Evaluate(Page(), "bbvLastArgs = []; 'x'");
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Call("LastDrawCurrent()"), "") << "the page already had this place";
    // Another place goes out, and the first one again after it.
    view->MoveMarker(CGPSData(kSouthWest, 0));
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Call("LastDrawCurrent()"), "37.566048|126.977960");
    // A reloaded page starts at its default place: the same fix is sent to it.
    Load();
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Marker(), "37.566048,126.977960");
}

TEST_F(MapPage, AHiddenPaneIsSentNoPositionUntilItIsShown)
{
    // The map costs only while it is seen: hidden (no size), the page is left alone.
    Load();
    view->resize(0, 0);
    Evaluate(Page(), "bbvLastArgs = []; 'x'");
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Call("LastDrawCurrent()"), "") << "a hidden map was moved";
    EXPECT_EQ(Marker(), "37.566048,126.977930");
    // Shown again, the next ask brings the page up to date.
    view->resize(320, 180);
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Marker(), "37.566048,126.977960");
}

TEST_F(MapPage, CallsRunByNameWithOrWithoutThePrefix)
{
    Load();
    EXPECT_EQ(Call("DrawCurrent('1', '2')"), "");  // DrawCurrent returns nothing
    EXPECT_EQ(Marker(), "1.000000,2.000000");
    EXPECT_EQ(Call("javascript:DrawCurrent(\"-3.5\";\"4.25\")"), "");
    EXPECT_EQ(Marker(), "-3.500000,4.250000");
    // The fire-and-forget call the window uses reaches the page too, in order.
    EXPECT_EQ(view->CallJavaScript("javascript:DrawCurrent('5', '6')"), "");
    Settle();
    EXPECT_EQ(Marker(), "5.000000,6.000000");
}

TEST_F(MapPage, TheSameFixAgainReachesThePageAfterAnyOtherCallOrAReload)
{
    Load();
    view->MoveMarker(CGPSData(kSeoul, 0));
    Call("DrawCurrent('1', '2')");
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Marker(), "37.566048,126.977960");
    view->CallJavaScript("DrawCurrent('3', '4')");
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Marker(), "37.566048,126.977960");
    // A reloaded page starts at its default place; the same fix moves it again.
    Load();
    EXPECT_EQ(Marker(), "37.566048,126.977930");
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Marker(), "37.566048,126.977960");
}

TEST_F(MapPage, UnknownOrUnsafeCallsDoNothing)
{
    Load();
    Call("DrawCurrent('10', '20')");
    Evaluate(Page(), "window.bbvTouched = 'no'; 'x'");
    const char* calls[] = {
        "NoSuchFunction('1', '2')",
        "constructor('1')",
        "toString()",
        "alert('1')",
        "bbvInit()",  // a page function that is not offered
        "DrawCurrent('x'); window.bbvTouched='yes'; //', '2')",
        "DrawCurrent(\"');window.bbvTouched='yes';('\", '2')",
        "DrawCurrent('\\u0027+(window.bbvTouched=\\u0027yes\\u0027)+\\u0027', '2')",
        "",
        "javascript:",
    };
    for (const char* c : calls)
        EXPECT_EQ(Call(c), "") << c;
    EXPECT_EQ(Marker(), "10.000000,20.000000");
    EXPECT_EQ(Evaluate(Page(), "window.bbvTouched"), "no");
}

TEST_F(MapPage, NothingRunsWithoutALoadedPage)
{
    // No page yet: the calls end quietly.
    EXPECT_EQ(Call("MarkerPosition()"), "");
    view->MoveMarker(CGPSData(kSeoul, 0));
    // A page our scheme does not serve fails to load; calls still end quietly.
    QSignalSpy failed(view.get(), &CExplorerMapViewWnd::DocumentLoaded);
    ASSERT_TRUE(view->LoadPage(ResourceUrl(QCoreApplication::applicationFilePath(), 502), false));
    ASSERT_TRUE(SpinUntil([&] { return failed.count() > 0; }));
    EXPECT_FALSE(failed.takeFirst().at(0).toBool());
    EXPECT_EQ(view->Document(), nullptr);
    EXPECT_EQ(Call("MarkerPosition()"), "");
    view->MoveMarker(CGPSData(kSeoul, 0));
}

TEST_F(MapPage, FitTrackShowsTheWholeTrackAndTheMarkerMovesInsideIt)
{
    // A drive of about 3 km eastwards, far more than the usual view of a marker's surroundings.
    std::vector<CGPSData> fixes;
    for (const char* r : {"G$GPRMC,023000,A,3733.0000,N,12658.0000,E,40.0,90.0,251226",
                          "G$GPRMC,023100,A,3733.2000,N,12659.0000,E,40.0,90.0,251226",
                          "G$GPRMC,023200,A,3733.4000,N,12700.0000,E,40.0,90.0,251226"})
        fixes.emplace_back(r, 0);
    Load();
    view->DrawTrack(fixes);
    view->MoveMarker(fixes[0]);
    Settle();
    auto inView = [&](const CGPSData& f) {
        return Evaluate(Page(), QString("String(bbvMap.getBounds().contains([%1, %2]))")
                                    .arg(f.GetLatitudeDegrees(), 0, 'f', 6)
                                    .arg(f.GetLongitudeDegrees(), 0, 'f', 6));
    };
    // Drawn alone, the track leaves the view at its usual zoom.
    EXPECT_EQ(inView(fixes[2]), "false");
    view->FitTrack();
    Settle();
    for (const CGPSData& f : fixes)
        EXPECT_EQ(inView(f), "true");
    EXPECT_LT(Evaluate(Page(), "String(bbvMap.getZoom())").toInt(), 16);
    // The marker moves along it while the view stands still.
    const QString centre = Evaluate(Page(), "String(bbvMap.getCenter())");
    view->MoveMarker(fixes[1]);
    Settle();
    EXPECT_EQ(Marker(), "37.553333,126.983333");
    EXPECT_EQ(Evaluate(Page(), "String(bbvMap.getCenter())"), centre);
    // A new track is drawn at the usual zoom again.
    view->DrawTrack({fixes[0]});
    EXPECT_FALSE(view->IsTrackFitted());
}

TEST_F(MapPage, TrackOfTheValidFixesUnderTheMarker)
{
    // Given while the page is still loading: drawn once it has.
    std::vector<CGPSData> fixes;
    for (const char* r : {kSeoul, "G$GPRMC,023001,A,3733.9700,N,12658.6800,E,10.0,90.0,251226",
                          "G$GPRMC,023002,V,3733.9800,N,12658.6900,E,10.0,90.0,251226",
                          "G$GPRMC,023003,A,nan,N,12658.6900,E,10.0,90.0,251226",
                          "G$GPRMC,023003,A,3733.9850,N,12658.6950,E,10.0,90.0,251226,,,A*00",
                          "G$GPRMC,023003,A,3733.9850,N,1",
                          "G$GPRMC,023004,A,3733.9900,N,12658.7000,E,10.0,90.0,251226"})
        fixes.emplace_back(r, 0);
    StartLoad(false);
    view->DrawTrack(fixes);
    EXPECT_EQ(view->TrackPoints(), 3u);
    WaitLoaded();
    ASSERT_TRUE(SpinUntil([&] { return Call("TrackLength()") == "3"; }));
    EXPECT_EQ(Evaluate(Page(), "String(document.querySelectorAll('path.leaflet-interactive, svg path').length)"), "1");
    // The marker stays at its place: the track does not move or zoom the map.
    EXPECT_EQ(Marker(), "37.566048,126.977930");
    EXPECT_EQ(Evaluate(Page(), "String(bbvMap.getZoom())"), "16");
    // A new list replaces the track; an empty one removes it.
    view->DrawTrack({fixes[0]});
    ASSERT_TRUE(SpinUntil([&] { return Call("TrackLength()") == "1"; }));
    view->DrawTrack({});
    ASSERT_TRUE(SpinUntil([&] { return Call("TrackLength()") == "0"; }));
    // A reload (the next recording's open) forgets the track.
    view->DrawTrack(fixes);
    Load();
    EXPECT_EQ(Call("TrackLength()"), "0");
}

TEST_F(MapPage, OfflineShowsAScaleBarAndAsksForNothing)
{
    Load(false);
    view->MoveMarker(CGPSData(kSeoul, 0));
    Settle();
    EXPECT_EQ(Evaluate(Page(), "String(document.querySelectorAll('.leaflet-control-scale').length)"), "1");
    EXPECT_EQ(Evaluate(Page(), "String(document.querySelectorAll('.leaflet-tile').length)"), "0");
    EXPECT_TRUE(interceptor.outside.empty()) << interceptor.outside.front().toStdString();
}

TEST_F(MapPage, OnlineOnlyTilesGoToTheNetwork)
{
    Load(true);
    view->MoveMarker(CGPSData(kSeoul, 0));
    view->MoveMarker(CGPSData(kSouthWest, 0));
    Settle();
    ASSERT_TRUE(SpinUntil([&] { return interceptor.outside.size() >= 4; })) << "no tiles were asked for";
    for (const QString& url : interceptor.outside)
        EXPECT_TRUE(QRegularExpression("^http://192\\.0\\.2\\.1:9/16/\\d+/\\d+\\.png$").match(url).hasMatch())
            << url.toStdString();
    // The tile server's attribution is shown.
    EXPECT_TRUE(Evaluate(Page(), "document.querySelector('.leaflet-control-attribution').textContent")
                    .contains("192.0.2.1"));
}

TEST_F(MapPage, GrowingFromNoSizeFillsThePane)
{
    view->resize(0, 0);
    Load();
    EXPECT_EQ(Evaluate(Page(), "String(bbvMap.getSize().x)"), "0");
    view->resize(320, 180);
    ASSERT_TRUE(SpinUntil([&] { return Evaluate(Page(), "bbvMap.getSize().x + 'x' + bbvMap.getSize().y") == "320x180"; }));
    EXPECT_EQ(Marker(), "37.566048,126.977930");
}

}  // namespace
