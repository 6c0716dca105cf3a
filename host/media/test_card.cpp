/*
 * Paints a test picture from the frame number and time alone, with no state kept between calls.
 * drawTestCard works in layers: bars, ramp and band cover the whole picture first, then the ball,
 * the sweep line and the counter box go on top, so the order of the steps decides what stays
 * visible. Sizes derive from the picture's height and width, and the Canvas helpers and drawText
 * write into the same buffer.
 */
#include "host/media/test_card.h"

#include "host/media/pixel_font.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace pl::host {
namespace {

constexpr double kSweepSeconds = 4.0;   // one pass of the ball from left to right
constexpr double kHueSeconds = 6.0;     // one turn of the ball's hue
constexpr uint8_t kBars[7][3] = {       // 75% bars: white, yellow, cyan, green, magenta, red, blue
    {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}};

// Refers to the caller's vector without owning it, so the vector must have its final size before
// drawing starts.
struct Canvas {
    std::vector<uint8_t>& pixels;
    int width, height;

    // Does no bounds check; fill clips its rectangle first and blend relies on its caller to do
    // so.
    uint8_t* at(int x, int y) const {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
    void fill(int x0, int y0, int x1, int y1, const uint8_t rgb[3]) const {
        // The right and bottom edges are exclusive. After clipping, a rectangle wholly outside the
        // picture is empty and draws nothing.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = at(x, y);
                p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
            }
    }
    // Blends colour over the picture with the given coverage (0..1).
    void blend(int x, int y, const uint8_t rgb[3], double coverage) const {
        // Alpha is left alone, since the pixels underneath are already opaque.
        uint8_t* p = at(x, y);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(p[c] + (rgb[c] - p[c]) * coverage));
    }
};

// Takes a hue of 0 to 1. For hue 0, k is 5, 3 and 1 for red, green and blue, which gives v = 1, 0
// and 0, pure red; a hue of 1/3 moves the peak to green.
void hueToRgb(double hue, uint8_t rgb[3]) {
    for (int c = 0; c < 3; ++c) {
        // Full saturation and value: each channel is a clamped triangle of the hue.
        const double k = std::fmod(5.0 - 2.0 * c + hue * 6.0, 6.0);
        const double v = 1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
        rgb[c] = static_cast<uint8_t>(std::lround(255.0 * v));
    }
}

// Position along a back-and-forth sweep, 0..1.
double sweep(double seconds) {
    // The phase runs from 0 to 2, and its second half is mirrored: at 5 seconds it is 1.25, so the
    // position is 0.75 on the way back.
    const double phase = std::fmod(seconds / kSweepSeconds, 2.0);
    return phase <= 1.0 ? phase : 2.0 - phase;
}

}  // namespace

void drawTestCard(std::vector<uint8_t>& pixels, int width, int height, int frame, double seconds) {
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    const Canvas canvas{pixels, width, height};
    // At a height of 720 the bars end at row 446 and the ramp at row 518, which leaves a band of
    // 202 rows.
    const int barsBottom = height * 62 / 100;
    const int rampBottom = height * 72 / 100;

    // Each bar ends where the next begins, so no gap appears when the width does not divide by 7:
    // at 100 pixels the first bars span 0 to 14 and 14 to 28.
    for (int b = 0; b < 7; ++b) canvas.fill(width * b / 7, 0, width * (b + 1) / 7, barsBottom, kBars[b]);
    for (int x = 0; x < width; ++x) {
        // Dividing by width - 1 lets the last column reach 255; a picture one pixel wide would
        // divide by zero without the test.
        const uint8_t grey = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        const uint8_t rgb[3] = {grey, grey, grey};
        canvas.fill(x, barsBottom, x + 1, rampBottom, rgb);
    }
    const uint8_t band[3] = {16, 16, 24};
    canvas.fill(0, rampBottom, width, height, band);

    const int scale = std::max(1, height / 60);
    const int margin = std::max(2, height / 60);
    char frameText[16], timeText[24];
    // The remainder keeps the counter within four digits, so frame 10000 shows as 0000 again.
    std::snprintf(frameText, sizeof frameText, "%04d", frame % 10000);
    std::snprintf(timeText, sizeof timeText, "%.2fs", seconds);
    const int smallScale = std::max(1, scale / 2);
    // At a height of 720 the scale and margin are both 12, so four digits take 180 pixels and the
    // box is 204 wide for a time such as "0.50s".
    const int boxWidth = std::max(textWidth(frameText, scale), textWidth(timeText, smallScale)) + 2 * margin;
    const int boxHeight = (kGlyphHeight * scale) + (kGlyphHeight * smallScale) + 3 * margin;

    // The ball sweeps across the band to the right of the counter, its hue turning.
    const double bandHeight = height - rampBottom;
    const double radius = std::max(1.0, bandHeight * 0.32);
    const double left = boxWidth + margin + radius, right = width - margin - radius;
    // When the picture is too narrow for the ball to travel beside the box, it stays in the
    // middle.
    const double centreX = right > left ? left + (right - left) * sweep(seconds) : width / 2.0;
    const double centreY = rampBottom + bandHeight / 2.0;
    uint8_t ballColour[3];
    hueToRgb(std::fmod(seconds / kHueSeconds, 1.0), ballColour);
    // The range takes in the ball's soft edge and is cut to the picture, as blend needs.
    for (int y = std::max(0, int(centreY - radius - 1)); y < std::min(height, int(centreY + radius + 2)); ++y)
        for (int x = std::max(0, int(centreX - radius - 1)); x < std::min(width, int(centreX + radius + 2)); ++x) {
            const double distance = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            // Falls from 1 to 0 over one pixel around the radius, which smooths the ball's edge.
            const double coverage = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
            if (coverage > 0.0) canvas.blend(x, y, ballColour, coverage);
        }

    // A sweep line over the bars at the ball's position.
    const int lineX = static_cast<int>(centreX);
    const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    // The wider black line goes first so that the white one keeps a dark border; at scale 1 both
    // are equally wide and only white shows.
    canvas.fill(lineX - scale, 0, lineX + scale, barsBottom, black);
    canvas.fill(lineX - std::max(1, scale / 2), 0, lineX + std::max(1, scale / 2), barsBottom, white);

    // Frame number and time in a black box in the lower left.
    const int boxTop = rampBottom + std::max(0, (height - rampBottom - boxHeight) / 2);
    // The box is drawn after the ball, so the text stays readable where they overlap.
    canvas.fill(0, boxTop, boxWidth, boxTop + boxHeight, black);
    const uint8_t textColour[4] = {255, 255, 255, 255};
    const uint8_t timeColour[4] = {255, 200, 64, 255};
    drawText(pixels, width, height, margin, boxTop + margin, frameText, scale, textColour);
    drawText(pixels, width, height, margin, boxTop + 2 * margin + kGlyphHeight * scale, timeText, smallScale,
             timeColour);
}

}  // namespace pl::host
