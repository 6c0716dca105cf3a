/*
 * Picks evenly spread frames of a run and draws them, shrunk and labelled, into one image. The
 * constructor fixes the chosen frames, the grid and a blank sheet. Callers then offer frames in
 * any order: cellOf maps a frame number to its cell or rejects it, and place scales the picture
 * and writes the label. Both add methods differ only in the label they build.
 */
#include "host/media/contact_sheet.h"

#include "host/media/pixel_font.h"
#include "host/media/rgba_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pl::host {
namespace {

constexpr Backdrop kChecker{96, 160, 8};
constexpr uint8_t kLabelColour[4] = {220, 220, 220, 255};

// Changes only ASCII a to z; other bytes, including those of UTF-8 characters, stay as they are.
std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::vector<int> contactSheetFrames(int frameCount, int cellCount) {
    const int count = std::min(frameCount, cellCount);
    std::vector<int> frames;
    // Spreads count picks over 0 to frameCount - 1: 8 frames in 5 cells give 0, 2, 4, 5, 7. As
    // count never exceeds frameCount the step is at least 1, so no frame repeats. A single cell
    // takes frame 0, which avoids dividing by zero.
    for (int i = 0; i < count; ++i)
        frames.push_back(count == 1 ? 0
                                    : static_cast<int>(std::lround(static_cast<double>(i) * (frameCount - 1) /
                                                                   (count - 1))));
    return frames;
}

SheetGrid contactSheetLayout(int cellCount, int frameWidth, int frameHeight) {
    const int cellWidth = std::min(frameWidth, kContactCellMaxWidth);
    // A 1920 x 1080 frame becomes 320 x 180. A very flat one, such as 1920 x 2, would round to 0
    // and is held at 1.
    const int cellHeight =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(frameHeight) * cellWidth / frameWidth)));
    const int columns = cellCount <= kContactSheetDefaultCells ? kContactSheetColumns : kContactSheetWideColumns;
    return makeSheetGrid(cellCount, columns, cellWidth, cellHeight);
}

std::string valueCellLabel(std::string_view value, int frame, int cellWidth) {
    const std::string suffix = "  FRAME " + std::to_string(frame);
    // Only the value is shortened, down to nothing if need be. Spaces left at the cut are dropped
    // so that the gap before FRAME stays two wide.
    std::string text = capitals(value);
    // drawCellText cuts from the right; cut the value instead, so that the frame number stays.
    while (!text.empty() && textWidth(text + suffix, 1) > cellWidth) text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + suffix;
}

// The members are initialised in declaration order, and the order matters: layout_ needs the size
// of frames_, and pixels_ needs layout_. The grid is sized by the frames actually chosen, so a run
// of 5 frames gets 5 cells even if 12 were asked for.
ContactSheet::ContactSheet(int frameCount, int cellCount, int frameWidth, int frameHeight)
    : frames_(contactSheetFrames(frameCount, cellCount)),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      layout_(contactSheetLayout(static_cast<int>(frames_.size()), frameWidth, frameHeight)),
      pixels_(blankSheet(layout_)) {}

bool ContactSheet::wants(int frame) const { return cellOf(frame) >= 0; }

int ContactSheet::cellOf(int frame) const {
    // The binary search relies on frames_ being ascending; the index found is also the cell
    // number.
    const auto found = std::lower_bound(frames_.begin(), frames_.end(), frame);
    return found == frames_.end() || *found != frame ? -1 : static_cast<int>(found - frames_.begin());
}

void ContactSheet::add(int frame, double seconds, const std::vector<uint8_t>& pixels) {
    const int cell = cellOf(frame);
    if (cell < 0) return;
    char label[48];
    std::snprintf(label, sizeof label, "%d  %.2fs", frame, seconds);
    place(cell, pixels, label);
}

void ContactSheet::addWithValue(int frame, std::string_view value, const std::vector<uint8_t>& pixels) {
    const int cell = cellOf(frame);
    if (cell < 0) return;
    place(cell, pixels, valueCellLabel(value, frame, layout_.cellWidth));
}

void ContactSheet::place(int cell, const std::vector<uint8_t>& pixels, const std::string& label) {
    placeInCell(pixels_, layout_, cell, scaleTo(pixels, frameWidth_, frameHeight_, layout_.cellWidth, layout_.cellHeight),
                kChecker);
    // Drawn after the picture, so the label is not painted over by it.
    drawCellText(pixels_, layout_, cell, label, CellTextPlace::Label, kLabelColour);
}

}  // namespace pl::host
