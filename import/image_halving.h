// The size cap for raster pictures: a plain 2x2 box filter with rounding,
// applied until neither side exceeds the cap. [any thread] No state.
#pragma once

#include "import/imported_model.h"

#include <cstdint>

namespace pl {

// Halves the picture once: new sides are max(side / 2, 1) (rounding down);
// each output pixel averages the 2x2 source block at (2x..2x+1, 2y..2y+1),
// a column or row past the last one repeating the last; each channel is
// (a + b + c + d + 2) / 4. The image must hold width * height * 4 bytes.
void halveImage(RgbaImage& image);

// The same halving, reading width * height * 4 bytes from source (which may
// be a decoder's buffer) and replacing image's size and pixels with the result.
void halveInto(const uint8_t* source, int32_t width, int32_t height, RgbaImage& image);

// Halves the picture until width <= maxSide and height <= maxSide (maxSide >= 1).
void capImageSize(RgbaImage& image, int32_t maxSide);

}  // namespace pl
