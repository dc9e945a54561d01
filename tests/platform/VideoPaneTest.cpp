// The pane holds only a picture made for its present size: a change of size drops the one it
// holds, a picture made for another size is refused, and what it holds is what was presented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/VideoPane.h"

namespace {

// A picture of h rows of `stride` bytes (its pixels and the padding after them), every byte `value`.
std::vector<uint8_t> Picture(int h, int stride, uint8_t value)
{
    return std::vector<uint8_t>(size_t(stride) * size_t(h), value);
}

enum Step { kSetSize, kPresent };

TEST(VideoPane, HoldsOnlyAPictureMadeForItsPresentSize)
{
    const struct {
        const char* what;
        Step step;
        int w, h;
        bool presented;      // Present's answer
        int heldW, heldH;    // what CopyPicture gives after the step; 0 x 0: nothing
    } steps[] = {
        {"a picture of its size", kPresent, 64, 36, true, 64, 36},
        {"the same size again keeps it", kSetSize, 64, 36, false, 64, 36},
        {"a new size drops it", kSetSize, 32, 18, false, 0, 0},
        {"one made for the old size is refused", kPresent, 64, 36, false, 0, 0},
        {"one made for the new size is held", kPresent, 32, 18, true, 32, 18},
        {"hidden (0 x 0) drops it", kSetSize, 0, 0, false, 0, 0},
        {"nothing is held while hidden", kPresent, 32, 18, false, 0, 0},
        {"shown again at its size", kSetSize, 32, 18, false, 0, 0},
        {"a picture of that size", kPresent, 32, 18, true, 32, 18},
    };
    VideoPane pane(64, 36);
    int repaints = 0, presented = 0;
    pane.SetRepaintCallback([&] { ++repaints; });
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.step == kSetSize) {
            pane.SetSize(s.w, s.h);
        } else {
            const int stride = s.w * 3 + 4;
            const std::vector<uint8_t> bgr = Picture(s.h, stride, uint8_t(s.w));
            EXPECT_EQ(pane.Present(bgr.data(), stride, s.w, s.h), s.presented);
            presented += s.presented;
        }
        std::vector<uint8_t> out;
        int w = 0, h = 0;
        const bool held = pane.CopyPicture(out, &w, &h);
        EXPECT_EQ(held, s.heldW > 0);
        if (held) {
            EXPECT_EQ(w, s.heldW);
            EXPECT_EQ(h, s.heldH);
            EXPECT_EQ(out, std::vector<uint8_t>(size_t(w) * size_t(h) * 3, uint8_t(w))) << "packed, as presented";
        }
        EXPECT_EQ(pane.PresentCount(), uint64_t(presented));
        EXPECT_EQ(repaints, presented) << "a refused picture asks for no repaint";
    }
}

}  // namespace

// The view of a zoomed pane: the wheel's zoom keeps the picture point under the pointer, stays
// within 1x..8x and inside the picture, and a drag moves the picture with the pointer.
TEST(VideoPaneView, ZoomsAboutThePointerWithinLimitsAndInsideThePicture)
{
    const struct {
        const char* what;
        double factor, px, py;  // one zoom step, pointer in fractions of the pane
    } steps[] = {
        {"4x about the middle", 4, 0.5, 0.5},
        {"back to 2x about the bottom right", 0.5, 0.8, 0.9},
        {"2x more about a corner", 2, 0, 1},
        {"beyond 8x, held at 8x", 4, 0.25, 0.3},
    };
    VideoPane pane(64, 36);
    EXPECT_DOUBLE_EQ(pane.Zoom(), 1.0);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const VideoPane::View before = pane.GetView();
        const double ux = before.x + s.px * before.w, uy = before.y + s.py * before.h;
        const double wanted = std::clamp(pane.Zoom() * s.factor, 1.0, VideoPane::kMaxZoom);
        EXPECT_TRUE(pane.ZoomAbout(s.factor, s.px, s.py));
        const VideoPane::View v = pane.GetView();
        EXPECT_NEAR(pane.Zoom(), wanted, 1e-9);
        EXPECT_NEAR(v.w, 1.0 / wanted, 1e-9);
        EXPECT_NEAR(v.h, v.w, 1e-12);
        EXPECT_GE(v.x, 0.0);
        EXPECT_GE(v.y, 0.0);
        EXPECT_LE(v.x + v.w, 1.0 + 1e-12);
        EXPECT_LE(v.y + v.h, 1.0 + 1e-12);
        if (s.factor > 1) {
            // Zooming in: the point under the pointer stays there.
            EXPECT_NEAR(v.x + s.px * v.w, ux, 1e-9);
            EXPECT_NEAR(v.y + s.py * v.h, uy, 1e-9);
        }
    }
    EXPECT_FALSE(pane.ZoomAbout(2, 0.5, 0.5)) << "already at 8x";
    EXPECT_TRUE(pane.ZoomAbout(1.0 / 1000, 0.3, 0.3));
    EXPECT_EQ(pane.GetView(), VideoPane::View()) << "zoomed out below 1x: the whole picture";
    EXPECT_FALSE(pane.ZoomAbout(0.5, 0.5, 0.5));
    EXPECT_FALSE(pane.ZoomAbout(std::nan(""), 0.5, 0.5));
}

TEST(VideoPaneView, PanFollowsTheDragAndStopsAtThePicturesEdges)
{
    VideoPane pane(64, 36);
    EXPECT_FALSE(pane.PanBy(0.1, 0.1)) << "the whole picture does not move";
    ASSERT_TRUE(pane.ZoomAbout(4, 0.5, 0.5));  // view 0.375..0.625
    const struct {
        const char* what;
        double dx, dy;       // drag in fractions of the pane
        double x, y;         // the view's top left after it
    } steps[] = {
        {"a drag right and down shows what lies left and above", 0.5, 0.2, 0.25, 0.325},
        {"far left stops at the right edge", -100, 0, 0.75, 0.325},
        {"far down stops at the top edge", 0, 100, 0.75, 0},
        {"far up and right stops at the bottom left corner", 100, -100, 0, 0.75},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        pane.PanBy(s.dx, s.dy);
        const VideoPane::View v = pane.GetView();
        EXPECT_NEAR(v.x, s.x, 1e-9);
        EXPECT_NEAR(v.y, s.y, 1e-9);
        EXPECT_NEAR(v.w, 0.25, 1e-12);
    }
    EXPECT_TRUE(pane.ResetView());
    EXPECT_EQ(pane.GetView(), VideoPane::View());
    EXPECT_FALSE(pane.ResetView());
}
