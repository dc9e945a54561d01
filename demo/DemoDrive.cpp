/*
 * Simulates a car's drive and words it as the sensor and GPS text lines of a recording. The
 * constructor steps speed, heading and position from the drive's start to the recording's end and
 * stores each step; the readers afterwards only look samples up. Most of them take times from the
 * recording's start, to which At adds the offset into the drive. Two moving recordings with one
 * seed and different offsets thus share a route, until a hard stop in one changes its speeds.
 */
#include "demo/DemoDrive.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 9.80665;
constexpr double kStepsPerG = 64.0;  // raw sensor steps per g

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Deterministic noise in [-1, 1].
double Noise(uint32_t seed, uint32_t i)
{
    return (Hash(seed * 0x9E3779B9U + i) & 0xFFFF) / 32767.5 - 1.0;
}

std::string NmeaWithChecksum(const std::string& body)
{
    // body starts with '$'; the checksum covers everything after it.
    unsigned cs = 0;
    for (size_t i = 1; i < body.size(); ++i)
        cs ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", cs);
    return "G" + body + tail;
}

// ddmm.mmmm (or dddmm.mmmm) from decimal degrees.
double ToNmea(double deg)
{
    // The sign is dropped here and told by GpsLine's hemisphere letter; 37.5 becomes 3700 + 30 =
    // 3730.
    double a = std::fabs(deg);
    double whole = std::floor(a);
    return whole * 100.0 + (a - whole) * 60.0;
}

}  // namespace

DemoDrive::DemoDrive(const Params& p) : m_params(p)
{
    const int n = static_cast<int>(std::ceil((std::max(p.offsetSeconds, 0) + std::max(p.seconds, 1)) / kStep)) + 2;
    m_samples.resize(static_cast<size_t>(n));
    const double phase = (Hash(p.seed) % 1000) / 1000.0 * 2 * kPi;
    const bool parked = p.kind == 2;
    // Kept in drive seconds: offset 120 and length 20 brake at 130.
    if (p.hardBraking && !parked)
        m_dBrakeTime = std::max(0, p.offsetSeconds) + std::max(1.0, p.seconds * 0.5);

    // Drives start near the base point, a little apart from each other.
    double lat = kBaseLatitude + (static_cast<int>(Hash(p.seed + 1) % 9) - 4) * 0.0015;
    // The cast comes before the subtraction because 0 - 4 would wrap in unsigned arithmetic; the
    // steps run from -4 to 4.
    double lon = kBaseLongitude + (static_cast<int>(Hash(p.seed + 2) % 9) - 4) * 0.0018;
    double heading = Hash(p.seed + 3) % 360;
    // Wanted speed in m/s: 10 with swings of 6 and 3, so between 1 and 19.
    auto target = [&](double t) {
        double v = 10.0 + 6.0 * std::sin(2 * kPi * t / 23.0 + phase) + 3.0 * std::sin(2 * kPi * t / 7.1 + 2 * phase);
        return std::max(0.0, v);
    };
    double v = parked ? 0.0 : target(0);
    double dist = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i * kStep;
        Sample& s = m_samples[static_cast<size_t>(i)];
        double accel = 0;
        if (!parked) {
            if (m_dBrakeTime >= 0 && t >= m_dBrakeTime && t < m_dBrakeTime + 1.5 && v > 1.0) {
                accel = -8.0;  // emergency stop
            } else {
                // After the brake this speed is capped, and the cap rises by 1.8 m/s each second:
                // 4 s after the brake it is 1 + 1.8 * 2.5 = 5.5 m/s.
                double want = target(t);
                if (m_dBrakeTime >= 0 && t >= m_dBrakeTime)
                    want = std::min(want, 1.0 + 1.8 * (t - m_dBrakeTime - 1.5));  // slow pull-away
                accel = std::clamp((want - v) * 1.5, -3.0, 2.0);
            }
        }
        // Turning fades below 5 m/s, so a standing car does not spin on the spot.
        double turn = parked ? 0.0 : 7.0 * std::sin(2 * kPi * t / 19.0 + 3 * phase) * std::min(1.0, v / 5.0);
        s.v = v;
        s.heading = std::fmod(heading + 360.0, 360.0);
        s.turn = turn;
        s.dist = dist;
        s.lat = lat;
        s.lon = lon;
        s.accel = accel;
        // Advance.
        const double h = heading * kPi / 180.0;
        lat += v * std::cos(h) * kStep / 111320.0;
        lon += v * std::sin(h) * kStep / (111320.0 * std::cos(lat * kPi / 180.0));
        dist += v * kStep;
        heading += turn * kStep;
        v = std::max(0.0, v + accel * kStep);
    }
}

const DemoDrive::Sample& DemoDrive::At(double t) const
{
    long i = std::lround((t + m_params.offsetSeconds) / kStep);
    i = std::clamp(i, 0L, static_cast<long>(m_samples.size()) - 1);
    return m_samples[static_cast<size_t>(i)];
}

double DemoDrive::SpeedKmh(double t) const { return At(t).v * 3.6; }

