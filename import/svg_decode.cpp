#include "import/svg_decode.h"

#include "import/image_decode.h"
#include "import/thread_name.h"

#include <librsvg/rsvg.h>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pl {
namespace {

constexpr double kDotsPerInch = 96.0;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct CairoSurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// librsvg renders filters on a pool of worker threads that it starts once
// and never ends. A host that unloads the plug-in would unload librsvg with
// them (glib, which it also uses, never unloads): kept loaded for the life of
// the process instead, the pool stays parked in code that stays mapped.
void keepLibrsvgLoaded() {
#if defined(__unix__) || defined(__APPLE__)
    static const bool kept = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&rsvg_handle_new_with_flags), &info) || !info.dli_fname) return false;
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
#endif
}

// Pixels per unit for the absolute units; 0 for units that need a font or a viewport.
double pixelsPerUnit(RsvgUnit unit) {
    switch (unit) {
        case RSVG_UNIT_PX: return 1.0;
        case RSVG_UNIT_IN: return kDotsPerInch;
        case RSVG_UNIT_CM: return kDotsPerInch / 2.54;
        case RSVG_UNIT_MM: return kDotsPerInch / 25.4;
        case RSVG_UNIT_PT: return kDotsPerInch / 72.0;
        case RSVG_UNIT_PC: return kDotsPerInch / 6.0;
        default: return 0.0;
    }
}

bool positive(double value) { return std::isfinite(value) && value > 0.0; }

// The document's size in pixels, as described in the header; false when it
// has none.
bool documentSize(RsvgHandle* handle, double& width, double& height) {
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength widthLength{};
    RsvgLength heightLength{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &widthLength, &hasHeight, &heightLength,
                                         &hasViewBox, &viewBox);
    const bool widthRelative = !hasWidth || widthLength.unit == RSVG_UNIT_PERCENT;
    const bool heightRelative = !hasHeight || heightLength.unit == RSVG_UNIT_PERCENT;
    if (!widthRelative && !heightRelative) {
        // Both sides absolute (or font-relative): librsvg resolves them.
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return false;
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

bool decodeSvg(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t longerSide) {
    if (!bytes || count == 0 || longerSide < 1) return false;
    keepLibrsvgLoaded();
    // librsvg starts its filter threads from the first thread that renders a
    // filter, and they take that thread's name: let them carry the library's.
    const ScopedThreadName poolName("librsvg");
    // Flags: none, so libxml2's safety limits stay on. No base file is set,
    // so the document cannot pull in files or URLs from outside.
    const std::unique_ptr<RsvgHandle, GObjectUnref> handle(rsvg_handle_new_with_flags(RSVG_HANDLE_FLAGS_NONE));
    if (!handle) return false;
    rsvg_handle_set_dpi(handle.get(), kDotsPerInch);
    const std::unique_ptr<GInputStream, GObjectUnref> stream(
        g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(count), nullptr));
    GError* error = nullptr;
    const gboolean parsed = rsvg_handle_read_stream_sync(handle.get(), stream.get(), nullptr, &error);
    if (error) g_error_free(error);
    if (!parsed) return false;

    double documentWidth = 0.0;
    double documentHeight = 0.0;
    if (!documentSize(handle.get(), documentWidth, documentHeight)) return false;
    const double scale = longerSide / std::max(documentWidth, documentHeight);
    // Both products are at most longerSide, so the sizes stay small.
    const double scaledWidth = documentWidth * scale;
    const double scaledHeight = documentHeight * scale;
    const int32_t width = std::max(static_cast<int32_t>(std::lround(scaledWidth)), int32_t{1});
    const int32_t height = std::max(static_cast<int32_t>(std::lround(scaledHeight)), int32_t{1});

    const int stride = width * 4;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != stride) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);  // transparent black
    {
        const std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(cairo_image_surface_create_for_data(
            image.pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
        const std::unique_ptr<cairo_t, CairoDestroy> context(cairo_create(surface.get()));
        if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
        const RsvgRectangle viewport{0.0, 0.0, scaledWidth, scaledHeight};
        const gboolean rendered = rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error);
        if (error) g_error_free(error);
        if (!rendered || cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_flush(surface.get());
    }
    toStraightRgba(image.pixels);
    return true;
}

}  // namespace pl
