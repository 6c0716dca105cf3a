#include "import/svg_budget.h"

#include <nanosvg.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pl {
namespace {

constexpr uint64_t kSubsamples = 5;         // the rasteriser's sub-scanlines per pixel row
constexpr uint64_t kMaxCubicSegments = 2048;  // its flattening stops 11 halvings down
constexpr double kTessellationTolerance = 0.25;  // the rasteriser's, for round joins
// Farthest a gradient may reach, in its own units (0 to 1 across its colours)
// at the picture's far corner: far enough for any gradient that is drawn, and
// near enough that the square the radial gradient takes stays a float.
constexpr double kMaxGradientReach = 1e18;

uint64_t countOf(std::string_view text, std::string_view needle) {
    uint64_t found = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
        ++found;
    }
    return found;
}

bool usable(float value) { return std::isfinite(value) && std::fabs(double(value)) <= kMaxSvgCoordinate; }

// Segments the rasteriser's flattening makes of one cubic: it halves the
// curve until both control points lie within half a pixel (together) of the
// chord, and each halving quarters their distance, so a curve whose control
// points stray d pixels needs about sqrt(2 d) pieces, rounded up to a power of
// two (twice that, to be safe). A straight piece stays one edge.
uint64_t cubicSegments(const float* p, float scale) {
    const double chordX = double(p[6] - p[0]) * scale, chordY = double(p[7] - p[1]) * scale;
    const double chord = std::sqrt(chordX * chordX + chordY * chordY);
    double stray = 0.0;
    for (int k = 1; k <= 2; ++k) {
        const double x = double(p[k * 2] - p[0]) * scale, y = double(p[k * 2 + 1] - p[1]) * scale;
        stray += chord > 0.0 ? std::fabs(x * chordY - y * chordX) / chord : std::sqrt(x * x + y * y);
    }
    if (stray < 0.5) return 1;
    return std::min<uint64_t>(kMaxCubicSegments, 2 * uint64_t(std::ceil(std::sqrt(2.0 * stray))));
}

// Divisions of a round join or cap of this radius, as the rasteriser counts them.
uint64_t roundDivisions(double radius) {
    if (radius <= 0.0) return 2;
    const double step = 2.0 * std::acos(radius / (radius + kTessellationTolerance));
    return step > 0.0 ? std::max<uint64_t>(2, uint64_t(std::ceil(3.15 / step))) : kMaxCubicSegments;
}

struct PathCost {
    uint64_t segments = 0;  // flattened edges of the outline
    uint64_t corners = 0;   // curve ends, where a stroke puts a join
    double rise = 0.0;      // vertical run of the outline, in pixels
    double length = 0.0;    // length of the control polygons, in pixels
};

bool measurePaths(const NSVGshape& shape, float scale, PathCost& cost) {
    for (const NSVGpath* path = shape.paths; path; path = path->next) {
        if (path->npts < 1) continue;
        for (int i = 0; i < path->npts * 2; ++i) {
            if (!usable(path->pts[i] * scale)) return false;
        }
        for (int i = 0; i + 3 < path->npts; i += 3) {
            const float* p = &path->pts[i * 2];
            double polygon = 0.0;
            double rise = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double dx = double(p[k * 2 + 2] - p[k * 2]) * scale;
                const double dy = double(p[k * 2 + 3] - p[k * 2 + 1]) * scale;
                polygon += std::sqrt(dx * dx + dy * dy);
                rise += std::fabs(dy);
            }
            const uint64_t segments = cubicSegments(p, scale);
            cost.segments += segments;
            cost.corners += 1;
            cost.rise += rise;
            cost.length += polygon;
        }
        cost.corners += 2;
    }
    return true;
}

// Whether the rasteriser can colour every pixel of the picture with this
// paint. It takes each pixel's position back into the document (pixel / scale)
// and through the gradient's transform, and converts the result, clamped, to
// an index into its colour table: a transform that is not finite or reaches
// too far gives NaN there (infinity minus infinity), and a stop offset that is
// NaN (a length in em at a font size of zero) does the same to the table.
bool paintUsable(const NSVGpaint& paint, float scale, int32_t width, int32_t height) {
    if (paint.type != NSVG_PAINT_LINEAR_GRADIENT && paint.type != NSVG_PAINT_RADIAL_GRADIENT) return true;
    const NSVGgradient* gradient = paint.gradient;
    if (!gradient) return false;
    const double farthest = (double(std::max(width, height)) + 1.0) / scale;
    const float* t = gradient->xform;
    for (int row = 0; row < 2; ++row) {
        const double reach = (std::fabs(double(t[row])) + std::fabs(double(t[row + 2]))) * farthest +
                             std::fabs(double(t[row + 4]));
        if (!(reach <= kMaxGradientReach)) return false;
    }
    for (int i = 0; i < gradient->nstops; ++i) {
        if (std::isnan(gradient->stops[i].offset)) return false;
    }
    return true;
}

