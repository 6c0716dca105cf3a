#include "host/contact_sheet.h"

#include "host/pixel_font.h"
#include "host/rgba_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace pl::host {
namespace {

constexpr uint8_t kSheetGrey = 28;
constexpr uint8_t kCheckerDark = 96, kCheckerLight = 160;
constexpr int kCheckerSquare = 8;
constexpr int kLabelScale = 2;

}  // namespace

std::vector<int> contactSheetFrames(int frameCount) {
    const int count = std::min(frameCount, kContactSheetMaxFrames);
    std::vector<int> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(count == 1 ? 0
                                    : static_cast<int>(std::lround(static_cast<double>(i) * (frameCount - 1) /
                                                                   (count - 1))));
    return frames;
}

ContactSheetLayout contactSheetLayout(int cellCount, int frameWidth, int frameHeight) {
    ContactSheetLayout layout;
    layout.columns = std::min(cellCount, kContactSheetColumns);
    layout.rows = (cellCount + layout.columns - 1) / layout.columns;
    layout.cellWidth = std::min(frameWidth, kContactCellMaxWidth);
    layout.cellHeight = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(frameHeight) * layout.cellWidth / frameWidth)));
    layout.width = layout.columns * layout.cellWidth + (layout.columns + 1) * kContactGap;
    layout.height = layout.rows * (layout.cellHeight + kContactLabelHeight) + (layout.rows + 1) * kContactGap;
    return layout;
}

ContactSheet::ContactSheet(int frameCount, int frameWidth, int frameHeight)
    : frames_(contactSheetFrames(frameCount)),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      layout_(contactSheetLayout(static_cast<int>(frames_.size()), frameWidth, frameHeight)) {
    pixels_.resize(static_cast<size_t>(layout_.width) * static_cast<size_t>(layout_.height) * 4);
    for (size_t i = 0; i < pixels_.size(); i += 4)
        pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = kSheetGrey, pixels_[i + 3] = 255;
}

bool ContactSheet::wants(int frame) const {
    return std::binary_search(frames_.begin(), frames_.end(), frame);
}

void ContactSheet::add(int frame, double seconds, const std::vector<uint8_t>& pixels) {
    const auto found = std::lower_bound(frames_.begin(), frames_.end(), frame);
    if (found == frames_.end() || *found != frame) return;
    const int cell = static_cast<int>(found - frames_.begin());
    const int left = kContactGap + (cell % layout_.columns) * (layout_.cellWidth + kContactGap);
    const int top = kContactGap + (cell / layout_.columns) * (layout_.cellHeight + kContactLabelHeight + kContactGap);

    const std::vector<uint8_t> shrunk = scaleTo(pixels, frameWidth_, frameHeight_, layout_.cellWidth, layout_.cellHeight);
    for (int y = 0; y < layout_.cellHeight; ++y) {
        for (int x = 0; x < layout_.cellWidth; ++x) {
            const uint8_t* from = &shrunk[(static_cast<size_t>(y) * layout_.cellWidth + x) * 4];
            uint8_t* to = &pixels_[(static_cast<size_t>(top + y) * layout_.width + (left + x)) * 4];
            const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
            const unsigned background = light ? kCheckerLight : kCheckerDark;
            // Premultiplied colour over the checkerboard.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(std::min(255u, from[c] + (background * (255u - from[3]) + 127) / 255));
            to[3] = 255;
        }
    }

    char label[48];
    std::snprintf(label, sizeof label, "%d  %.2fs", frame, seconds);
    const uint8_t labelColour[4] = {220, 220, 220, 255};
    const int scale = textWidth(label, kLabelScale) <= layout_.cellWidth ? kLabelScale : 1;  // small cells
    const int labelTop = top + layout_.cellHeight + (kContactLabelHeight - kGlyphHeight * scale) / 2;
    drawText(pixels_, layout_.width, layout_.height, left, labelTop, label, scale, labelColour);
}

}  // namespace pl::host
