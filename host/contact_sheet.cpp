/*
 * Chooses which frames of a run go on the sheet, then draws each into its cell as it arrives. The
 * sorted frame list drives everything: its length sizes the grid, and a frame's position in it is
 * its cell number, so frames may be added in any order.
 */
#include "host/contact_sheet.h"

#include "host/rgba_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pl::host {
namespace {

constexpr Backdrop kChecker{96, 160, 8};

}  // namespace

// For 100 frames, i * 99 / 11 gives 0, 9, 18 ... 99. Steps are at least 1, so rounding never
// repeats a frame. A single frame is handled apart, as count - 1 would divide by zero.
std::vector<int> contactSheetFrames(int frameCount) {
    const int count = std::min(frameCount, kContactSheetMaxFrames);
    std::vector<int> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(count == 1 ? 0
                                    : static_cast<int>(std::lround(static_cast<double>(i) * (frameCount - 1) /
                                                                   (count - 1))));
    return frames;
}

// A 1920 x 1080 frame gets a 320 x 180 cell; a very flat one such as 4000 x 2 would round to
// height 0, hence the minimum of 1.
SheetGrid contactSheetLayout(int cellCount, int frameWidth, int frameHeight) {
    const int cellWidth = std::min(frameWidth, kContactCellMaxWidth);
    const int cellHeight =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(frameHeight) * cellWidth / frameWidth)));
    return makeSheetGrid(cellCount, kContactSheetColumns, cellWidth, cellHeight);
}

ContactSheet::ContactSheet(int frameCount, int frameWidth, int frameHeight)
    : frames_(contactSheetFrames(frameCount)),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      layout_(contactSheetLayout(static_cast<int>(frames_.size()), frameWidth, frameHeight)),
      pixels_(blankSheet(layout_)) {}

bool ContactSheet::wants(int frame) const {
    return std::binary_search(frames_.begin(), frames_.end(), frame);
}

void ContactSheet::add(int frame, double seconds, const std::vector<uint8_t>& pixels) {
    const auto found = std::lower_bound(frames_.begin(), frames_.end(), frame);
    if (found == frames_.end() || *found != frame) return;
    const int cell = static_cast<int>(found - frames_.begin());
    placeInCell(pixels_, layout_, cell, scaleTo(pixels, frameWidth_, frameHeight_, layout_.cellWidth, layout_.cellHeight),
                kChecker);

    char label[48];
    std::snprintf(label, sizeof label, "%d  %.2fs", frame, seconds);
    const uint8_t labelColour[4] = {220, 220, 220, 255};
    drawCellText(pixels_, layout_, cell, label, CellTextPlace::Label, labelColour);
}

}  // namespace pl::host
