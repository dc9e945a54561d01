#pragma once
// Test fixtures for the decoding tests: small H.264 streams encoded at test time with the
// project's own encoder, and helpers to look at BGR pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "output/H264Encoder.h"
#include "output/YuvPicture.h"

namespace fixture {

struct Bgr {
    int b, g, r;
};

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};
constexpr Bgr kGrey{128, 128, 128};
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kOrange{0, 140, 255};

// BT.601 limited range, the encoder's input and the converter's default tables.
inline YuvColor ToYuv(Bgr c)
{
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    auto clip = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return YuvColor{clip(16 + 65.481 * r + 128.553 * g + 24.966 * b),
                    clip(128 - 37.797 * r - 74.203 * g + 112.0 * b),
                    clip(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

struct Stream {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> units;  // one access unit per picture, the first an IDR
};

// Encodes `frames` pictures of w x h; draw(picture, index) paints each one.
inline Stream Encode(int w, int h, int frames, const std::function<void(YuvPicture&, int)>& draw)
{
    Stream s;
    s.width = w;
    s.height = h;
    H264Encoder enc;
    H264Encoder::Settings settings;
    settings.width = w;
    settings.height = h;
    settings.fps = 30;
    settings.keyInterval = 24;
    settings.bitRate = 4000000;
    std::string error;
    if (!enc.Open(settings, &error)) {
        ADD_FAILURE() << "encoder: " << error;
        return s;
    }
    std::vector<bool> keys;
    for (int i = 0; i < frames; ++i) {
        YuvPicture pic(enc.Plane(0), enc.Stride(0), enc.Plane(1), enc.Stride(1), enc.Plane(2),
                       enc.Stride(2), w, h);
        draw(pic, i);
        if (!enc.Encode(&s.units, &keys, &error))
            ADD_FAILURE() << "encode: " << error;
    }
    if (!enc.Flush(&s.units, &keys, &error))
        ADD_FAILURE() << "flush: " << error;
    EXPECT_EQ(s.units.size(), static_cast<size_t>(frames));
    return s;
}

inline Stream Solid(int w, int h, int frames, Bgr colour)
{
    return Encode(w, h, frames, [&](YuvPicture& p, int) { p.FillRect(0, 0, w, h, ToYuv(colour)); });
}

// Black picture with a white block over the top-left quarter (w/4 x h/4): shows any flip.
inline Stream Marked(int w, int h, int frames)
{
    return Encode(w, h, frames, [&](YuvPicture& p, int) {
        p.FillRect(0, 0, w, h, ToYuv(kBlack));
        p.FillRect(0, 0, w / 4, h / 4, ToYuv(kWhite));
    });
}

// A packed or padded BGR picture to look at.
struct View {
    const uint8_t* data;
    int stride, width, height;
    Bgr At(int x, int y) const
    {
        const uint8_t* p = data + static_cast<size_t>(stride) * y + 3 * x;
        return Bgr{p[0], p[1], p[2]};
    }
};

inline bool Near(Bgr a, Bgr b, int tol)
{
    return std::abs(a.b - b.b) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.r - b.r) <= tol;
}

inline std::string Str(Bgr c)
{
    return "(" + std::to_string(c.b) + "," + std::to_string(c.g) + "," + std::to_string(c.r) + ")";
}

// Every pixel within tol of the colour; the message names the first one that is not.
inline ::testing::AssertionResult AllNear(const View& v, Bgr colour, int tol)
{
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if (!Near(v.At(x, y), colour, tol))
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is "
                                                     << Str(v.At(x, y)) << ", want " << Str(colour);
    return ::testing::AssertionSuccess();
}

inline int Luma(Bgr c)
{
    return (c.b * 29 + c.g * 150 + c.r * 77) >> 8;
}

// Which corner of the picture carries the white marker: "TL", "TR", "BL", "BR", or "?".
inline std::string MarkedCorner(const View& v)
{
    const int x0 = v.width / 8, x1 = v.width - 1 - v.width / 8;
    const int y0 = v.height / 8, y1 = v.height - 1 - v.height / 8;
    const bool tl = Luma(v.At(x0, y0)) > 200, tr = Luma(v.At(x1, y0)) > 200;
    const bool bl = Luma(v.At(x0, y1)) > 200, br = Luma(v.At(x1, y1)) > 200;
    if (tl + tr + bl + br != 1)
        return "?";
    return tl ? "TL" : tr ? "TR" : bl ? "BL" : "BR";
}

struct ErrorJump {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Reads a JPEG file into packed BGR. False if it is not a readable JPEG.
inline bool ReadJpeg(const std::string& path, std::vector<uint8_t>* bgr, int* width, int* height)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); };
    err.base.output_message = [](j_common_ptr) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    bgr->assign(static_cast<size_t>(*width) * 3 * static_cast<size_t>(*height), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = bgr->data() + static_cast<size_t>(*width) * 3 * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

}  // namespace fixture
