// The pane holds only a picture made for its present size: a change of size drops the one it
// holds, a picture made for another size is refused, and what it holds is what was presented.
#include <gtest/gtest.h>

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
