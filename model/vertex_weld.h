// Welding of vertices by position, shared by the vertex-set build. Internal
// to the model build.
#pragma once

#include <cstdint>
#include <vector>

namespace pl {

// Gives every vertex a weld id: vertices whose positions are bit-identical
// (with -0.0 read as +0.0) share one id, and ids are numbered 0, 1, 2, ... in
// order of first occurrence over vertices 0..vertexCount-1. positions holds 3
// floats per vertex. Fills weldIds (resized to vertexCount) and returns the
// number of ids. Allocates a temporary hash table of 8 to 24 bytes per distinct
// position (at least 3 bytes per vertex).
uint32_t weldPositions(const float* positions, uint32_t vertexCount, std::vector<uint32_t>& weldIds);

}  // namespace pl
