/*
 * Paints one picture of a made-up road, as the front or the rear camera sees it, straight into a
 * YUV picture. Render takes the state of one instant and works from back to front: sky and hills,
 * ground and road, posts, trees and cars, then grain, the flash border and the captions.
 * DrawGround turns a row into a distance and Project turns a distance into a row, both through k =
 * kNearDepth / z, and both take the road's centre from CentreAt, so that objects stand on the
 * road. No picture depends on the one before it; everything follows from the constructor's values
 * and the State.
 */
#include "demo/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/BitmapFont.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNearDepth = 3.0;   // metres ahead at the bottom row
constexpr double kLane = 0.72;       // the camera's lateral place, in road half-widths
constexpr int kGrainTable = 65536;

const char* KindWord(int kind)
{
    switch (kind) {
    case 0: return "EVENT";
    case 2: return "PARKING";
    case 3: return "MANUAL";
    default: return "REC";
    }
}

// std::fmod keeps the sign of its first argument, and the rear camera's phase is negative, so the
// remainder is shifted up: PositiveMod(-3, 8) gives 5, not -3.
double PositiveMod(double a, double m)
{
    double r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}

}  // namespace

// BT.601 conversion to limited range: black gives luma 16, white gives 16 + 219 = 235, and greys
// keep both chroma values at 128.
YuvColor DemoScene::Rgb(int r, int g, int b)
{
    auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return YuvColor{clamp8(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0),
                    clamp8(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0),
                    clamp8(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0)};
}

// Scene colour by day or night. Night keeps two fifths of red and green but half of blue, which
// gives a bluish cast: (235, 235, 235) becomes (94, 94, 117). Things that shine by themselves go
// through Rgb instead.
YuvColor DemoScene::Lit(int r, int g, int b) const
{
    if (!m_bNight)
        return Rgb(r, g, b);
    return Rgb(r * 2 / 5, g * 2 / 5, b / 2);
}

// The horizon lies two fifths of the way down. Without grain the table stays empty, which is also
// how Render knows to skip that step.
DemoScene::DemoScene(int width, int height, bool rear, bool night, int kind, uint32_t seed, int grain)
    : m_nWidth(width), m_nHeight(height), m_bRear(rear), m_bNight(night), m_nKind(kind), m_nSeed(seed),
      m_nHorizon(height * 2 / 5)
{
    if (grain > 0) {
        // The extra picture width means that at least a full row of values follows each of the
        // first 65536 starting points.
        m_grain.resize(static_cast<size_t>(kGrainTable + width));
        uint32_t s = seed * 2654435761U + (rear ? 77 : 11);
        for (auto& g : m_grain) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Maps the generator's value to -grain..grain: with grain 2, s % 5 is 0..4 and becomes
            // -2..2. The cast to int comes before the subtraction because an unsigned one would
            // wrap. Grain must stay at 127 or less to fit int8_t; ChooseRates stops at 60.
            g = static_cast<int8_t>(static_cast<int>(s % static_cast<uint32_t>(2 * grain + 1)) - grain);
        }
    }
}

// Column of the road's centre line at nearness k, which is 1 at the bottom row and falls towards 0
// at the horizon. The bend grows with the square of 1 - k: a turn of 3.5 degrees per second gives
// curve 0.5, so the road shifts by 0.3 picture widths at the horizon, 0.075 at k = 0.5 and nothing
// at the bottom. The lane term keeps the camera's own place on a straight road at mid-picture.
double DemoScene::CentreAt(double k, const State& s) const
{
    // The road bends towards the turn in the distance; the rear camera sees it mirrored.
    double curve = std::clamp(s.turnRate / 7.0, -1.0, 1.0) * (m_bRear ? -1.0 : 1.0);
    double halfWidth = k * m_nWidth;
    double lane = m_bRear ? -kLane : kLane;
    return m_nWidth * 0.5 + curve * (1.0 - k) * (1.0 - k) * m_nWidth * 0.6 - lane * halfWidth;
}

// Finds where something standing on the road z metres away touches the ground, and how wide the
// road is there. Returns false with the outputs untouched when z is under 1.5 m, which also keeps
// zero and negative distances out of the division. Between 1.5 and 3 m the row lies below the
// picture, so tall things slide out at the bottom instead of vanishing at its edge.
bool DemoScene::Project(double z, const State& s, int* row, double* centre, double* halfWidth) const
{
    if (z < kNearDepth * 0.5)
        return false;
    double k = kNearDepth / z;
    *row = m_nHorizon + static_cast<int>(k * (m_nHeight - m_nHorizon));
    *centre = CentreAt(k, s);
    *halfWidth = k * m_nWidth;
    return true;
}

