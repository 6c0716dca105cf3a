// host/media/: pictures, clips and sound in and out of the host: the test
// card, input pictures, PNG files, contact sheets and their font, video files
// read and written, and audio files turned into the spectrum a host feeds.
//
// Small operations on RGBA8 pictures held as width * height * 4 bytes, used by
// the render command between the files and the GL textures.
// [any thread] Plain functions on the caller's buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace pl::host {

// Reverses the row order in place (OpenGL keeps the bottom row first, files the top row).
void flipRows(std::vector<uint8_t>& pixels, int width, int height);

// Straight alpha to premultiplied (what FFGL inputs carry), rounding to nearest.
void premultiplyAlpha(std::vector<uint8_t>& pixels);
// Premultiplied to straight alpha (what PNG files hold). Fully transparent
// pixels become 0, 0, 0, 0; colours above their alpha are clamped to 255.
void unpremultiplyAlpha(std::vector<uint8_t>& pixels);

// Scales the picture to cover width x height with its aspect kept and crops
// the overflow equally on both sides (a host's "fill"). Filtering: bilinear
// samples, several per output pixel when shrinking. Returns the input
// unchanged when the sizes already agree. Filters premultiplied data correctly.
std::vector<uint8_t> scaleToCover(const std::vector<uint8_t>& pixels, int width, int height, int toWidth,
                                  int toHeight);

// Scales the whole picture to exactly toWidth x toHeight (same filtering).
std::vector<uint8_t> scaleTo(const std::vector<uint8_t>& pixels, int width, int height, int toWidth, int toHeight);

}  // namespace pl::host
