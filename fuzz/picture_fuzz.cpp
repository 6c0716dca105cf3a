// Fuzz target for the picture decoder: any bytes, raster or SVG (the decoder
// sniffs which). A decode must either fail or give a consistent image.
// Inputs stay small: SVG documents are rasterised at kFuzzSvgSide rather
// than 2048 pixels, and raster pictures whose header claims more than
// kFuzzMaxPixels are skipped (the decoders' loops are the same at any size;
// halving and the size guards are tested on large pictures). Each big
// picture costs tens of milliseconds under the sanitizers.
#include "import/image_decode.h"
#include "import/raster_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int32_t kFuzzSvgSide = 64;
constexpr int64_t kFuzzMaxPixels = 256 * 256;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::RgbaImage image;
    if (pl::rasterPixelCount(data, size) > kFuzzMaxPixels) return 0;
    if (!pl::decodeImage(data, size, image, kFuzzSvgSide)) return 0;
    const bool consistent = image.width >= 1 && image.height >= 1 && image.width <= pl::kMaxRasterSide &&
                            image.height <= pl::kMaxRasterSide &&
                            image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4;
    if (!consistent) std::abort();
    return 0;
}
