#include "import/svg_decode.h"

#include "import/image_decode.h"
#include "import/thread_name.h"

#include "import/svg_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pl {
namespace {

constexpr double kDotsPerInch = 96.0;

// Owners of librsvg's objects, released through the library's own calls.
struct ObjectUnref {
    const svg::Library* svg;
    void operator()(void* object) const { svg->objectUnref(object); }
};
struct SurfaceDestroy {
    const svg::Library* svg;
    void operator()(svg::CairoSurface* surface) const { svg->surfaceDestroy(surface); }
};
struct CairoDestroy {
    const svg::Library* svg;
    void operator()(svg::Cairo* context) const { svg->destroy(context); }
};

// Pixels per unit for the absolute units; 0 for units that need a font or a viewport.
double pixelsPerUnit(svg::Unit unit) {
    switch (unit) {
        case svg::kPx: return 1.0;
        case svg::kIn: return kDotsPerInch;
        case svg::kCm: return kDotsPerInch / 2.54;
        case svg::kMm: return kDotsPerInch / 25.4;
        case svg::kPt: return kDotsPerInch / 72.0;
        case svg::kPc: return kDotsPerInch / 6.0;
        default: return 0.0;
    }
}

bool positive(double value) { return std::isfinite(value) && value > 0.0; }

// The document's size in pixels, as described in the header; false when it
// has none.
bool documentSize(const svg::Library& svg, svg::Handle* handle, double& width, double& height) {
    svg::Bool hasWidth = 0;
    svg::Bool hasHeight = 0;
    svg::Bool hasViewBox = 0;
    svg::Length widthLength{};
    svg::Length heightLength{};
    svg::Rectangle viewBox{};
    svg.getIntrinsicDimensions(handle, &hasWidth, &widthLength, &hasHeight, &heightLength, &hasViewBox, &viewBox);
    const bool widthRelative = !hasWidth || widthLength.unit == svg::kPercent;
    const bool heightRelative = !hasHeight || heightLength.unit == svg::kPercent;
    if (!widthRelative && !heightRelative) {
        // Both sides absolute (or font-relative): librsvg resolves them.
        if (!svg.getIntrinsicSizeInPixels(handle, &width, &height)) return false;
        return positive(width) && positive(height);
    }
    if (!hasViewBox || !positive(viewBox.width) || !positive(viewBox.height)) return false;
    if (widthRelative && heightRelative) {
        width = viewBox.width;
        height = viewBox.height;
    } else if (widthRelative) {
        height = heightLength.length * pixelsPerUnit(heightLength.unit);
        width = height * (viewBox.width / viewBox.height);
    } else {
        width = widthLength.length * pixelsPerUnit(widthLength.unit);
        height = width * (viewBox.height / viewBox.width);
    }
    return positive(width) && positive(height);
}

// Cairo's premultiplied native-endian ARGB words to straight RGBA bytes, in place.
void toStraightRgba(std::vector<uint8_t>& pixels) {
    for (size_t offset = 0; offset + 4 <= pixels.size(); offset += 4) {
        uint32_t word = 0;
        std::memcpy(&word, &pixels[offset], 4);
        const uint32_t alpha = word >> 24;
        uint32_t channel[3] = {(word >> 16) & 0xffu, (word >> 8) & 0xffu, word & 0xffu};
        for (uint32_t& value : channel) {
            value = alpha == 0 ? 0 : std::min<uint32_t>((value * 255 + alpha / 2) / alpha, 255);
        }
        pixels[offset + 0] = static_cast<uint8_t>(channel[0]);
        pixels[offset + 1] = static_cast<uint8_t>(channel[1]);
        pixels[offset + 2] = static_cast<uint8_t>(channel[2]);
        pixels[offset + 3] = static_cast<uint8_t>(alpha);
    }
}

}  // namespace

bool svgSupported() { return svg::library() != nullptr; }

bool decodeSvg(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t longerSide) {
    if (!bytes || count == 0 || longerSide < 1) return false;
    const svg::Library* svg = svg::library();
    if (!svg) return false;
    // librsvg starts its filter threads from the first thread that renders a
    // filter, and they take that thread's name: let them carry the library's.
    const ScopedThreadName poolName("librsvg");
    // Flags: none, so libxml2's safety limits stay on. No base file is set,
    // so the document cannot pull in files or URLs from outside.
    const std::unique_ptr<svg::Handle, ObjectUnref> handle(svg->newWithFlags(0), ObjectUnref{svg});
    if (!handle) return false;
    svg->setDpi(handle.get(), kDotsPerInch);
    const std::unique_ptr<svg::InputStream, ObjectUnref> stream(
        svg->memoryInputStream(bytes, static_cast<std::ptrdiff_t>(count), nullptr), ObjectUnref{svg});
    if (!stream) return false;
    svg::Error* error = nullptr;
    const svg::Bool parsed = svg->readStreamSync(handle.get(), stream.get(), nullptr, &error);
    if (error) svg->errorFree(error);
    if (!parsed) return false;

    double documentWidth = 0.0;
    double documentHeight = 0.0;
    if (!documentSize(*svg, handle.get(), documentWidth, documentHeight)) return false;
    const double scale = longerSide / std::max(documentWidth, documentHeight);
    // Both products are at most longerSide, so the sizes stay small.
    const double scaledWidth = documentWidth * scale;
    const double scaledHeight = documentHeight * scale;
    const int32_t width = std::max(static_cast<int32_t>(std::lround(scaledWidth)), int32_t{1});
    const int32_t height = std::max(static_cast<int32_t>(std::lround(scaledHeight)), int32_t{1});

    const int stride = width * 4;
    if (svg->strideForWidth(svg::kCairoArgb32, width) != stride) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);  // transparent black
    {
        const std::unique_ptr<svg::CairoSurface, SurfaceDestroy> surface(
            svg->surfaceForData(image.pixels.data(), svg::kCairoArgb32, width, height, stride), SurfaceDestroy{svg});
        if (svg->surfaceStatus(surface.get()) != svg::kCairoSuccess) return false;
        const std::unique_ptr<svg::Cairo, CairoDestroy> context(svg->create(surface.get()), CairoDestroy{svg});
        if (svg->status(context.get()) != svg::kCairoSuccess) return false;
        const svg::Rectangle viewport{0.0, 0.0, scaledWidth, scaledHeight};
        const svg::Bool rendered = svg->renderDocument(handle.get(), context.get(), &viewport, &error);
        if (error) svg->errorFree(error);
        if (!rendered || svg->status(context.get()) != svg::kCairoSuccess) return false;
        svg->surfaceFlush(surface.get());
    }
    toStraightRgba(image.pixels);
    return true;
}

}  // namespace pl
