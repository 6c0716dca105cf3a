/*
 * Computes the geometry of a sheet and then draws pictures, flat colours and text into its cells.
 * makeSheetGrid comes first, blankSheet allocates the pixels for that grid, and the remaining
 * functions write into that buffer at the positions cellLeft and cellTop give. The same grid must
 * be passed throughout, and cell numbers must lie within it, because the cell writers index the
 * sheet without checking.
 */
#include "host/media/sheet_grid.h"

#include "host/media/pixel_font.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace pl::host {
namespace {

constexpr uint8_t kSheetGrey = 28;
constexpr int kLargeText = 2;
constexpr uint8_t kNameColour[4] = {220, 220, 220, 255};

size_t pixelOffset(const SheetGrid& grid, int x, int y) {
    return (static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x)) * 4;
}

}  // namespace

int SheetGrid::cellLeft(int cell) const {
    // With 4 columns of 160 pixels, cell 5 is in column 1 and starts at 8 + 168 = 176.
    return kSheetGap + (cell % columns) * (cellWidth + kSheetGap);
}

int SheetGrid::cellTop(int cell) const {
    // The label strip counts towards the row pitch: with cells 90 high, row 1 starts at 8 + (90 +
    // 16 + 8) = 122.
    return kSheetGap + (cell / columns) * (cellHeight + kSheetLabelHeight + kSheetGap);
}

SheetGrid makeSheetGrid(int cellCount, int maxColumns, int cellWidth, int cellHeight) {
    SheetGrid grid;
    grid.columns = std::min(cellCount, maxColumns);
    // Rounds up, so 7 cells in 3 columns give (7 + 2) / 3 = 3 rows. Positive arguments keep
    // columns at 1 or more, which the division needs.
    grid.rows = (cellCount + grid.columns - 1) / grid.columns;
    grid.cellWidth = cellWidth;
    grid.cellHeight = cellHeight;
    grid.width = grid.columns * cellWidth + (grid.columns + 1) * kSheetGap;
    grid.height = grid.rows * (cellHeight + kSheetLabelHeight) + (grid.rows + 1) * kSheetGap;
    return grid;
}

std::vector<uint8_t> blankSheet(const SheetGrid& grid) {
    std::vector<uint8_t> pixels(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = kSheetGrey, pixels[i + 3] = 255;
    return pixels;
}

void placeInCell(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, const std::vector<uint8_t>& picture,
                 const Backdrop& backdrop) {
    const int left = grid.cellLeft(cell), top = grid.cellTop(cell);
    for (int y = 0; y < grid.cellHeight; ++y) {
        for (int x = 0; x < grid.cellWidth; ++x) {
            // The picture must already have the cell's exact size; nothing is scaled here.
            const uint8_t* from = &picture[(static_cast<size_t>(y) * static_cast<size_t>(grid.cellWidth) + x) * 4];
            uint8_t* to = &sheet[pixelOffset(grid, left + x, top + y)];
            // Testing square first avoids a division by zero. Squares are counted from the cell's
            // own corner, so the pattern starts alike in each cell.
            const bool light = backdrop.square > 0 && ((x / backdrop.square) + (y / backdrop.square)) % 2 == 0;
            // Colour 100 at alpha 128 over a grey of 40 gives 100 + 5207 / 255 = 120. The cap at
            // 255 catches colours brighter than their alpha allows.
            const unsigned behind = light ? backdrop.light : backdrop.dark;
            // Premultiplied colour over the backdrop.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(std::min(255u, from[c] + (behind * (255u - from[3]) + 127) / 255));
            to[3] = 255;
        }
    }
}

void fillCell(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, const uint8_t rgb[3]) {
    const int left = grid.cellLeft(cell), top = grid.cellTop(cell);
    for (int y = top; y < top + grid.cellHeight; ++y)
        for (int x = left; x < left + grid.cellWidth; ++x) {
            uint8_t* to = &sheet[pixelOffset(grid, x, y)];
            to[0] = rgb[0], to[1] = rgb[1], to[2] = rgb[2], to[3] = 255;
        }
}

void drawCellText(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, std::string_view text,
                  CellTextPlace place, const uint8_t colour[4]) {
    // Five characters take 38 pixels at scale 2 and fit a cell 40 wide; six would take 46 and drop
    // to scale 1. Characters are therefore cut off only at scale 1.
    const int scale = textWidth(text, kLargeText) <= grid.cellWidth ? kLargeText : 1;
    while (!text.empty() && textWidth(text, scale) > grid.cellWidth) text.remove_suffix(1);
    const int left = grid.cellLeft(cell), top = grid.cellTop(cell);
    const int textHeight = kGlyphHeight * scale;
    // Centres the text vertically in the strip: at scale 2 it is 10 pixels high and leaves 3 above
    // and below.
    int x = left, y = top + grid.cellHeight + (kSheetLabelHeight - textHeight) / 2;
    if (place == CellTextPlace::Centre) {
        x = left + (grid.cellWidth - textWidth(text, scale)) / 2;
        y = top + (grid.cellHeight - textHeight) / 2;
    }
    drawText(sheet, grid.width, grid.height, x, y, text, scale, colour);
}

void drawCellName(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, std::string_view name) {
    // Works on a copy because the view is read-only; only the ASCII letters a to z change.
    std::string text(name);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    drawCellText(sheet, grid, cell, text, CellTextPlace::Label, kNameColour);
}

}  // namespace pl::host
