#include "resources/SkinBitmaps.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

// Registers the skin's compiled resources; a static library's initialiser would be dropped by
// the linker, so it runs on first use. Must stay outside any namespace.
static void InitSkinResources()
{
    Q_INIT_RESOURCE(skin);
}

namespace {

// How a bitmap's transparency is flattened into a key colour.
enum class Kind {
    kOpaque,     // background: no key
    kIcon,       // keeps its alpha channel
    kKeyBlack,   // bitmap buttons: black = not drawn
    kMatte,      // check boxes: drawn opaque over the panel colour
    kKeyPixel,   // slider parts: key = pixel (0, 0), magenta
};

struct Entry {
    int id;
    const char* file;
    Kind kind;
};

// Panel colour under the controls; soft edges of the art are blended over it.
constexpr QRgb kMatteTitle = 0xFF171A20;    // title bar
constexpr QRgb kMatteBase = 0xFF111318;     // window base (kind and view rows)
constexpr QRgb kMattePanel = 0xFF1A1D23;    // control row panels
constexpr QRgb kSliderKey = 0xFFFF00FF;

const Entry kEntries[] = {
    {143, "app_icon", Kind::kIcon},
    {417, "all", Kind::kKeyBlack},           {418, "all_down", Kind::kKeyBlack},
    {420, "thumb", Kind::kKeyPixel},
    {421, "background", Kind::kOpaque},
    {422, "level_channel", Kind::kKeyPixel}, {423, "level_channel_active", Kind::kKeyPixel},
    {424, "brightness_icon", Kind::kKeyBlack},
    {425, "capture", Kind::kKeyBlack},       {426, "capture_down", Kind::kKeyBlack},
    {428, "map_enlarge", Kind::kKeyBlack},   {429, "map_enlarge_down", Kind::kKeyBlack},
    {430, "map_enlarge_disabled", Kind::kKeyBlack},
    {431, "swap", Kind::kKeyBlack},          {432, "swap_down", Kind::kKeyBlack},
    {433, "swap_disabled", Kind::kKeyBlack},
    {434, "close", Kind::kKeyBlack},         {435, "close_down", Kind::kKeyBlack},
    {437, "event", Kind::kKeyBlack},         {438, "event_down", Kind::kKeyBlack},
    {440, "fullscreen", Kind::kKeyBlack},    {441, "fullscreen_down", Kind::kKeyBlack},
    {443, "seek_channel", Kind::kKeyPixel},  {444, "seek_channel_active", Kind::kKeyPixel},
    {445, "user", Kind::kKeyBlack},          {446, "user_down", Kind::kKeyBlack},
    {448, "chk_map", Kind::kMatte},          {449, "chk_map_on", Kind::kMatte},
    {450, "chk_map_disabled", Kind::kMatte},
    {451, "minimize", Kind::kKeyBlack},      {452, "minimize_down", Kind::kKeyBlack},
    {454, "chk_mirror", Kind::kMatte},       {455, "chk_mirror_on", Kind::kMatte},
    {457, "parking", Kind::kKeyBlack},       {458, "parking_down", Kind::kKeyBlack},
    {460, "next", Kind::kKeyBlack},          {461, "next_down", Kind::kKeyBlack},
    {463, "driving", Kind::kKeyBlack},       {464, "driving_down", Kind::kKeyBlack},
    {466, "open", Kind::kKeyBlack},          {467, "open_down", Kind::kKeyBlack},
    {469, "play", Kind::kKeyBlack},          {470, "play_down", Kind::kKeyBlack},
    {472, "prev", Kind::kKeyBlack},          {473, "prev_down", Kind::kKeyBlack},
    {475, "chk_rear", Kind::kMatte},         {476, "chk_rear_on", Kind::kMatte},
    {477, "chk_rear_disabled", Kind::kMatte},
    {486, "chk_front", Kind::kMatte},        {487, "chk_front_on", Kind::kMatte},
    {488, "chk_front_disabled", Kind::kMatte},
    {478, "back", Kind::kKeyBlack},          {479, "back_down", Kind::kKeyBlack},
    {481, "forward", Kind::kKeyBlack},       {482, "forward_down", Kind::kKeyBlack},
    {484, "settings", Kind::kKeyBlack},      {485, "settings_down", Kind::kKeyBlack},
    {489, "stop", Kind::kKeyBlack},          {490, "stop_down", Kind::kKeyBlack},
    {494, "chk_mute_on", Kind::kMatte},      {495, "chk_mute", Kind::kMatte},
    {496, "zoom", Kind::kKeyBlack},          {497, "zoom_down", Kind::kKeyBlack},
    {502, "restore", Kind::kKeyBlack},       {503, "restore_down", Kind::kKeyBlack},
    {505, "download", Kind::kKeyBlack},      {506, "download_down", Kind::kKeyBlack},
    {511, "pause", Kind::kKeyBlack},
};

const Entry* Find(int id)
{
    for (const Entry& e : kEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The panel a control sits on, by its id's place in the window.
QRgb MatteOf(int id)
{
    switch (id) {
    case 434: case 435: case 440: case 441: case 451: case 452: case 502: case 503:
        return kMatteTitle;
    case 417: case 418: case 437: case 438: case 445: case 446: case 457: case 458: case 463: case 464:
    case 428: case 429: case 430: case 431: case 432: case 433: case 448: case 449: case 450:
    case 475: case 476: case 477: case 486: case 487: case 488: case 505: case 506:
        return kMatteBase;
    default:
        return kMattePanel;
    }
}

std::atomic<bool> g_korean{false};  // the skin's words are Korean

// The file of the bitmap in the skin's language: a bitmap with words has a Korean file of its
// own; the others are the same in both.
QString PathOf(const Entry& e, bool korean)
{
    if (korean) {
        const QString ko = QStringLiteral(":/skin/%1_%2.ko.svg").arg(e.id).arg(QLatin1String(e.file));
        if (QFile::exists(ko))
            return ko;
    }
    return QStringLiteral(":/skin/%1_%2.svg").arg(e.id).arg(QLatin1String(e.file));
}

std::mutex g_mutex;  // guards g_sizes and g_cache
std::map<int, QSize> g_sizes;
std::map<std::tuple<int, int, int, int, bool>, QImage> g_cache;  // (id, w, h, dpr * 100, Korean)

QSvgRenderer* OpenRenderer(const Entry& e, QSvgRenderer& r, bool korean = false)
{
    InitSkinResources();
    return r.load(PathOf(e, korean)) ? &r : nullptr;
}

// Blends premultiplied p over the opaque colour m.
QRgb Over(QRgb p, QRgb m)
{
    const int a = qAlpha(p);
    auto ch = [a](int src, int dst) { return src + dst * (255 - a) / 255; };
    return qRgb(ch(qRed(p), qRed(m)), ch(qGreen(p), qGreen(m)), ch(qBlue(p), qBlue(m)));
}

QImage Render(const Entry& e, QSize size, qreal dpr, bool korean)
{
    QSvgRenderer renderer;
    if (!OpenRenderer(e, renderer, korean))
        return QImage();
    const QSize device(int(std::lround(size.width() * dpr)), int(std::lround(size.height() * dpr)));
    QImage art(device, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    if (e.kind == Kind::kIcon) {
        art.setDevicePixelRatio(dpr);
        return art;
    }
    // Nearly transparent pixels become the key; the rest is blended over the panel colour.
    constexpr int kKeyBelowAlpha = 40;
    const QRgb matte = e.kind == Kind::kOpaque ? 0xFF000000 : MatteOf(e.id);
    QImage out(device, QImage::Format_RGB32);
    for (int y = 0; y < device.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < device.width(); ++x) {
            const QRgb s = src[x];
            QRgb c;
            switch (e.kind) {
            case Kind::kKeyBlack:
                c = qAlpha(s) < kKeyBelowAlpha ? 0xFF000000 : Over(s, matte);
                if (qAlpha(s) >= kKeyBelowAlpha && (c & 0xFFFFFF) == 0)
                    c = 0xFF0A0A0A;  // black would be transparent
                break;
            case Kind::kKeyPixel:
                c = qAlpha(s) < kKeyBelowAlpha ? kSliderKey : Over(s, matte);
                if (qAlpha(s) >= kKeyBelowAlpha && c == kSliderKey)
                    c = 0xFFFE00FE;
                break;
            case Kind::kMatte:
                c = Over(s, matte);
                if ((c & 0xFFFFFF) == 0)
                    c = 0xFF0A0A0A;
                break;
            default:
                c = Over(s, matte);
                break;
            }
            dst[x] = c;
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

}  // namespace

bool HasSkinBitmap(int id)
{
    return Find(id) != nullptr;
}

QSize SkinBitmapSize(int id)
{
    const Entry* e = Find(id);
    if (!e)
        return QSize();
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_sizes.find(id);
    if (it != g_sizes.end())
        return it->second;
    QSvgRenderer renderer;
    QSize size = OpenRenderer(*e, renderer) ? renderer.defaultSize() : QSize();
    g_sizes[id] = size;
    return size;
}

QImage LoadSkinBitmap(int id, qreal dpr)
{
    return LoadSkinBitmap(id, SkinBitmapSize(id), dpr);
}

QImage LoadSkinBitmap(int id, QSize size, qreal dpr)
{
    const Entry* e = Find(id);
    if (!e || size.isEmpty() || !(dpr > 0))
        return QImage();
    const bool korean = g_korean.load();
    const auto key = std::make_tuple(id, size.width(), size.height(), int(std::lround(dpr * 100)), korean);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_cache.find(key);
        if (it != g_cache.end())
            return it->second;
    }
    QImage img = Render(*e, size, dpr, korean);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache[key] = img;
    return img;
}

std::vector<int> SkinBitmapIds()
{
    std::vector<int> ids;
    for (const Entry& e : kEntries)
        ids.push_back(e.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void SetSkinLanguage(uint16_t langId)
{
    g_korean.store((langId & 0x3FF) == 0x12);
}

bool SkinIsKorean()
{
    return g_korean.load();
}
