// librsvg, found at run time: the plug-in needs no SVG library to load, and
// SVG pictures work wherever the system has librsvg 2.52 or newer. The few
// types below mirror its stable C interface (and the cairo and GIO calls it
// brings along), so nothing of librsvg is needed at build time either.
// [any thread] Looked up once, on first use; never unloaded (its filter
// threads live as long as the process).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pl::svg {

struct Handle;        // RsvgHandle
struct InputStream;   // GInputStream
struct Error;         // GError
struct CairoSurface;  // cairo_surface_t
struct Cairo;         // cairo_t

enum Unit : int { kPercent, kPx, kEm, kEx, kIn, kCm, kMm, kPt, kPc };
struct Length {
    double length;
    Unit unit;
};
struct Rectangle {
    double x, y, width, height;
};
using Bool = int;  // gboolean
constexpr int kCairoArgb32 = 0;
constexpr int kCairoSuccess = 0;

struct Library {
    Handle* (*newWithFlags)(int flags);
    void (*setDpi)(Handle*, double);
    InputStream* (*memoryInputStream)(const void* data, std::ptrdiff_t length, void (*destroy)(void*));
    Bool (*readStreamSync)(Handle*, InputStream*, void* cancellable, Error**);
    void (*getIntrinsicDimensions)(Handle*, Bool* hasWidth, Length* width, Bool* hasHeight, Length* height,
                                   Bool* hasViewBox, Rectangle* viewBox);
    Bool (*getIntrinsicSizeInPixels)(Handle*, double* width, double* height);
    Bool (*renderDocument)(Handle*, Cairo*, const Rectangle* viewport, Error**);
    void (*errorFree)(Error*);
    void (*objectUnref)(void*);
    int (*strideForWidth)(int format, int width);
    CairoSurface* (*surfaceForData)(unsigned char* data, int format, int width, int height, int stride);
    int (*surfaceStatus)(CairoSurface*);
    void (*surfaceFlush)(CairoSurface*);
    void (*surfaceDestroy)(CairoSurface*);
    Cairo* (*create)(CairoSurface*);
    int (*status)(Cairo*);
    void (*destroy)(Cairo*);
};

// The library's entry points, or null when this system has no usable librsvg.
const Library* library();

// What to install for SVG pictures on this system: the message a user sees
// when an SVG picture cannot be drawn because library() is null.
const char* missingLibraryMessage();

}  // namespace pl::svg
