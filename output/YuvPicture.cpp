/*
 * Draws flat fills and noise straight into three planes owned by the caller, which must outlive
 * the object. Each chroma sample covers a 2 x 2 luma block, so the fills clip in luma coordinates
 * first and then round outwards to chroma.
 */
#include "output/YuvPicture.h"

#include <algorithm>
#include <cstring>

YuvPicture::YuvPicture(uint8_t* y, int strideY, uint8_t* u, int strideU, uint8_t* v, int strideV,
                       int width, int height)
    : m_pY(y), m_nStrideY(strideY), m_pU(u), m_nStrideU(strideU), m_pV(v), m_nStrideV(strideV),
      m_nWidth(width), m_nHeight(height)
{
}

void YuvPicture::FillSpan(int y, int x0, int x1, YuvColor c)
{
    if (y < 0 || y >= m_nHeight)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_nWidth);
    if (x0 >= x1)
        return;
    std::memset(RowY(y) + x0, c.y, static_cast<size_t>(x1 - x0));
    // An odd row leaves chroma alone, so a span drawn only there changes brightness but not
    // colour.
    if ((y & 1) == 0) {
        // For x from 3 to 6, chroma columns 1 and 2 are set, which also tints luma column 2.
        int cx0 = x0 / 2, cx1 = (x1 + 1) / 2;
        std::memset(RowU(y / 2) + cx0, c.u, static_cast<size_t>(cx1 - cx0));
        std::memset(RowV(y / 2) + cx0, c.v, static_cast<size_t>(cx1 - cx0));
    }
}

void YuvPicture::FillRect(int x0, int y0, int x1, int y1, YuvColor c)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_nWidth);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_nHeight);
    // Without this, an empty or inverted rectangle would give a negative width that turns into a
    // huge memset size.
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(RowY(y) + x0, c.y, static_cast<size_t>(x1 - x0));
    const int cx0 = x0 / 2, cx1 = (x1 + 1) / 2;
    for (int cy = y0 / 2; cy < (y1 + 1) / 2; ++cy) {
        std::memset(RowU(cy) + cx0, c.u, static_cast<size_t>(cx1 - cx0));
        std::memset(RowV(cy) + cx0, c.v, static_cast<size_t>(cx1 - cx0));
    }
}

void YuvPicture::FillRectGrey(int x0, int y0, int x1, int y1, uint8_t luma)
{
    FillRect(x0, y0, x1, y1, YuvColor{luma, 128, 128});
}

void YuvPicture::AddGrain(const int8_t* table, int tableSize, uint32_t seed)
{
    // The table must be wider than the picture; otherwise nothing is drawn, as the span below
    // would be zero or negative.
    if (tableSize <= m_nWidth)
        return;
    // Xorshift never leaves zero, hence the forced low bit; seeds 6 and 7 therefore give the same
    // grain.
    uint32_t s = seed | 1u;
    const int span = tableSize - m_nWidth;
    for (int y = 0; y < m_nHeight; ++y) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // With 1000 entries and a width of 640, offsets run from 0 to 359, so the highest index
        // read is 998.
        const int8_t* n = table + (s % static_cast<uint32_t>(span));
        uint8_t* row = RowY(y);
        for (int x = 0; x < m_nWidth; ++x) {
            int v = row[x] + n[x];
            row[x] = static_cast<uint8_t>(v < 16 ? 16 : (v > 235 ? 235 : v));
        }
    }
}
