/*
 * Derives new pictures from decoded RGBA images, reading source maps through their red bytes and
 * leaving the inputs unchanged. The three functions share no state and don't call each other. The
 * normal-map test averages a sample of pixels, while the other two build their output pixel by
 * pixel.
 */
#include "import/obj_texture_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pl {

RgbaImage combineMetalRough(const RgbaImage* roughness, const RgbaImage* metallic) {
    const bool roughnessSized =
        roughness && (!metallic || int64_t{roughness->width} * roughness->height >=
                                       int64_t{metallic->width} * metallic->height);
    const RgbaImage& sized = roughnessSized ? *roughness : *metallic;
    RgbaImage out;
    out.width = sized.width;
    out.height = sized.height;
    // Filling with 255 first settles red, alpha and the channel of a missing map; the loop
    // overwrites only green and blue.
    out.pixels.assign(size_t(out.width) * size_t(out.height) * 4, 255);

    // The red byte of map at output pixel (x, y), scaled to the map's size.
    auto redAt = [&](const RgbaImage& map, int64_t x, int64_t y) {
        // Scales by integer division, so a map 2 wide under an output 4 wide gives columns 0, 0,
        // 1, 1. As x stays below out.width, mx stays below map.width.
        const int64_t mx = x * map.width / out.width;
        const int64_t my = y * map.height / out.height;
        return map.pixels[size_t(my * map.width + mx) * 4];
    };
    for (int64_t y = 0; y < out.height; ++y) {
        for (int64_t x = 0; x < out.width; ++x) {
            uint8_t* px = &out.pixels[size_t(y * out.width + x) * 4];
            if (roughness) px[1] = redAt(*roughness, x, y);
            if (metallic) px[2] = redAt(*metallic, x, y);
        }
    }
    return out;
}

bool looksLikeNormalMap(const RgbaImage& image) {
    const size_t pixelCount = size_t(image.width) * size_t(image.height);
    if (pixelCount == 0) return false;
    const size_t step = std::max<size_t>(1, pixelCount / 4096);
    double red = 0, green = 0, blue = 0;
    size_t samples = 0;
    for (size_t i = 0; i < pixelCount; i += step) {
        const uint8_t* px = &image.pixels[i * 4];
        red += px[0];
        green += px[1];
        blue += px[2];
        ++samples;
    }
    red /= 255.0 * samples;
    green /= 255.0 * samples;
    blue /= 255.0 * samples;
    // A flat normal map (128, 128, 255) averages about 0.5, 0.5, 1 and passes; a mid-grey height
    // map fails because its blue is only about 0.5.
    return blue > 0.6 && std::abs(red - 0.5) <= 0.2 && std::abs(green - 0.5) <= 0.2;
}

RgbaImage heightToNormalMap(const RgbaImage& height, float bumpMultiplier) {
    // Double precision keeps absurd multipliers finite.
    double s = bumpMultiplier > 0.0f ? bumpMultiplier : 1.0;
    s = std::max(s, 0.05) * 2.0;
    const int64_t w = height.width;
    const int64_t h = height.height;
    RgbaImage out;
    out.width = height.width;
    out.height = height.height;
    out.pixels.resize(size_t(w) * size_t(h) * 4);
    auto at = [&](int64_t x, int64_t y) { return height.pixels[size_t(y * w + x) * 4] / 255.0; };
    // Maps -1 to 0, 0 to 128 and 1 to 255; dividing by length below keeps the inputs in that
    // range.
    auto toByte = [](double c) { return static_cast<uint8_t>(std::lround((c * 0.5 + 0.5) * 255.0)); };
    for (int64_t y = 0; y < h; ++y) {
        // Rows count from the top; neighbours wrap around the edges.
        const int64_t up = (y + h - 1) % h;
        const int64_t down = (y + 1) % h;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t left = (x + w - 1) % w;
            const int64_t right = (x + 1) % w;
            const double dy = (2 * at(x, down) + at(left, down) + at(right, down) - 2 * at(x, up) -
                               at(left, up) - at(right, up)) * s;
            // Negated so the normal leans away from rising height: with s = 2 and a rise of 0.1
            // per pixel to the right, dx is -1.6 and the pixel becomes (19, 128, 195).
            const double dx = -(2 * at(right, y) + at(right, up) + at(right, down) - 2 * at(left, y) -
                                at(left, up) - at(left, down)) * s;
            // The constant z of 1 keeps length at least 1, so flat areas divide safely.
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            uint8_t* px = &out.pixels[size_t(y * w + x) * 4];
            px[0] = toByte(dx / length);
            px[1] = toByte(dy / length);
            px[2] = toByte(1.0 / length);
            px[3] = 255;
        }
    }
    return out;
}

}  // namespace pl
