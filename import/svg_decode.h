// SVG documents parsed and rasterised with nanosvg (compiled into this
// library) so that the longer side is kSvgLongerSide pixels, unless asked
// otherwise; straight-alpha RGBA8 out, top row first.
// [any thread] One parser and one rasteriser per call; nothing shared.
#pragma once

#include "import/image_decode.h"
#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>

namespace pl {

// Parses the bytes as an SVG document, units "px" at 96 dots per inch, and
// rasterises the whole document. The document's size W x H is what the
// parser gives (its width and height, else its viewBox); both must be > 0.
// The output is round(W * s) x round(H * s), each at least 1, with
// s = longerSide / max(W, H). Fails on a parse failure, on a document over
// the cost budget and on a bad size. The fuzzer passes a small longerSide:
// the same code runs, on a smaller buffer.
bool decodeSvg(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t longerSide = kSvgLongerSide);

}  // namespace pl
