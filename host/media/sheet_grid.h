// The grid the contact sheets are made of: equal cells in rows, each with a
// label strip under it, 8 pixels apart on a dark grey sheet. This file lays
// the grid out, puts pictures into its cells and writes text into them.
// [any thread] Plain functions on the caller's buffers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pl::host {

inline constexpr int kSheetGap = 8;           // pixels around and between cells
inline constexpr int kSheetLabelHeight = 16;  // pixels under each cell for its label

struct SheetGrid {
    int columns = 0, rows = 0;
    int cellWidth = 0, cellHeight = 0;  // the picture area of a cell, without its label
    int width = 0, height = 0;          // the whole sheet

    // Top-left pixel of a cell's picture area; cells run left to right, then down.
    int cellLeft(int cell) const;
    int cellTop(int cell) const;
};

// columns = min(cellCount, maxColumns), rows = ceil(cellCount / columns);
// width = columns * cellWidth + (columns + 1) * 8;
// height = rows * (cellHeight + 16) + (rows + 1) * 8.
// All arguments must be positive.
SheetGrid makeSheetGrid(int cellCount, int maxColumns, int cellWidth, int cellHeight);

// The empty sheet: width * height opaque pixels of the sheet grey, RGBA8, top row first.
std::vector<uint8_t> blankSheet(const SheetGrid& grid);

// What shows where a cell's picture is transparent: a checkerboard of the two
// greys in squares of `square` pixels, or plain `dark` when square is 0.
struct Backdrop {
    uint8_t dark = 0, light = 0;
    int square = 0;
};

// Puts a cellWidth x cellHeight picture (RGBA8, top row first, premultiplied
// alpha, as the plug-in draws) into a cell over the backdrop; the cell ends up opaque.
void placeInCell(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, const std::vector<uint8_t>& picture,
                 const Backdrop& backdrop);

// Fills a cell's picture area with one opaque colour.
void fillCell(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, const uint8_t rgb[3]);

enum class CellTextPlace {
    Label,   // in the strip under the cell, from its left edge
    Centre,  // in the middle of the cell's picture area
};

// Writes text (pixel font) into a cell at scale 2 when it fits the cell's
// width, else at scale 1; characters that would still pass the cell's right
// edge are left out, so text never spills into the next cell.
void drawCellText(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, std::string_view text,
                  CellTextPlace place, const uint8_t colour[4]);

// Writes a cell's name into its label strip as the named sheets (library,
// presets) show it: in capitals, since the pixel font has no small letters,
// in light grey.
void drawCellName(std::vector<uint8_t>& sheet, const SheetGrid& grid, int cell, std::string_view name);

}  // namespace pl::host
