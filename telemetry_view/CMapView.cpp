#include "telemetry_view/CMapView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <charconv>
#include <memory>

#include "media/GpsFix.h"
#include "telemetry_view/CMapSchemeHandler.h"

namespace {

bool IsIdentifier(const std::string& s)
{
    if (s.empty())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Six decimals, '.' whatever the process locale.
std::string Fixed6(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

// Script that calls BBV_API[name](args...) and gives its string result, or "" for anything
// else (no such function, an error, a result that is not a string). `call` is a JSON array:
// the name, then the arguments.
QString ApiCallScript(const QJsonArray& call)
{
    const QString json = QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function (c) { try { var api = window.BBV_API; var n = c[0];"
               " if (!api || !Object.prototype.hasOwnProperty.call(api, n) || typeof api[n] !== 'function') return '';"
               " var r = api[n].apply(null, c.slice(1)); return typeof r === 'string' ? r : '';"
               " } catch (e) { return ''; } })(%1)")
        .arg(json);
}

}  // namespace

bool ParseScriptCall(const std::string& text, std::string* name, std::vector<std::string>* args)
{
    if (text.empty())
        return false;
    std::string call = text;
    static const char kPrefix[] = "javascript:";
    if (const size_t at = call.find(kPrefix); at != std::string::npos)
        call = call.substr(at + sizeof kPrefix - 1);
    const size_t open = call.find('(');
    if (open == std::string::npos)
        return false;  // no "(": the name is empty
    *name = Trim(call.substr(0, open));
    args->clear();
    std::string token;
    for (size_t i = open + 1; i <= call.size(); ++i) {
        const char c = i < call.size() ? call[i] : ' ';
        if (c == ' ' || c == ',' || c == '\'' || c == '"' || c == '\t' || c == '(' || c == ')' || c == ';') {
            if (!token.empty())
                args->push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    return IsIdentifier(*name);
}

std::string DrawCurrentCallText(double latitude, double longitude)
{
    return "javascript:DrawCurrent('" + Fixed6(latitude) + "', '" + Fixed6(longitude) + "')";
}

CMapView::CMapView(QWidget* parent) : CExplorerMapViewWnd(parent) {}

bool CMapView::LoadPage(const QString& url, bool tiles)
{
    m_track.clear();
    m_bFitTrack = false;
    m_strShownCall.clear();
    CMapSchemeHandler::SetTilesEnabled(tiles);
    return Navigate(url);
}

namespace {

// The page and script of a call text, or a null page when nothing is to run.
QWebEnginePage* Prepare(CMapView* view, const std::string& text, QString* script)
{
    std::string name;
    std::vector<std::string> args;
    if (!ParseScriptCall(text, &name, &args))
        return nullptr;
    QWebEnginePage* page = view->Document();
    if (!page)
        return nullptr;
    QJsonArray call;
    call.append(QString::fromStdString(name));
    for (const std::string& a : args)
        call.append(QString::fromStdString(a));
    *script = ApiCallScript(call);
    return page;
}

}  // namespace

void CMapView::ForgetShownMarkerIfMoved(const std::string& text)
{
    // A DrawCurrent of the caller's own moves the marker away from what MoveMarker last sent.
    std::string name;
    std::vector<std::string> args;
    if (ParseScriptCall(text, &name, &args) && name == "DrawCurrent")
        m_strShownCall.clear();
}

std::string CMapView::CallJavaScript(const std::string& text)
{
    ForgetShownMarkerIfMoved(text);
    QString script;
    if (QWebEnginePage* page = Prepare(this, text, &script))
        page->runJavaScript(script);
    return std::string();
}

std::string CMapView::CallJavaScriptWait(const std::string& text, int timeoutMs)
{
    ForgetShownMarkerIfMoved(text);
    QString script;
    QWebEnginePage* page = Prepare(this, text, &script);
    if (!page)
        return std::string();
    // The answer may come after this call has given up: it then lands in a result that
    // nobody waits for any more.
    auto result = std::make_shared<std::pair<bool, std::string>>(false, std::string());
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    page->runJavaScript(script, [result, waiting](const QVariant& v) {
        result->first = true;
        result->second = v.toString().toStdString();
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!result->first)
        loop.exec();
    return result->first ? result->second : std::string();
}

void CMapView::MoveMarker(const CGPSData& fix)
{
    if (!IsValidFix(fix))
        return;
    // The window asks ten times a second, also while paused: a position the page already has
    // is not sent again, so that a standing picture keeps the web engine asleep. Nor is any
    // while the pane has no size: the next ask after it is shown brings the page up to date.
    std::string text = DrawCurrentCallText(fix.GetLatitudeDegrees(), fix.GetLongitudeDegrees());
    if (!Document() || text == m_strShownCall || size().isEmpty())
        return;
    CallJavaScript(text);
    m_strShownCall = std::move(text);
}

void CMapView::DrawTrack(const std::vector<CGPSData>& fixes)
{
    m_track.clear();
    m_bFitTrack = false;
    for (const CGPSData& f : fixes)
        if (IsValidFix(f))
            m_track.emplace_back(f.GetLatitudeDegrees(), f.GetLongitudeDegrees());
    SendTrack();
}

void CMapView::SendTrack()
{
    QWebEnginePage* page = Document();
    if (!page)
        return;  // drawn when the page has loaded
    QJsonArray points;
    for (const auto& p : m_track)
        points.append(QJsonArray{p.first, p.second});
    QJsonArray call;
    call.append(QStringLiteral("DrawTrack"));
    call.append(points);
    page->runJavaScript(ApiCallScript(call));
}

void CMapView::FitTrack()
{
    m_bFitTrack = true;
    if (Document() && !m_track.empty())
        CallJavaScript("FitTrack()");
}

void CMapView::OnDocumentReady()
{
    m_strShownCall.clear();  // a new document has its marker at its default place
    if (!m_track.empty())
        SendTrack();
    if (m_bFitTrack && !m_track.empty())
        CallJavaScript("FitTrack()");
}

void CMapView::OnShownFromEmpty()
{
    CallJavaScript("Resize()");
}
