// A planar YUV 4:2:0 picture that someone else owns (an encoder's input frame), with the few
// drawing operations the demo scenes need. Colours are BT.601 limited-range Y, U, V.
// Threads: plain data; one thread draws into a picture at a time.
#pragma once

#include <cstdint>

struct YuvColor {
    uint8_t y, u, v;
};

class YuvPicture {
public:
    YuvPicture(uint8_t* y, int strideY, uint8_t* u, int strideU, uint8_t* v, int strideV, int width,
               int height);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    uint8_t* RowY(int y) { return m_pY + y * m_nStrideY; }
    uint8_t* RowU(int cy) { return m_pU + cy * m_nStrideU; }
    uint8_t* RowV(int cy) { return m_pV + cy * m_nStrideV; }

    // Fills [x0, x1) of luma row y; when y is even also the chroma row under it. Clipped.
    void FillSpan(int y, int x0, int x1, YuvColor c);
    // Fills the rectangle [x0, x1) x [y0, y1), clipped to the picture.
    void FillRect(int x0, int y0, int x1, int y1, YuvColor c);
    // Sets a luma block and the chroma it covers to neutral grey (for text pixels).
    void FillRectGrey(int x0, int y0, int x1, int y1, uint8_t luma);
    // Adds noise from `table` (signed steps) to every luma sample; `seed` picks the offsets.
    void AddGrain(const int8_t* table, int tableSize, uint32_t seed);

private:
    uint8_t* m_pY;
    int m_nStrideY;
    uint8_t* m_pU;
    int m_nStrideU;
    uint8_t* m_pV;
    int m_nStrideV;
    int m_nWidth, m_nHeight;
};
