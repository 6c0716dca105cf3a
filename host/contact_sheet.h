// The render command's contact sheet: one PNG with a grid of up to twelve
// evenly spaced frames of the run, each shrunk to a cell, shown over a
// checkerboard (so transparency is visible) and labelled with its frame
// number and time.
#pragma once

#include "host/sheet_grid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

inline constexpr int kContactSheetMaxFrames = 12;
inline constexpr int kContactSheetColumns = 4;
inline constexpr int kContactCellMaxWidth = 320;  // cells are the frame's size when it is narrower

// The frames a sheet shows for a run of frameCount frames: min(frameCount, 12)
// frame numbers, ascending, evenly spaced, the first and the last included.
std::vector<int> contactSheetFrames(int frameCount);

// The grid (host/sheet_grid.h) of at most 4 columns with
// cellWidth = min(frameWidth, 320), cellHeight = frameHeight scaled alike (at least 1).
// cellCount, frameWidth and frameHeight must be positive.
SheetGrid contactSheetLayout(int cellCount, int frameWidth, int frameHeight);

class ContactSheet {
public:
    // A sheet for a run of frameCount frames of frameWidth x frameHeight (all positive).
    ContactSheet(int frameCount, int frameWidth, int frameHeight);

    // True when the frame goes on the sheet.
    bool wants(int frame) const;
    // Puts a frame into its cell: frameWidth x frameHeight RGBA8 pixels, top row
    // first, premultiplied alpha (as the plug-in draws them). Frames the sheet
    // does not want are ignored.
    void add(int frame, double seconds, const std::vector<uint8_t>& pixels);

    const SheetGrid& layout() const { return layout_; }
    // The sheet as RGBA8, top row first, opaque; cells not yet added are empty.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    std::vector<int> frames_;
    int frameWidth_, frameHeight_;
    SheetGrid layout_;
    std::vector<uint8_t> pixels_;
};

}  // namespace pl::host
