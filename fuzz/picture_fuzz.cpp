// Fuzz target for the picture decoder: any bytes, raster or SVG (the decoder
// sniffs which). A decode must either fail or give a consistent image.
#include "import/image_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::RgbaImage image;
    if (!pl::decodeImage(data, size, image)) return 0;
    const bool consistent = image.width >= 1 && image.height >= 1 && image.width <= pl::kMaxRasterSide &&
                            image.height <= pl::kMaxRasterSide &&
                            image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4;
    if (!consistent) std::abort();
    return 0;
}
