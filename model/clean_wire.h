// The clean wire of a triangle mesh: a lighter, better-shaped triangulation of
// the same surface for the wireframe modes, whose flat interior edges are
// hidden. Used by deriveWireAndPoints; the pieces are exposed for tests.
#pragma once

#include "model/built_model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl {

// Target triangle count of the clean wire: floor(area / wireTriangleArea),
// at least 12. Non-finite or huge ratios saturate (no simplification then).
uint64_t cleanWireTargetTriangles(double area, double wireTriangleArea);

// Simplifies validTriangles toward 3 * target indices (error 0.08) over a list
// welded by identical positions, so uv and normal seams do not block it.
// Returns the kept list: the exact result when it holds at most 6 * target
// indices; else, for lists of 450,000 indices or more, a sloppy (grid) result;
// else an empty list. Lists of 450,000 indices or more, when over 32 times the
// target, are first thinned by vertex clustering toward 16 times the target
// (wire_clustering.h), a fraction of the exact simplifier's time on millions
// of triangles. A thinned result under a quarter of the target, or with flat
// regions folded over themselves (more than one in 200 triangles in one plane
// with a neighbour facing apart), is refused: the list is clustered again 4
// and then 16 times finer, and at last the whole list is simplified.
std::vector<uint32_t> simplifyForWire(const std::vector<uint32_t>& validTriangles,
                                      const std::vector<float>& positions, uint64_t target);

// Delaunay-style flips on a nearly flat triangle list (three indices per
// triangle into positions, 3 floats per vertex): up to 6 passes, each flipping
// interior edges whose opposite angles sum beyond pi + 1e-4, when both
// triangles are nearly coplanar (normal dot >= 0.94), neither folds over and
// the new diagonal is not an edge already. Returns the number of flips.
size_t flipEdgesTowardDelaunay(std::vector<uint32_t>& triangles, const std::vector<float>& positions);

// True when some triangle of the list is a sliver: 6 x its area is below the
// square of its longest edge (mesh space).
bool hasThinTriangle(const std::vector<uint32_t>& triangles, const std::vector<float>& positions);

// Fills sets.wireVertices/wireSkinVertices from the mesh and its valid
// triangle list (see deriveWireAndPoints); leaves them empty when the main set
// should serve as the wireframe.
void deriveCleanWire(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles, double area,
                     double wireTriangleArea, DerivedSets& sets);

}  // namespace pl
