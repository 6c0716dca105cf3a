// The render command's built-in moving picture, used as the input video when
// no picture is given: colour bars, a grey ramp, a ball that sweeps across
// and changes hue, a sweep line over the bars, and the frame number and time
// in a tiny digit font, so that motion, colour and frame order are plain to see.
#pragma once

#include <cstdint>
#include <vector>

namespace pl::host {

// Draws the card for one frame into pixels (resized to width * height * 4
// bytes, RGBA8, top row first, fully opaque). The same arguments always give
// the same pixels. width and height must be positive.
void drawTestCard(std::vector<uint8_t>& pixels, int width, int height, int frame, double seconds);

}  // namespace pl::host
