// The render command's contact sheet: one PNG with a grid of up to twelve
// evenly spaced frames of the run, each shrunk to a cell, shown over a
// checkerboard (so transparency is visible) and labelled with its frame
// number and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

inline constexpr int kContactSheetMaxFrames = 12;
inline constexpr int kContactSheetColumns = 4;
inline constexpr int kContactCellMaxWidth = 320;  // cells are the frame's size when it is narrower
inline constexpr int kContactGap = 8;             // pixels around and between cells
inline constexpr int kContactLabelHeight = 16;    // pixels under each cell for its label

// The frames a sheet shows for a run of frameCount frames: min(frameCount, 12)
// frame numbers, ascending, evenly spaced, the first and the last included.
std::vector<int> contactSheetFrames(int frameCount);

struct ContactSheetLayout {
    int columns = 0, rows = 0;
    int cellWidth = 0, cellHeight = 0;  // the shrunk frame, without its label
    int width = 0, height = 0;          // the whole sheet
};

// columns = min(cellCount, 4), rows = ceil(cellCount / columns);
// cellWidth = min(frameWidth, 320), cellHeight = frameHeight scaled alike (at least 1);
// width = columns * cellWidth + (columns + 1) * 8;
// height = rows * (cellHeight + 16) + (rows + 1) * 8.
// cellCount, frameWidth and frameHeight must be positive.
ContactSheetLayout contactSheetLayout(int cellCount, int frameWidth, int frameHeight);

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

    const ContactSheetLayout& layout() const { return layout_; }
    // The sheet as RGBA8, top row first, opaque; cells not yet added are empty.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    std::vector<int> frames_;
    int frameWidth_, frameHeight_;
    ContactSheetLayout layout_;
    std::vector<uint8_t> pixels_;
};

}  // namespace pl::host