// Work of one fill or stroke pass, in about nanoseconds of this machine
// (bench/svg_cost): each row cleared and its sub-scanlines walked (150 us per
// pass at 2048 x 2048), each covered pixel filled five times and blended
// (16 ns), each edge flattened, sorted and activated (20 ns), each row an
// edge runs down (50 ns for its five sub-scanlines), and the re-sorting of
// the edges active on a row where they cross: up to the square of their
// number (25 ns each, from edges that all cross in one point).
uint64_t passWork(uint64_t edges, double rise, double coveredArea, int32_t width, int32_t height) {
    const double active = rise / height;
    return 10 * uint64_t(height) + uint64_t(width) * uint64_t(height) / 32 + 16 * uint64_t(coveredArea) +
           20 * edges + 50 * uint64_t(rise) + uint64_t(25 * active * active);
}

}  // namespace

bool svgBytesWithinBudget(const uint8_t* bytes, size_t count) {
    if (count > kMaxSvgBytes) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes), count);
    // Every element painted with a gradient gets its own copy of the stops.
    const uint64_t stops = countOf(text, "<stop");
    return stops == 0 || stops * countOf(text, "<") <= kMaxSvgStopCopies;
}

bool svgRasterWithinBudget(const NSVGimage& document, float scale, int32_t width, int32_t height) {
    uint64_t work = 0;
    const double widestStroke = 2.0 * std::max(width, height);
    for (const NSVGshape* shape = document.shapes; shape; shape = shape->next) {
        if (!(shape->flags & NSVG_FLAGS_VISIBLE)) continue;
        const bool filled = shape->fill.type != NSVG_PAINT_NONE;
        const bool stroked = shape->stroke.type != NSVG_PAINT_NONE && shape->strokeWidth * scale > 0.01f;
        if (!filled && !stroked) continue;
        PathCost cost;
        if (!measurePaths(*shape, scale, cost)) return false;
        for (float bound : shape->bounds) {
            if (!usable(bound * scale)) return false;
        }
        const double lineWidth = double(shape->strokeWidth) * scale;
        const double margin = stroked ? lineWidth : 0.0;
        const double coveredWidth = std::clamp((shape->bounds[2] - shape->bounds[0]) * scale + margin, 1.0, double(width));
        const double coveredHeight = std::clamp((shape->bounds[3] - shape->bounds[1]) * scale + margin, 1.0, double(height));
        const double coveredArea = coveredWidth * coveredHeight;
        if ((filled && !paintUsable(shape->fill, scale, width, height)) ||
            (stroked && !paintUsable(shape->stroke, scale, width, height))) {
            return false;
        }
        if (filled) {
            if (cost.segments > kMaxSvgEdgesPerPass) return false;
            work += passWork(cost.segments, cost.rise, coveredArea, width, height);
        }
        if (stroked) {
            if (!(lineWidth <= widestStroke)) return false;
            // Each dash is a stroke of its own with two caps.
            uint64_t pieces = 1;
            if (shape->strokeDashCount > 0) {
                double pattern = 0.0;
                for (int i = 0; i < shape->strokeDashCount; ++i) {
                    if (!usable(shape->strokeDashArray[i] * scale) || !std::isfinite(shape->strokeDashArray[i])) {
                        return false;
                    }
                    pattern += std::fabs(double(shape->strokeDashArray[i])) * scale;
                }
                if (!std::isfinite(shape->strokeDashOffset)) return false;
                const double dashes = pattern > 0.0 ? cost.length / pattern * shape->strokeDashCount : 0.0;
                if (!(dashes < double(kMaxSvgEdgesPerPass))) return false;
                pieces += uint64_t(dashes);
            }
            const double round = double(roundDivisions(lineWidth * 0.5));
            const double join = shape->strokeLineJoin == NSVG_JOIN_ROUND ? round : 4.0;
            const double cap = shape->strokeLineCap == NSVG_CAP_ROUND ? round : 4.0;
            const double strokeEdges = double(cost.segments) * 2 + double(cost.corners) * join + double(pieces) * (cap * 2 + 4);
            if (!(strokeEdges <= double(kMaxSvgEdgesPerPass))) return false;
            // Both sides of the outline run down its rows; each join and cap
            // adds a turn around a circle of the line's width.
            const double rise = cost.rise * 2 + double(cost.corners + pieces * 2) * 2 * std::min(lineWidth, double(height));
            work += passWork(uint64_t(strokeEdges), rise, coveredArea, width, height);
        }
        if (work > kMaxSvgRasterWork) return false;
    }
    return true;
}

}  // namespace pl
