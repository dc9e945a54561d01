// The drive behind one generated recording: speed, heading, position and accelerations over
// time, and the telemetry lines the camera stores for them (G-sensor 'M' lines, GPS RMC
// sentences). Deterministic for a given seed. Parking recordings stand still.
// Threads: immutable after construction; const members may be used from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/CivilTime.h"

class DemoDrive {
public:
    static constexpr int kDefaultCameraZoneMinutes = 9 * 60;  // a camera set to UTC+9
    struct Params {
        int kind = 1;                 // 0 event, 1 regular, 2 parking, 3 manual
        int seconds = 20;
        uint32_t seed = 1;
        bool hardBraking = false;     // strong deceleration (and an impact) in the middle
        bool invalidGpsAtStart = false;
        CivilTime localStart;         // the camera's clock at the first frame
        int offsetSeconds = 0;        // the recording starts this far into the drive
        // How far the camera's clock runs ahead of UTC: the GPS sentences' UTC times are the
        // camera's clock less this.
        int cameraZoneMinutes = kDefaultCameraZoneMinutes;
    };

    static constexpr double kBaseLatitude = 37.5660483;
    static constexpr double kBaseLongitude = 126.9779299;
    static constexpr int kGLinesPerSecond = 10;
    static constexpr double kJoltSeconds = 1.6;  // length of the G-sensor spike of a hard stop
    static constexpr int kInvalidFixSeconds = 3;  // 'V' fixes at the start when asked for

    explicit DemoDrive(const Params& params);

    // Times t below are seconds since the start of the recording.
    double SpeedKmh(double t) const;
    double HeadingDeg(double t) const;      // course over ground, 0..360
    double TurnRateDegPerSec(double t) const;
    double DistanceM(double t) const;       // metres driven since the start
    double LatitudeDeg(double t) const;
    double LongitudeDeg(double t) const;
    // The speed at a time counted from the drive's start (not the recording's), so that every
    // recording of a drive reads the same sample at the same instant.
    double DriveSpeedKmh(double driveSeconds) const;
    // How far into the drive the recording starts, in seconds.
    int OffsetSeconds() const { return m_params.offsetSeconds; }
    // Start of the hard braking in recording time, or -1.
    double BrakeTime() const { return m_dBrakeTime < 0 ? -1 : m_dBrakeTime - m_params.offsetSeconds; }

    // G-sensor line number i (0-based) is stored at GLineTime(i) seconds.
    int GLineCount() const { return m_params.seconds * kGLinesPerSecond; }
    static double GLineTime(int i) { return (i + 0.5) / kGLinesPerSecond; }
    // 'M' and three raw bytes (value = 128 - byte), values kept within -127..127 so that no
    // byte is 0.
    std::string GLine(int i) const;
    // Raw values (x, y, z) of G-sensor line i before encoding.
    void GValues(int i, int* x, int* y, int* z) const;

    // GPS sentence for whole second s (stored at s seconds), with its checksum.
    std::string GpsLine(int s) const;
    bool GpsValid(int s) const;

private:
    struct Sample {
        double v;        // m/s
        double heading;  // degrees
        double turn;     // deg/s
        double dist;     // m
        double lat, lon; // degrees
        double accel;    // m/s^2 along the way
    };
    const Sample& At(double t) const;

    Params m_params;
    double m_dBrakeTime = -1;       // drive time
    std::vector<Sample> m_samples;  // every kStep seconds of drive time, from the drive's start
    static constexpr double kStep = 0.01;
};
