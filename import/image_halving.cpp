/*
 * Shrinks RGBA pictures by repeated halving. halveInto does the averaging into a fresh buffer and
 * touches the image only at the end; halveImage feeds it the image's own pixels, and capImageSize
 * repeats that until both sides fit.
 */
#include "import/image_halving.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pl {

void halveInto(const uint8_t* source, int32_t width, int32_t height, RgbaImage& image) {
    const int32_t newWidth = std::max(width / 2, 1);
    const int32_t newHeight = std::max(height / 2, 1);
    std::vector<uint8_t> halved(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4);
    const size_t sourceStride = static_cast<size_t>(width) * 4;
    uint8_t* out = halved.data();
    for (int32_t y = 0; y < newHeight; ++y) {
        // The clamp matters when a side is 1, where both samples use the same row or column. A
        // longer odd side loses its last one: width 5 gives 2 pixels, from columns 0 to 3.
        const uint8_t* row0 = source + static_cast<size_t>(std::min(2 * y, height - 1)) * sourceStride;
        const uint8_t* row1 = source + static_cast<size_t>(std::min(2 * y + 1, height - 1)) * sourceStride;
        for (int32_t x = 0; x < newWidth; ++x) {
            const size_t column0 = static_cast<size_t>(std::min(2 * x, width - 1)) * 4;
            const size_t column1 = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * 4;
            for (size_t channel = 0; channel < 4; ++channel) {
                const unsigned sum = row0[column0 + channel] + row0[column1 + channel] +
                                     row1[column0 + channel] + row1[column1 + channel];
                *out++ = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    image.width = newWidth;
    image.height = newHeight;
    image.pixels = std::move(halved);
}

void halveImage(RgbaImage& image) {
    // The pixels move to a local so they outlive the replacement of image.pixels.
    std::vector<uint8_t> source = std::move(image.pixels);
    halveInto(source.data(), image.width, image.height, image);
}

// With a cap of 4096, 5000x3000 becomes 2500x1500. A cap below 1 would loop forever, since sides
// stop at 1.
void capImageSize(RgbaImage& image, int32_t maxSide) {
    while (image.width > maxSide || image.height > maxSide) halveImage(image);
}

}  // namespace pl
