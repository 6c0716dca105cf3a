// The two extra vertex sets of a triangle mesh: a clean wire (a lighter,
// better-shaped triangulation whose flat interior edges are hidden) and a
// surface point cloud at a density tied to the model's size.
#pragma once

#include "model/built_model.h"

#include <cstdint>
#include <vector>

namespace pl {

// What the model build has measured for one mesh and the whole model.
struct SurfaceSampling {
    double area = 0.0;             // the mesh's area after its placement matrix
    Matrix4 placement;             // node world matrix when the mesh has a node and no skin
    double wireTriangleArea = 0.0; // Aw = 0.433 (D / 34)^2
    double pointArea = 0.0;        // Ap = (D / 110)^2
    bool fullWire = false;         // the file asks for the full wireframe: no clean wire
};

// validTriangles: the mesh's index triples that are in range and pairwise
// different (consecutive vertex triples for an unindexed mesh). Fills
// sets.wireVertices/wireSkinVertices and pointVertices/pointSkinVertices;
// either may stay empty. Adds nothing to any triangle count.
// [loader thread or caller's thread] Deterministic: same mesh, same sets.
void deriveWireAndPoints(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles,
                         const SurfaceSampling& sampling, DerivedSets& sets);

}  // namespace pl