void DemoScene::Render(YuvPicture& pic, const State& s) const
{
    // The world streams towards the front camera and away from the rear one.
    const double phase = m_bRear ? -s.distanceM : s.distanceM;
    // Sky and ground together fill every row, so nothing left in the buffer from an earlier
    // picture shows through.
    DrawSky(pic, s);
    DrawGround(pic, s, phase);
    DrawObjects(pic, s, phase);
    // The start value follows the time in milliseconds, so the grain changes from frame to frame
    // yet comes out the same whenever this recording is generated again.
    if (!m_grain.empty())
        pic.AddGrain(m_grain.data(), static_cast<int>(m_grain.size()),
                     static_cast<uint32_t>(s.t * 1000.0) * 2246822519U + m_nSeed);
    if (s.flash) {
        const int th = std::max(3, m_nHeight / 20);
        const YuvColor white{235, 128, 128};
        pic.FillRect(0, 0, m_nWidth, th, white);
        pic.FillRect(0, m_nHeight - th, m_nWidth, m_nHeight, white);
        pic.FillRect(0, 0, th, m_nHeight, white);
        pic.FillRect(m_nWidth - th, 0, m_nWidth, m_nHeight, white);
    }
    // Captions come last so that neither grain nor the flash border touches them.
    DrawCaptions(pic, s);
}

void DemoScene::DrawSky(YuvPicture& pic, const State& s) const
{
    const int hy = m_nHorizon;
    for (int y = 0; y < hy; ++y) {
        double f = static_cast<double>(y) / std::max(1, hy);
        YuvColor c = m_bNight ? Rgb(static_cast<int>(8 + 30 * f), static_cast<int>(12 + 36 * f),
                                    static_cast<int>(35 + 60 * f))
                              : Rgb(static_cast<int>(60 + 130 * f), static_cast<int>(110 + 105 * f),
                                    static_cast<int>(190 + 50 * f));
        pic.FillSpan(y, 0, m_nWidth, c);
    }
    // Hills on the horizon, panning with the heading (the rear camera looks the other way).
    const double heading = s.headingDeg + (m_bRear ? 180.0 : 0.0);
    // A turn of 60 degrees moves the near hills by one picture width; the far hills below move
    // only 0.6 of that, which makes them look more distant.
    const double pan = heading / 60.0 * m_nWidth;
    const YuvColor hillNear = Lit(58, 96, 64), hillFar = Lit(96, 130, 120);
    const double base = m_nHeight * 0.05;
    std::vector<int> top(static_cast<size_t>(m_nWidth)), topFar(static_cast<size_t>(m_nWidth));
    for (int x = 0; x < m_nWidth; ++x) {
        double u = (x + pan) / m_nWidth * 6.0;
        double uf = (x + pan * 0.6) / m_nWidth * 4.0;
        // The near factor runs from -0.3 to 2.7 and the far one from 0.8 to 3.2. Where the near
        // one is negative its top falls below the horizon and only the far hills are seen.
        top[x] = hy - static_cast<int>(base * (1.2 + std::sin(u * 0.9) + 0.5 * std::sin(u * 2.3 + 1.0)));
        topFar[x] = hy - static_cast<int>(base * (2.0 + 0.8 * std::sin(uf * 1.3 + 2.0) + 0.4 * std::sin(uf * 3.1)));
    }
    // 3.5 is above the highest hill factor, 3.2, so no hilltop is cut off and the rows of plain
    // sky above are skipped.
    const int minTop = std::max(0, static_cast<int>(hy - base * 3.5));
    for (int y = minTop; y < hy; ++y) {
        uint8_t* ry = pic.RowY(y);
        // Chroma has half the resolution both ways, so it is written only on even rows and
        // columns, taking the colour of the top left pixel of each 2x2 block.
        uint8_t* ru = (y & 1) == 0 ? pic.RowU(y / 2) : nullptr;
        uint8_t* rv = (y & 1) == 0 ? pic.RowV(y / 2) : nullptr;
        for (int x = 0; x < m_nWidth; ++x) {
            const YuvColor* c = y >= top[x] ? &hillNear : (y >= topFar[x] ? &hillFar : nullptr);
            if (!c)
                continue;
            ry[x] = c->y;
            if (ru && (x & 1) == 0) {
                ru[x / 2] = c->u;
                rv[x / 2] = c->v;
            }
        }
    }
}

