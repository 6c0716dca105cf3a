/*
 * Fills one table of function pointers from the system's librsvg on the first call of library(),
 * and hands out that same table, or null, ever after. The table is given out only when every entry
 * was found, so a caller tests the one pointer and may then call any entry. On Windows and macOS
 * the lookup is compiled out and the result is null.
 */
#include "import/svg_library.h"

#if defined(__unix__) && !defined(__APPLE__)
#include <dlfcn.h>
#endif

namespace pl::svg {
namespace {

#if defined(__unix__) && !defined(__APPLE__)
// Loaded with RTLD_NODELETE: librsvg starts filter threads that never end,
// so it must stay mapped even if a host unloads us. Its dependencies (glib,
// gio, cairo) come along and are found through its handle.
template <typename Function>
bool find(void* handle, const char* name, Function& function) {
    // The target type comes from the table's field, and nothing checks it against the real C
    // function: a wrong signature in Library still compiles and goes wrong only when called.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

bool bind(Library& table) {
    void* handle = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) return false;
    // The chain stops at the first missing name, leaving a partly filled table that library()
    // withholds. rsvg_handle_get_intrinsic_size_in_pixels arrived in librsvg 2.52, so its lookup
    // doubles as the version check.
    return find(handle, "rsvg_handle_new_with_flags", table.newWithFlags) &&
           find(handle, "rsvg_handle_set_dpi", table.setDpi) &&
           find(handle, "g_memory_input_stream_new_from_data", table.memoryInputStream) &&
           find(handle, "rsvg_handle_read_stream_sync", table.readStreamSync) &&
           find(handle, "rsvg_handle_get_intrinsic_dimensions", table.getIntrinsicDimensions) &&
           find(handle, "rsvg_handle_get_intrinsic_size_in_pixels", table.getIntrinsicSizeInPixels) &&
           find(handle, "rsvg_handle_render_document", table.renderDocument) &&
           find(handle, "g_error_free", table.errorFree) && find(handle, "g_object_unref", table.objectUnref) &&
           find(handle, "cairo_format_stride_for_width", table.strideForWidth) &&
           find(handle, "cairo_image_surface_create_for_data", table.surfaceForData) &&
           find(handle, "cairo_surface_status", table.surfaceStatus) &&
           find(handle, "cairo_surface_flush", table.surfaceFlush) &&
           find(handle, "cairo_surface_destroy", table.surfaceDestroy) && find(handle, "cairo_create", table.create) &&
           find(handle, "cairo_status", table.status) && find(handle, "cairo_destroy", table.destroy);
}
#else
bool bind(Library&) { return false; }
#endif

}  // namespace

const Library* library() {
    // Threads that arrive during the first lookup wait for it. A null result is kept too, so
    // librsvg installed later is noticed only after a restart.
    static const Library* const found = [] {
        static Library table{};
        return bind(table) ? &table : nullptr;
    }();
    return found;
}

const char* missingLibraryMessage() {
#if defined(_WIN32)
    return "SVG pictures are not supported on Windows yet; save the picture as PNG";
#elif defined(__APPLE__)
    return "SVG pictures are not supported on macOS yet; save the picture as PNG";
#else
    return "SVG pictures need librsvg 2.52 or newer, which this system lacks; install it "
           "(librsvg2-2 on Debian and Ubuntu, librsvg2 on Fedora and RHEL) or save the picture as PNG";
#endif
}

}  // namespace pl::svg
