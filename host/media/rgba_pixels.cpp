/*
 * Converts alpha, flips rows and resizes RGBA8 pictures held in plain byte vectors. Both scaling
 * functions only choose a source rectangle and leave the work to resampleRegion, which averages
 * bilinear samples for each output pixel. The buffers must hold at least width * height * 4 bytes,
 * as the sizes passed in are used for indexing without a check.
 */
#include "host/media/rgba_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pl::host {
namespace {

struct Region {
    // Fractional edges are allowed, so a centred crop need not start on a whole pixel.
    double x0, y0, x1, y1;  // in source pixels
};

// One bilinear sample at a source position in pixel units (pixel centres at +0.5).
void sampleBilinear(const std::vector<uint8_t>& src, int width, int height, double x, double y, double out[4]) {
    // Taking off 0.5 turns a position into pixel indices: x = 2.0 becomes 1.5, an equal mix of
    // pixels 1 and 2. The clamp repeats the edge pixels for positions nearer the border than half
    // a pixel.
    const double fx = std::clamp(x - 0.5, 0.0, static_cast<double>(width - 1));
    const double fy = std::clamp(y - 0.5, 0.0, static_cast<double>(height - 1));
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    // On the last column or row the neighbour is the pixel itself, so nothing is read past the
    // picture.
    const int ix1 = std::min(ix + 1, width - 1), iy1 = std::min(iy + 1, height - 1);
    const double tx = fx - ix, ty = fy - iy;
    const auto at = [&](int px, int py, int c) {
        return static_cast<double>(src[(static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4 + c]);
    };
    for (int c = 0; c < 4; ++c) {
        const double top = at(ix, iy, c) * (1.0 - tx) + at(ix1, iy, c) * tx;
        const double bottom = at(ix, iy1, c) * (1.0 - tx) + at(ix1, iy1, c) * tx;
        out[c] = top * (1.0 - ty) + bottom * ty;
    }
}

std::vector<uint8_t> resampleRegion(const std::vector<uint8_t>& src, int width, int height, Region region,
                                    int toWidth, int toHeight) {
    std::vector<uint8_t> out(static_cast<size_t>(toWidth) * static_cast<size_t>(toHeight) * 4);
    const double stepX = (region.x1 - region.x0) / toWidth;
    const double stepY = (region.y1 - region.y0) / toHeight;
    // Enough samples per output pixel that shrinking averages instead of skipping.
    const int samplesX = std::clamp(static_cast<int>(std::ceil(stepX)), 1, 16);
    // Going from 1920 to 640 pixels gives a step of 3 and so 3 samples along that axis; enlarging
    // gives 1. The limit of 16 bounds the work at 256 samples per output pixel, and with larger
    // steps the samples lie more than one source pixel apart.
    const int samplesY = std::clamp(static_cast<int>(std::ceil(stepY)), 1, 16);
    const double weight = 1.0 / (samplesX * samplesY);
    for (int y = 0; y < toHeight; ++y) {
        for (int x = 0; x < toWidth; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samplesY; ++sy) {
                for (int sx = 0; sx < samplesX; ++sx) {
                    double value[4];
                    // Samples sit in the middle of equal parts of the output pixel, at 0.25 and
                    // 0.75 of its width when there are two.
                    sampleBilinear(src, width, height, region.x0 + (x + (sx + 0.5) / samplesX) * stepX,
                                   region.y0 + (y + (sy + 0.5) / samplesY) * stepY, value);
                    for (int c = 0; c < 4; ++c) sum[c] += value[c];
                }
            }
            uint8_t* p = &out[(static_cast<size_t>(y) * static_cast<size_t>(toWidth) + static_cast<size_t>(x)) * 4];
            for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c] * weight), 0L, 255L));
        }
    }
    return out;
}

}  // namespace

void flipRows(std::vector<uint8_t>& pixels, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    // The two rows move towards each other and stop when they meet, so the middle row of an odd
    // height stays in place.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * stride));
}

void premultiplyAlpha(std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        // The 127 makes the division round to nearest: 200 at alpha 128 becomes 25727 / 255 = 100,
        // and at alpha 255 a value stays as it was.
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * a + 127) / 255);
    }
}

void unpremultiplyAlpha(std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        // Opaque pixels are the same in both forms.
        if (a == 255) continue;
        // Alpha 0 is tested before the division. The way back is not exact: 100 at alpha 128 gives
        // 25564 / 128 = 199, where premultiplying may have started from 200.
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
    }
}

std::vector<uint8_t> scaleToCover(const std::vector<uint8_t>& pixels, int width, int height, int toWidth,
                                  int toHeight) {
    if (width == toWidth && height == toHeight) return pixels;
    // The source region with the target's aspect, as large as fits, centred.
    double regionWidth = width, regionHeight = height;
    // Compares the two aspects by cross-multiplying. A wider source loses its sides: 1920 x 1080
    // into a square uses a region 1080 wide that starts at x0 = 420.
    if (static_cast<double>(width) * toHeight > static_cast<double>(height) * toWidth)
        regionWidth = static_cast<double>(height) * toWidth / toHeight;
    else
        regionHeight = static_cast<double>(width) * toHeight / toWidth;
    const double x0 = (width - regionWidth) / 2, y0 = (height - regionHeight) / 2;
    return resampleRegion(pixels, width, height, {x0, y0, x0 + regionWidth, y0 + regionHeight}, toWidth, toHeight);
}

std::vector<uint8_t> scaleTo(const std::vector<uint8_t>& pixels, int width, int height, int toWidth, int toHeight) {
    if (width == toWidth && height == toHeight) return pixels;
    return resampleRegion(pixels, width, height, {0, 0, double(width), double(height)}, toWidth, toHeight);
}

}  // namespace pl::host
