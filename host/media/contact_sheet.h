// The render command's contact sheet: one PNG with a grid of evenly spaced
// frames of the run (12 unless asked otherwise, at most 64), each shrunk to a
// cell, shown over a checkerboard (so transparency is visible) and labelled
// with its frame number and time, or with a parameter's value and the frame
// number.
#pragma once

#include "host/media/sheet_grid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pl::host {

inline constexpr int kContactSheetDefaultCells = 12;
inline constexpr int kContactSheetMaxCells = 64;
inline constexpr int kContactSheetColumns = 4;      // up to 12 cells: at most 3 rows of 4
inline constexpr int kContactSheetWideColumns = 8;  // more cells: rows of 8, so the sheet stays wider than tall
inline constexpr int kContactCellMaxWidth = 320;    // cells are the frame's size when it is narrower

// The frames a sheet of at most cellCount cells shows for a run of frameCount
// frames: min(frameCount, cellCount) frame numbers, ascending, evenly spaced,
// the first and the last included. Both counts must be positive.
std::vector<int> contactSheetFrames(int frameCount, int cellCount);

// The grid (host/media/sheet_grid.h) with at most 4 columns for up to 12 cells and
// at most 8 for more; cellWidth = min(frameWidth, 320), cellHeight =
// frameHeight scaled alike (at least 1). cellCount, frameWidth and
// frameHeight must be positive.
SheetGrid contactSheetLayout(int cellCount, int frameWidth, int frameHeight);

// The label of a cell showing a parameter's value: the value in capitals (the
// pixel font has no small letters), two spaces and "FRAME <n>", e.g.
// "FLOWER OF LIFE  FRAME 3".
// When that is too wide for cellWidth even at the small text size the value is
// shortened, so the frame number always shows.
std::string valueCellLabel(std::string_view value, int frame, int cellWidth);

class ContactSheet {
public:
    // A sheet of up to cellCount cells for a run of frameCount frames of
    // frameWidth x frameHeight (all positive).
    ContactSheet(int frameCount, int cellCount, int frameWidth, int frameHeight);

    // True when the frame goes on the sheet.
    bool wants(int frame) const;
    // Puts a frame into its cell: frameWidth x frameHeight RGBA8 pixels, top row
    // first, premultiplied alpha (as the plug-in draws them), labelled
    // "<frame>  <seconds>s". Frames the sheet does not want are ignored.
    void add(int frame, double seconds, const std::vector<uint8_t>& pixels);
    // The same, labelled with valueCellLabel(value, frame, cell width).
    void addWithValue(int frame, std::string_view value, const std::vector<uint8_t>& pixels);

    const SheetGrid& layout() const { return layout_; }
    // The sheet as RGBA8, top row first, opaque; cells not yet added are empty.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    // The cell the frame goes into, or -1.
    int cellOf(int frame) const;
    void place(int cell, const std::vector<uint8_t>& pixels, const std::string& label);

    std::vector<int> frames_;
    int frameWidth_, frameHeight_;
    SheetGrid layout_;
    std::vector<uint8_t> pixels_;
};

}  // namespace pl::host