void DemoScene::DrawGround(YuvPicture& pic, const State& s, double phase) const
{
    const YuvColor grassA = Lit(70, 140, 60), grassB = Lit(56, 120, 50);
    const YuvColor roadA = Lit(96, 96, 100), roadB = Lit(88, 88, 92);
    const YuvColor rumbleA = Lit(220, 40, 40), rumbleB = Lit(235, 235, 235);
    const YuvColor white = Lit(235, 235, 235), yellow = Lit(240, 200, 40);
    const int hy = m_nHorizon;
    for (int y = hy; y < m_nHeight; ++y) {
        // The half row keeps k above 0 on the horizon row, so z stays finite: with height 360 the
        // horizon is row 144, k is 0.5 / 216 and z is 1296 m.
        double k = (y - hy + 0.5) / (m_nHeight - hy);
        double z = kNearDepth / k;
        double xr = CentreAt(k, s);
        double hw = k * m_nWidth;
        // z + phase is a place fixed to the road, so the 4 m stripes travel with it: as the front
        // camera's phase grows, the same place is found at a smaller z.
        bool band = PositiveMod(z + phase, 8.0) < 4.0;
        pic.FillSpan(y, 0, m_nWidth, band ? grassA : grassB);
        int rumble = std::max(1, static_cast<int>(hw * 0.08));
        int left = static_cast<int>(xr - hw), right = static_cast<int>(xr + hw);
        pic.FillSpan(y, left - rumble, left, band ? rumbleA : rumbleB);
        pic.FillSpan(y, right, right + rumble, band ? rumbleA : rumbleB);
        pic.FillSpan(y, left, right, band ? roadA : roadB);
        int line = std::max(1, static_cast<int>(hw * 0.025));
        // Solid edge lines, the double yellow centre line, and dashed lane lines that move.
        pic.FillSpan(y, static_cast<int>(xr - hw * 0.95), static_cast<int>(xr - hw * 0.95) + line, white);
        pic.FillSpan(y, static_cast<int>(xr + hw * 0.95) - line, static_cast<int>(xr + hw * 0.95), white);
        pic.FillSpan(y, static_cast<int>(xr) - 2 * line, static_cast<int>(xr) - line, yellow);
        pic.FillSpan(y, static_cast<int>(xr) + line, static_cast<int>(xr) + 2 * line, yellow);
        // Dashes are 4 m long in every 10 m. They lie halfway between centre and edge, which puts
        // the camera, at 0.72, in the middle of the outer lane.
        if (PositiveMod(z + phase, 10.0) < 4.0) {
            for (double lane : {-0.5, 0.5}) {
                int x0 = static_cast<int>(xr + hw * lane) - line / 2;
                pic.FillSpan(y, x0, x0 + line, white);
            }
        }
    }
}

