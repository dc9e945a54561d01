// The main window's telemetry display: the G-sensor graph under the video, the speed label and
// the map pane. UI thread only; the telemetry arrays are read through CTextData's own lock.
#include <QCoreApplication>
#include <QLabel>
#include <QStringList>

#include "mainwnd/CSamplePlayerDlg.h"
#include "mainwnd/LayoutRects.h"
#include "media/GpsFix.h"
#include "media/TextLineHandler.h"
#include "platform/Lang.h"
#include "platform/net/Connectivity.h"
#include "telemetry_view/CGraphStatic.h"
#include "telemetry_view/CMapSchemeHandler.h"
#include "telemetry_view/CMapView.h"

namespace {

constexpr int kMapPageId = 501;

}  // namespace

void CSamplePlayerDlg::CreateTelemetryControls()
{
    m_graph = new CGraphStatic(this);
    AddControl(IDC_GRAPH, m_graph);
    // The normal layout's rectangle: the graph takes its geometry once, here.
    m_graph->setGeometry(30, 520, 760, 104);
    m_graph->PreSubclassWindow();
    m_graph->show();

    // Hidden by its empty size until a recording's first valid fix; no web view yet, so the
    // window's start costs nothing for the map.
    m_map = new CMapView(this);
    AddControl(IDC_MAP, m_map);
    m_map->setGeometry(QRect(kSmallSlot.topLeft(), QSize(0, 0)));
    m_map->show();
}

void CSamplePlayerDlg::InitTelemetryDisplay()
{
    m_graph->SetRange(200, 50);
    m_graph->SetStep(13);
    m_graph->ShowGrid(1);
    m_pLineX = m_graph->AddLine(0xFF0000, 1);  // blue
    m_pLineY = m_graph->AddLine(0x00FFFF, 1);  // yellow
    m_pLineZ = m_graph->AddLine(0x0000FF, 1);  // red
    m_nGraphSecond = 0;
}

void CSamplePlayerDlg::ResetTelemetryDisplay()
{
    // Without a redraw: the old picture stays until the new recording's first value.
    m_nGraphSecond = 0;
    m_nTelemetryGateMs.store(-1);  // every line of the new recording is taken
    m_graph->ClearLine(m_pLineX);
    m_graph->ClearLine(m_pLineY);
    m_graph->ClearLine(m_pLineZ);
}

void CSamplePlayerDlg::ForgetRecordingTelemetry()
{
    // No scan runs on and none is taken: the seek bar loses the marks.
    StartTelemetryScan(std::string(), false);
    m_textData.Clear();
    ResetTelemetryDisplay();
    m_graph->Redraw();  // the empty graph at once, not the old lines until the next open
    m_graph->update();
    m_map->DrawTrack({});
    UpdateRecordingPanel();
}

void CSamplePlayerDlg::UpdateRecordingPanel()
{
    const bool korean = g_wLang == LANG_KOREAN;
    auto tr = [korean](const char* k, const char* e) { return QString::fromUtf8(korean ? k : e); };
    QString text;
    if (m_bStoppedByUser || m_strOpenName.empty() || m_bOpenFailed) {
        text = tr("열린 녹화 없음", "Nothing open");
    } else if (m_openKind == OpenKind::Trip) {
        text = TripPanelText();
    } else {
        text = m_player.GetChannelCount() > 1 ? tr("전방 + 후방", "Front + Rear") : tr("전방만", "Front only");
        // The telemetry once the scan of the whole recording is in.
        if (m_pScan && m_pScan->opened) {
            bool fix = false;
            for (const TelemetryGpsFix& f : m_pScan->gps)
                fix = fix || IsValidFix(f.fix);
            QStringList parts;
            if (!m_pScan->gsensor.empty())
                parts << tr("G-센서", "G-sensor");
            parts << (fix ? QStringLiteral("GPS") : tr("GPS 없음", "no GPS"));
            text += QStringLiteral("\n") + parts.join(QString::fromUtf8(" \xC2\xB7 "));
        }
    }
    SetLabel(m_staticRecording, text);
}

void CSamplePlayerDlg::ShowTelemetryAt(int64_t ms)
{
    // Lines still on their way from before the seek are dropped until play reaches the new
    // place (OnTextData): they would put the old position back.
    m_nTelemetryGateMs.store(ms);
    // The telemetry as play would have gathered it up to ms: the scan's lines at or before it,
    // in file order, through the rule play uses. Without the scan (not in yet) the old values
    // go and the new ones come with play.
    m_textData.Clear();
    if (m_pScan)
        for (const TelemetryLine& line : m_pScan->lines) {
            if (line.ms > ms)
                break;
            HandleTextLine(m_textData, line.text.data(), int(line.text.size()), int(line.ms));
        }
    CGPSData gps;
    const bool fix = m_textData.LastGPS(&gps) && IsValidFix(gps);
    SetLabel(m_staticSpeed, fix ? QString::fromStdString(SpeedLabelText(gps.GetSpeed())) : QStringLiteral("Km/h"));
    if (fix)
        m_map->MoveMarker(gps);
    m_nGraphSecond = -1;  // rebuilt now, whatever second was drawn last
    UpdateGraph(int(ms / 1000));
}

void CSamplePlayerDlg::UpdateTelemetryDisplay(int64_t second)
{
    CGPSData gps;
    if (m_textData.LastGPS(&gps) && IsValidFix(gps))
        SetLabel(m_staticSpeed, QString::fromStdString(SpeedLabelText(gps.GetSpeed())));
    UpdateGraph(int(second));
}

void CSamplePlayerDlg::UpdateGraph(int second)
{
    if (second <= m_nGraphSecond)
        return;
    m_graph->ClearLine(m_pLineX);
    m_graph->ClearLine(m_pLineY);
    m_graph->ClearLine(m_pLineZ);
    // The values go in one by one as ever, but the control draws only the last picture (the
    // one the screen would show): 3 x n full redraws and repaints a second, with n growing to
    // the recording's length in seconds, were most of the window's own play cost.
    m_graph->BeginDefer();
    for (const CGSensorData& g : m_textData.GSensorCopy()) {
        m_graph->AddValue(m_pLineX, g.m_nX + 150);
        m_graph->AddValue(m_pLineY, g.m_nY + 100);
        m_graph->AddValue(m_pLineZ, g.m_nZ + 50);
    }
    m_graph->EndDefer();
    m_nGraphSecond = second;
}

QString CSamplePlayerDlg::GetResourceUrl(int id) const
{
    return ResourceUrl(QCoreApplication::applicationFilePath(), id);
}

void CSamplePlayerDlg::LoadMapPage()
{
    // The page and its scripts are our own, so it loads offline too: connectivity decides only
    // whether it asks for tiles. Without a web engine the pane stays empty.
    m_map->LoadPage(GetResourceUrl(kMapPageId), InternetConnectionAvailable());
    m_map->setGeometry(QRect(kSmallSlot.topLeft(), QSize(0, 0)));
}

void CSamplePlayerDlg::UpdateMapMarker()
{
    CGPSData gps;
    if (m_textData.LastGPS(&gps))
        m_map->MoveMarker(gps);  // does nothing unless it is a valid fix
}

void CSamplePlayerDlg::DrawMapTrack(const TelemetryScanResult& scan)
{
    std::vector<CGPSData> fixes;
    fixes.reserve(scan.gps.size());
    for (const TelemetryGpsFix& f : scan.gps)
        fixes.push_back(f.fix);
    m_map->DrawTrack(fixes);  // keeps the valid ones
}
