// The picture the host shows for the plug-in in its browser: a glowing prism
// with smaller copies over a dark, video-like backdrop.
#pragma once

#include <cstdint>

namespace pl {

inline constexpr uint32_t kThumbnailWidth = 320, kThumbnailHeight = 240;

// kThumbnailWidth * kThumbnailHeight opaque pixels, top row first, each
// 0xRRGGBBAA as a native uint32_t (red in the most significant byte).
// Drawn on first use, then shared; thread-safe; the pointer stays valid for
// the life of the process.
const uint32_t* thumbnailPixels();

}  // namespace pl
