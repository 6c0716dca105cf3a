// SVG documents rasterised with the system's librsvg, found at run time, so
// that the longer side is kSvgLongerSide pixels (unless asked otherwise);
// straight-alpha RGBA8 out, top row first.
// [any thread] One librsvg handle per call; nothing shared between calls.
#pragma once

#include "import/image_decode.h"
#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>

namespace pl {

// Whether this system can draw SVG documents (it has librsvg 2.52 or newer).
bool svgSupported();

// Parses the bytes as an SVG document at 96 dots per inch and renders the
// whole document. The document's size W x H in pixels comes from its width
// and height; a side given as a percentage (or left out, which means 100%)
// has no size of its own and is taken from the viewBox: both from the viewBox
// when both are percentages, else from the other side and the viewBox's
// aspect ratio. Fails on a parse or render error and unless W > 0 and H > 0.
// The output is round(W * s) x round(H * s), each at least 1, with
// s = longerSide / max(W, H). The fuzzers pass a small longerSide: the same
// code runs, on a smaller buffer. Fails without librsvg (svgSupported()).
bool decodeSvg(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t longerSide = kSvgLongerSide);

}  // namespace pl
