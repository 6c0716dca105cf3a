#include "import/svg_decode.h"

#include "import/svg_budget.h"

#include <nanosvg.h>
#include <nanosvgrast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pl {
namespace {

constexpr float kDotsPerInch = 96.0f;

struct DocumentDelete {
    void operator()(NSVGimage* document) const { nsvgDelete(document); }
};
struct RasteriserDelete {
    void operator()(NSVGrasterizer* rasteriser) const { nsvgDeleteRasterizer(rasteriser); }
};

}  // namespace

bool decodeSvg(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t longerSide) {
    if (!bytes || count == 0 || longerSide < 1) return false;
    if (!svgBytesWithinBudget(bytes, count)) return false;
    // The parser works in place on a zero-terminated copy.
    std::vector<char> text(bytes, bytes + count);
    text.push_back('\0');
    const std::unique_ptr<NSVGimage, DocumentDelete> document(nsvgParse(text.data(), "px", kDotsPerInch));
    if (!document) return false;
    const double documentWidth = document->width;
    const double documentHeight = document->height;
    if (!(documentWidth > 0.0 && documentHeight > 0.0) || !std::isfinite(documentWidth) ||
        !std::isfinite(documentHeight)) {
        return false;
    }
    const double scale = longerSide / std::max(documentWidth, documentHeight);
    // Both products are at most longerSide, so the sizes stay small.
    const int32_t width = std::max(static_cast<int32_t>(std::lround(documentWidth * scale)), int32_t{1});
    const int32_t height = std::max(static_cast<int32_t>(std::lround(documentHeight * scale)), int32_t{1});
    if (!svgRasterWithinBudget(*document, float(scale), width, height)) return false;

    const std::unique_ptr<NSVGrasterizer, RasteriserDelete> rasteriser(nsvgCreateRasterizer());
    if (!rasteriser) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height) * 4, 0);  // transparent black
    // The rasteriser draws premultiplied colour and converts its result to
    // straight alpha before it returns.
    nsvgRasterize(rasteriser.get(), document.get(), 0.0f, 0.0f, float(scale), image.pixels.data(), width, height,
                  width * 4);
    return true;
}

}  // namespace pl
