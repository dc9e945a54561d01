// Draws the pictures of generated recordings straight into YUV 4:2:0: a road seen from the
// car (front or rear camera) with moving lane marks, roadside posts and trees, a car in the
// other lane and hills on the horizon that pan with the heading; the channel name, the
// recording's clock and the speed as captions; and a bright border on the frame of every whole
// second (the same instant as the sound's beep) so that lip sync can be checked by eye.
// Threads: one instance per channel and thread; Render has no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/YuvPicture.h"

class DemoScene {
public:
    struct State {
        double t = 0;             // seconds since the start of the drive (of the recording
                                  // when it has a drive of its own)
        double distanceM = 0;     // metres driven
        double turnRate = 0;      // deg/s, positive to the right
        double headingDeg = 0;
        double speedKmh = 0;
        std::string clock;        // "YYYY/MM/DD HH:MM:SS"
        bool flash = false;       // first frame of a whole second
    };

    // rear: the camera looks backwards (the world moves away). night: a dark sky and dimmed
    // ground, lights at full strength. grain: luma noise amplitude in steps (0 for none), the
    // picture detail that sets how many bits the encoder spends.
    DemoScene(int width, int height, bool rear, bool night, int kind, uint32_t seed, int grain);

    void Render(YuvPicture& pic, const State& s) const;

    static YuvColor Rgb(int r, int g, int b);
    // A lit surface: Rgb dimmed at night.
    YuvColor Lit(int r, int g, int b) const;

private:
    void DrawSky(YuvPicture& pic, const State& s) const;
    void DrawGround(YuvPicture& pic, const State& s, double phase) const;
    void DrawObjects(YuvPicture& pic, const State& s, double phase) const;
    void DrawCaptions(YuvPicture& pic, const State& s) const;
    // Screen position of a point at depth z metres ahead: row, road centre and half width.
    bool Project(double z, const State& s, int* row, double* centre, double* halfWidth) const;
    double CentreAt(double k, const State& s) const;

    int m_nWidth, m_nHeight;
    bool m_bRear;
    bool m_bNight;
    int m_nKind;
    uint32_t m_nSeed;
    int m_nHorizon;
    std::vector<int8_t> m_grain;  // noise table, empty without grain
};
