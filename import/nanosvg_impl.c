/* The SVG parser and rasteriser, compiled once here from their two headers
 * (as Debian ships them inside another library's source, which feeds them its
 * own C runtime: the standard one is included here instead) so that they
 * build with our flags, sanitizers and fuzzing included, and the plug-in
 * carries no extra shared library. The headers are staged by
 * third_party/CMakeLists.txt with the patches of third_party/patches applied. */
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>

#define SDLCALL /* the qsort comparator's calling convention in the staged copy */
#define NANOSVG_ALL_COLOR_KEYWORDS /* every named colour, not just the basic sixteen */
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>
