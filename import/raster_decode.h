// Raster pictures (PNG, JPEG, BMP, GIF, PSD, PNM, Radiance HDR and the other
// formats of stb_image) decoded from memory to RGBA8, top row first, then
// halved until neither side exceeds kMaxRasterSide.
// [any thread] Uses stb_image's per-thread failure state; never flips.
#pragma once

#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>

namespace pl {

// The largest picture decoded at all (e.g. 16384 x 8192, 512 MiB as RGBA8).
// Picture headers are checked against it before decoding: a header can claim
// a size that would make the decoder allocate (and clear) gigabytes.
inline constexpr int64_t kMaxRasterPixels = int64_t{1} << 27;

// The most pixels a picture may claim per byte of its file. No picture of
// the formats decoded comes near it (the densest, a flat 1-bit PNG, reaches
// about 8 * 1032 pixels per byte, deflate's limit being 1032 : 1), while the
// decoder, short of data, would go on producing pixels from nothing: a
// 100-byte file could keep it busy for seconds.
inline constexpr int64_t kMaxPixelsPerByte = 16384;

// Fills width, height and pixels; false when the decoder rejects the bytes,
// or the picture has more than kMaxRasterPixels pixels or more than
// kMaxPixelsPerByte per byte of the bytes.
bool decodeRaster(const uint8_t* bytes, size_t count, RgbaImage& image);

// The pixel count a raster picture's header claims, without decoding it; -1
// when no raster decoder recognises the bytes. The fuzzer leaves large
// pictures to the tests with it.
int64_t rasterPixelCount(const uint8_t* bytes, size_t count);

}  // namespace pl
