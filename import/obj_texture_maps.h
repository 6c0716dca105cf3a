// Pictures derived from MTL texture maps: the combined metal-rough picture and
// normal maps made from bump (height) maps. Pure functions on decoded images.
#pragma once

#include "import/imported_model.h"

namespace pl {

// A picture whose green channel is the roughness map's red channel and whose
// blue channel is the metallic map's, each sampled nearest-lower at the output
// size; a missing map gives 255 there; red and alpha are 255. The output has
// the roughness map's size when it is given and at least as large in pixels as
// the metallic map, else the metallic map's size. At least one map must be
// given. The result is unnamed.
RgbaImage combineMetalRough(const RgbaImage* roughness, const RgbaImage* metallic);

// True when a picture given as a bump map already looks like a tangent-space
// normal map: over every k-th pixel (k = pixels / 4096, at least 1) blue
// averages above 0.6 and red and green stay within 0.2 of 0.5.
bool looksLikeNormalMap(const RgbaImage& image);

// Turns a height map (red channel, 0..255) into a tangent-space normal map
// with a Sobel gradient, wrapping at the edges. The gradient is scaled by
// 2 x max(bumpMultiplier, 0.05), where a non-positive multiplier counts as 1.
// The result is unnamed.
RgbaImage heightToNormalMap(const RgbaImage& height, float bumpMultiplier);

}  // namespace pl
