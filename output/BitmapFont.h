// A small built-in 5x7 bitmap font (digits, capital letters and a few signs; small letters are
// drawn as capitals) for writing captions into generated pictures without a font library.
// Threads: stateless; safe from any thread.
#pragma once

#include <string>

#include "output/YuvPicture.h"

class BitmapFont {
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kAdvance = 6;  // glyph width plus one column of space

    // Width and height in pixels of `text` drawn at `scale` (each font pixel scale x scale).
    static int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * kAdvance * scale; }
    static int TextHeight(int scale) { return kGlyphHeight * scale; }

    // Draws `text` with its top-left corner at (x, y): glyph pixels in `luma`, each with a dark
    // outline one font pixel wide so that it reads on any background. Clipped to the picture.
    static void Draw(YuvPicture& pic, int x, int y, const std::string& text, int scale, uint8_t luma);

    // The 7 rows of a glyph, bit 4 the leftmost column; nullptr for a character not in the font
    // (drawn as a blank).
    static const uint8_t* Glyph(char c);
};
