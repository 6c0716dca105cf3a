// SVG decoder on arbitrary bytes: our cost checks, then nanosvg's parser and
// rasteriser (compiled with the same sanitizers), at a longer side of
// kFuzzSvgSide (2048 in use: the same code on a smaller buffer). Most inputs
// fail in the parser, so the corpus and dictionary keep the fuzzer inside
// well-formed documents.
#include "import/image_decode.h"
#include "import/svg_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
constexpr int32_t kFuzzSvgSide = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::RgbaImage image;
    if (!pl::decodeSvg(data, size, image, kFuzzSvgSide)) return 0;
    // The longer side is scaled to exactly kFuzzSvgSide, the shorter never
    // rounds down to nothing, and the buffer is tightly packed RGBA.
    if (image.width < 1 || image.height < 1 || std::max(image.width, image.height) != kFuzzSvgSide ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        __builtin_trap();
    }
    return 0;
}
