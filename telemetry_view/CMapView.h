#pragma once
// The map pane: runs the page's script functions and moves its marker.
//
// CallJavaScript never waits for the page: the call is handed to the web engine and runs in
// order with the calls before it; its result is not awaited (the page's functions the window
// uses return nothing). CallJavaScriptWait waits for the result up to a time limit (tests).
// Calls reach only the functions the page lists in its BBV_API object; the name must be an
// identifier and every argument goes in as a JSON string, so no text becomes script.
//
// UI thread only.
#include <string>
#include <vector>

#include "media/CGPSData.h"
#include "telemetry_view/CExplorerMapViewWnd.h"

class CMapView : public CExplorerMapViewWnd {
    Q_OBJECT
public:
    explicit CMapView(QWidget* parent = nullptr);

    // Loads the page at url; tiles: whether it asks the tile server for tiles. The track of
    // the last recording is dropped.
    bool LoadPage(const QString& url, bool tiles);

    std::string CallJavaScript(const std::string& text);
    std::string CallJavaScriptWait(const std::string& text, int timeoutMs);
    // "javascript:DrawCurrent('lat', 'lon')" in decimal degrees with six decimals (C locale),
    // for a fix that passes IsValidFix and differs from the last one sent to the loaded
    // document, while the pane has a size (is seen); nothing otherwise.
    void MoveMarker(const CGPSData& fix);
    // Draws the valid fixes of the list as the drive's track; kept and drawn again when a
    // page load ends after it.
    void DrawTrack(const std::vector<CGPSData>& fixes);
    size_t TrackPoints() const { return m_track.size(); }
    // Shows the whole track drawn last (now, or once the pane has a size; again after a page
    // load), the marker moving inside it; the next DrawTrack ends it. A trip's track, which
    // reaches far beyond the usual view of the marker's surroundings.
    void FitTrack();
    bool IsTrackFitted() const { return m_bFitTrack; }

protected:
    void OnShownFromEmpty() override;
    void OnDocumentReady() override;

private:
    void SendTrack();
    void ForgetShownMarkerIfMoved(const std::string& callText);
    std::vector<std::pair<double, double>> m_track;
    bool m_bFitTrack = false;  // FitTrack was asked for the track in m_track
    std::string m_strShownCall;  // MoveMarker's last call to the loaded document ("" none)
};

// The parts of a call, as the page's call text gives them: the text after the first
// "javascript:", the name before the first "(" (trimmed), and the tokens after it split at
// space, comma, apostrophe, double quote, tab, "(", ")" and ";" (empty ones dropped). False
// for an empty text or a name that is not an identifier.
bool ParseScriptCall(const std::string& text, std::string* name, std::vector<std::string>* args);
// The text MoveMarker sends for a position in decimal degrees.
std::string DrawCurrentCallText(double latitude, double longitude);
