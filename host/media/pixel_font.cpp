/*
 * Draws text by looking each character up in a small bitmap table and filling one square for each
 * set bit. textWidth measures with the same advance that drawText steps by, so a caller can centre
 * or box a text before drawing it. Clipping happens pixel by pixel in fillSquare, so text may lie
 * partly or wholly outside the picture.
 */
#include "host/media/pixel_font.h"

#include <cstddef>

namespace pl::host {
namespace {

// One byte per row, the three low bits left to right (4 = left column).
struct Glyph {
    char character;
    uint8_t rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}},
    {'-', {0, 0, 7, 0, 0}}, {'s', {0, 3, 4, 1, 6}}, {'\'', {2, 2, 0, 0, 0}},
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 7, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
};

// Returns null for a character without a glyph, space among them.
const Glyph* findGlyph(char c) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == c) return &glyph;
    return nullptr;
}

void fillSquare(std::vector<uint8_t>& pixels, int width, int height, int x0, int y0, int side,
                const uint8_t colour[4]) {
    for (int y = y0; y < y0 + side; ++y) {
        if (y < 0 || y >= height) continue;
        for (int x = x0; x < x0 + side; ++x) {
            if (x < 0 || x >= width) continue;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            for (int c = 0; c < 4; ++c) p[c] = colour[c];
        }
    }
}

}  // namespace

int textWidth(std::string_view text, int scale) {
    if (text.empty()) return 0;
    // The last character adds no gap: four characters at scale 2 take (4 * 4 - 1) * 2 = 30 pixels.
    return (static_cast<int>(text.size()) * kGlyphAdvance - (kGlyphAdvance - kGlyphWidth)) * scale;
}

void drawText(std::vector<uint8_t>& pixels, int width, int height, int x, int y, std::string_view text,
              int scale, const uint8_t colour[4]) {
    for (char c : text) {
        if (const Glyph* glyph = findGlyph(c)) {
            // 4 >> column tests bits 4, 2 and 1 from left to right, so a row value of 6 fills the
            // left and middle squares.
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int column = 0; column < kGlyphWidth; ++column)
                    if (glyph->rows[row] & (4 >> column))
                        fillSquare(pixels, width, height, x + column * scale, y + row * scale, scale, colour);
        }
        // Advancing without a glyph as well keeps the drawn width equal to what textWidth counted.
        x += kGlyphAdvance * scale;
    }
}

}  // namespace pl::host