void DemoScene::DrawObjects(YuvPicture& pic, const State& s, double phase) const
{
    // Far to near so that nearer things cover farther ones.
    const double spacing = 16.0;
    // Distance to the next post, chosen so that z + phase is a multiple of 16 and the posts stay
    // fixed to the road. With phase 20 the first is 12 m away, at 32 m along the road.
    const double first = spacing - PositiveMod(phase, spacing);
    const YuvColor trunk = Lit(100, 70, 40), crown = Lit(40, 100, 40), post = Lit(240, 240, 240),
                   postBand = Lit(30, 30, 30);
    for (int n = 12; n >= 0; --n) {
        double z = first + n * spacing;
        int row;
        double xr, hw;
        if (!Project(z, s, &row, &xr, &hw))
            continue;
        double k = kNearDepth / z;
        // A reflector post on the camera's side of the road.
        double side = m_bRear ? -1.0 : 1.0;
        int pw = std::max(1, static_cast<int>(k * m_nWidth * 0.02));
        int ph = std::max(2, static_cast<int>(k * m_nHeight * 0.35));
        int px = static_cast<int>(xr + side * hw * 1.2);
        pic.FillRect(px, row - ph, px + pw, row, post);
        pic.FillRect(px, row - ph, px + pw, row - ph + std::max(1, ph / 5), postBand);
        // A tree beyond the far side every other spacing.
        if ((static_cast<long>(std::floor((z + phase) / spacing)) & 1) == 0) {
            int tx = static_cast<int>(xr - side * hw * 1.35);
            int tw = std::max(1, static_cast<int>(k * m_nWidth * 0.03));
            int th = std::max(2, static_cast<int>(k * m_nHeight * 0.6));
            pic.FillRect(tx - tw / 2, row - th, tx + tw / 2 + 1, row, trunk);
            int cw = std::max(2, static_cast<int>(k * m_nWidth * 0.16));
            pic.FillRect(tx - cw / 2, row - th - cw, tx + cw / 2, row - th / 3, crown);
        }
    }

    // Draws a car standing on the road at distance z, with lane in road half-widths from the
    // centre line. Minimum sizes keep a distant car visible.
    auto drawCar = [&](double z, double lane, YuvColor body, bool lightsWhite) {
        int row;
        double xr, hw;
        if (!Project(z, s, &row, &xr, &hw))
            return;
        double k = kNearDepth / z;
        int cw = std::max(4, static_cast<int>(k * m_nWidth * 0.42));
        int ch = cw * 3 / 4;
        int cx = static_cast<int>(xr + hw * lane);
        int x0 = cx - cw / 2, x1 = cx + cw / 2;
        pic.FillRect(x0, row - ch, x1, row, body);
        pic.FillRect(x0 + cw / 8, row - ch + ch / 8, x1 - cw / 8, row - ch / 2, Lit(30, 40, 50));
        // Lamps use Rgb rather than Lit, so they keep full brightness at night.
        YuvColor light = lightsWhite ? Rgb(250, 250, 210) : Rgb(250, 30, 30);
        int lw = std::max(1, cw / 7), lh = std::max(1, ch / 8);
        pic.FillRect(x0 + cw / 16, row - ch / 3, x0 + cw / 16 + lw, row - ch / 3 + lh, light);
        pic.FillRect(x1 - cw / 16 - lw, row - ch / 3, x1 - cw / 16, row - ch / 3 + lh, light);
        pic.FillRect(x0, row - ch / 10, x1, row, Lit(20, 20, 20));  // shadow and tyres
    };
    // A fixed phase from the seed, so that different recordings do not all start with the cars in
    // the same places.
    const double ph = (m_nSeed % 97) / 97.0 * 2 * kPi;
    const bool parked = m_nKind == 2;
    // A car in the opposite lanes, passing by, and one in our lane keeping a varying gap.
    const double oncomingSpeed = parked ? 9.0 : 14.0;
    const double loop = 120.0;
    // The other car's own way plus ours gives the closing distance. It repeats every 120 m,
    // keeping the car 8 to 128 m away: travel 130 leaves 10, so it is at 118 m in front or 18 m
    // behind.
    const double travel = s.t * oncomingSpeed + s.distanceM + ph * 10;
    // Towards the front camera it comes closer until it passes; behind us it drives away.
    const double zo = m_bRear ? PositiveMod(travel, loop) + 8.0 : loop + 8.0 - PositiveMod(travel, loop);
    const double gap = parked ? 9.0 : 11.0 + 5.0 * std::sin(s.t * 2 * kPi / 11.0 + ph);
    const double laneOwn = m_bRear ? -kLane : kLane;
    // The front camera sees the oncoming car's white headlights and the red tail lights of the car
    // ahead; for the rear camera it is the other way round.
    auto oncoming = [&] { drawCar(zo, -laneOwn, m_bRear ? Lit(230, 230, 230) : Lit(40, 90, 200), !m_bRear); };
    auto ownLane = [&] { drawCar(gap, laneOwn, m_bRear ? Lit(30, 60, 170) : Lit(200, 30, 30), m_bRear); };
    // The gap swings between 6 and 16 m while driving, so either car can be the nearer one, and
    // the order is settled for each picture.
    if (zo > gap) {
        oncoming();
        ownLane();
    } else {
        ownLane();
        oncoming();
    }
}

void DemoScene::DrawCaptions(YuvPicture& pic, const State& s) const
{
    const int scale = std::max(1, m_nHeight / 160);
    // Keeps the text inside the flash border, which is just as thick as the first term: at height
    // 480 the border is 24 pixels and the margin 30.
    const int margin = std::max(3, m_nHeight / 20) + scale * 2;
    const int lineH = BitmapFont::TextHeight(scale);
    const uint8_t luma = 235;
    BitmapFont::Draw(pic, margin, margin, m_bRear ? "REAR" : "FRONT", scale, luma);
    BitmapFont::Draw(pic, m_nWidth - margin - BitmapFont::TextWidth(s.clock, scale), margin, s.clock, scale, luma);
    char speed[32];
    // The fixed field of three characters keeps the unit in place as the speed gains or loses a
    // digit.
    std::snprintf(speed, sizeof speed, "%3d KM/H", static_cast<int>(std::lround(s.speedKmh)));
    BitmapFont::Draw(pic, margin, m_nHeight - margin - lineH, speed, scale, luma);
    std::string kind = KindWord(m_nKind);
    BitmapFont::Draw(pic, m_nWidth - margin - BitmapFont::TextWidth(kind, scale), m_nHeight - margin - lineH, kind,
                     scale, luma);
}
