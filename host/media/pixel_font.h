// A tiny 3 x 5 pixel font for the pictures the host draws itself (the test
// card's frame counter, the contact sheets' labels): digits, capital letters
// A-Z, '.', ':', '-', '\'', the small 's' (for times such as "0.50s") and
// space. Other characters, small letters included, draw as blanks of the same width.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pl::host {

inline constexpr int kGlyphWidth = 3;   // font pixels
inline constexpr int kGlyphHeight = 5;  // font pixels
inline constexpr int kGlyphAdvance = 4; // font pixels from one character to the next

// Width in picture pixels of text drawn at the given scale (no trailing gap).
int textWidth(std::string_view text, int scale);

// Draws text into an RGBA8 picture (width * height * 4 bytes, top row first)
// with its top-left corner at (x, y), each font pixel a scale x scale square
// of the colour {r, g, b, a}. Pixels outside the picture are skipped.
void drawText(std::vector<uint8_t>& pixels, int width, int height, int x, int y, std::string_view text,
              int scale, const uint8_t colour[4]);

}  // namespace pl::host