double DemoDrive::DriveSpeedKmh(double driveSeconds) const
{
    // No offset is added: at offset 60, 75 here is the same sample as SpeedKmh(15).
    long i = std::lround(driveSeconds / kStep);
    i = std::clamp(i, 0L, static_cast<long>(m_samples.size()) - 1);
    return m_samples[static_cast<size_t>(i)].v * 3.6;
}
double DemoDrive::HeadingDeg(double t) const { return At(t).heading; }
double DemoDrive::TurnRateDegPerSec(double t) const { return At(t).turn; }
double DemoDrive::DistanceM(double t) const { return At(t).dist; }
double DemoDrive::LatitudeDeg(double t) const { return At(t).lat; }
double DemoDrive::LongitudeDeg(double t) const { return At(t).lon; }

void DemoDrive::GValues(int i, int* x, int* y, int* z) const
{
    const double t = GLineTime(i);
    const Sample& s = At(t);
    const uint32_t seed = m_params.seed;
    const double brake = BrakeTime();
    // Shifted only after t is taken, as At adds the offset itself and would count it twice.
    i += m_params.offsetSeconds * kGLinesPerSecond;  // noise continues along the drive
    // Braking at -8 m/s2 reads 8 / 9.80665 * 64, about +52; the factor 3 gives each axis its own
    // noise values.
    double gx = -s.accel / kGravity * kStepsPerG + 2.0 * Noise(seed, 3 * i);
    double gy = s.v * (s.turn * kPi / 180.0) / kGravity * kStepsPerG + 2.0 * Noise(seed, 3 * i + 1);
    double gz = 2.5 * Noise(seed, 3 * i + 2) * (m_params.kind == 2 ? 0.5 : 1.0 + s.v / 15.0);
    if (brake >= 0 && t >= brake && t < brake + kJoltSeconds) {
        // The jolt of the stop, the spike an event recording is kept for: long enough that
        // the viewer's graph, which keeps one sample a second, always holds part of it.
        const double u = (t - brake) / kJoltSeconds;
        const double surge = (1.0 - 0.3 * u) * (0.85 + 0.15 * std::cos(u * 4 * kPi));  // 0.54..1
        const double ring = std::cos(u * 5 * kPi) * (1.0 - 0.6 * u);
        // Surge starts at 1, so 120 and the braking's 52 pass the limit and clampRaw holds x at
        // 127.
        gx += 120.0 * surge;
        gy += 35.0 * ring * Noise(seed, 977);
        gz += 45.0 * ring;
    }
    // The limit of 127 keeps GLine's 128 - g between 1 and 255, so no sensor byte is zero.
    auto clampRaw = [](double g) { return static_cast<int>(std::lround(std::clamp(g, -127.0, 127.0))); };
    *x = clampRaw(gx);
    *y = clampRaw(gy);
    *z = clampRaw(gz);
}

std::string DemoDrive::GLine(int i) const
{
    int x, y, z;
    GValues(i, &x, &y, &z);
    std::string line = "M";
    line += static_cast<char>(static_cast<uint8_t>(128 - x));
    line += static_cast<char>(static_cast<uint8_t>(128 - y));
    line += static_cast<char>(static_cast<uint8_t>(128 - z));
    return line;
}

bool DemoDrive::GpsValid(int s) const
{
    return !(m_params.invalidGpsAtStart && s < kInvalidFixSeconds);
}

std::string DemoDrive::GpsLine(int s) const
{
    // A start of 08:00:00 with 540 minutes gives 23:00:00 of the day before, so the date is taken
    // from the shifted time too.
    const CivilTime utc = m_params.localStart.Plus(s - m_params.cameraZoneMinutes * 60);
    char tm[16], date[16];
    std::snprintf(tm, sizeof tm, "%02d%02d%02d.00", utc.hour, utc.minute, utc.second);
    std::snprintf(date, sizeof date, "%02d%02d%02d", utc.day, utc.month, utc.year % 100);
    char body[160];
    if (!GpsValid(s)) {
        std::snprintf(body, sizeof body, "$GPRMC,%s,V,,,,,,,%s,,,N", tm, date);
        return NmeaWithChecksum(body);
    }
    const Sample& p = At(s);
    const double lat = LatitudeDeg(s), lon = LongitudeDeg(s);
    // The sentence's numbers take a '.' whatever the process's locale: the window makes the demo
    // card after the toolkit has set the user's, which may write a decimal comma.
    const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // Changes the calling thread only, which matters because MakeDemoCard writes recordings on
    // several at once.
    const locale_t before = c ? ::uselocale(c) : static_cast<locale_t>(0);
    // Zero padding keeps the degree digits fixed, 7.5 east as 00730.0000; km/h over 1.852 gives
    // knots.
    std::snprintf(body, sizeof body, "$GPRMC,%s,A,%09.4f,%c,%010.4f,%c,%.2f,%.2f,%s,,,A", tm, ToNmea(lat),
                  lat >= 0 ? 'N' : 'S', ToNmea(lon), lon >= 0 ? 'E' : 'W', p.v * 3.6 / 1.852, p.heading, date);
    // The thread goes back to its former locale first, since one still in use must not be freed.
    if (c) {
        ::uselocale(before);
        ::freelocale(c);
    }
    return NmeaWithChecksum(body);
}
