// Whether a triangle mesh can ever show its back faces. A closed surface wound
// outward hides every back face from a camera outside it, so the model pass may
// cull them even with Double Sided on. Internal to the model build; exposed for
// tests.
#pragma once

#include "model/built_model.h"

#include <cstdint>
#include <vector>

namespace pl {

// triangles: index triples into mesh.positions, all in range (validTriangles).
// Closed means: after welding by identical positions, every edge of a triangle
// with three distinct corners is used exactly twice, once in each direction,
// and every edge-connected part encloses a positive volume (counter-clockwise
// seen from outside). Also measures the mesh-space bounding sphere and whether
// every vertex colour is opaque. Working memory: about 30 bytes a triangle.
// [loader thread or caller's thread] Deterministic.
SurfaceClosure measureClosure(const ImportedMesh& mesh, const std::vector<uint32_t>& triangles);

}  // namespace pl
