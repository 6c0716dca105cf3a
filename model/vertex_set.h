// Vertex sets: one imported mesh turned into flat, unindexed records, three
// per triangle (or one per point), each corner carrying its piece's centre and
// normal, barycentric bytes with the interior diagonals hidden, and smooth
// normals with a 50 degree crease where the file gives none.
#pragma once

#include "model/built_model.h"
#include "model/work_split.h"

#include <cstdint>
#include <vector>

namespace pl {

// Turns one imported mesh into unindexed per-corner records; adds the triangles kept
// to triangleCounter. indexList, when given, replaces the mesh's own indices (the
// mesh's edge flags are then ignored and flat slivers are hidden too); cleanWire
// hides every flat interior edge of such a list. Also copies isPoints, hasUVs,
// material, node, skin, screen and logo from the mesh into out. split, when
// given, takes part of the work on a second thread; the records are the same.
// [loader thread or caller's thread] Allocates only the two output arrays.
void buildVertexSet(const ImportedMesh& mesh, BuiltPrimitive& out, uint64_t& triangleCounter,
                    const std::vector<uint32_t>* indexList = nullptr, bool cleanWire = false,
                    WorkSplit* split = nullptr);

}  // namespace pl
