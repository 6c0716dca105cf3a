// What one SVG document may cost to parse and rasterise, and the checks that
// keep a hostile document from taking the decoding thread or the process's
// memory: one on the bytes before the parser sees them, one on the parsed
// document before the rasteriser sees it.
// [any thread] No state.
#pragma once

#include <cstddef>
#include <cstdint>

struct NSVGimage;

namespace pl {

// Limits, measured on this machine with bench/svg_cost (see the README's
// SVG section): at these figures the costliest accepted documents of each
// kind take about a second to parse and rasterise and stay under about
// 110 MB (the 4 MB of path text: 0.45 s to parse, 0.5 s to draw, 101 MB).
inline constexpr size_t kMaxSvgBytes = 4u << 20;                   // parse time and memory grow with the bytes
inline constexpr uint64_t kMaxSvgStopCopies = uint64_t{1} << 22;   // gradient stops times elements
inline constexpr uint64_t kMaxSvgEdgesPerPass = uint64_t{1} << 20;  // one fill or stroke of one shape
inline constexpr uint64_t kMaxSvgRasterWork = 1'200'000'000;       // about nanoseconds: see svgRasterWithinBudget
inline constexpr double kMaxSvgCoordinate = 1 << 20;               // output pixels from the origin

// False when the bytes alone show the document would cost too much: more than
// kMaxSvgBytes, or gradient stops that the parser would copy into every
// element painted with them beyond kMaxSvgStopCopies (stops times elements;
// both counted in the text).
bool svgBytesWithinBudget(const uint8_t* bytes, size_t count);

// False when rasterising the parsed document at this scale onto a width x
// height picture would cost too much, or would feed the rasteriser numbers it
// does not survive: a coordinate or dash that is not finite or lies beyond
// kMaxSvgCoordinate output pixels, a stroke wider than twice the picture's
// longer side (its round joins are cut into thousands of edges each), or a
// gradient whose transform is not finite or reaches too far across the
// picture, or whose stop offsets are not numbers. The work is estimated from
// each path's control polygon the way the rasteriser flattens and fills it,
// weighted by what each step cost here: per painted pass, every row cleared
// and walked, the covered area of the pass's bounds filled and blended, each
// edge made and sorted, each row an edge crosses, and a share of the square of
// the edges for the re-sorting of edges that cross; strokes add their joins,
// caps and dashes. Bounds: kMaxSvgEdgesPerPass and kMaxSvgRasterWork.
bool svgRasterWithinBudget(const NSVGimage& document, float scale, int32_t width, int32_t height);

}  // namespace pl
