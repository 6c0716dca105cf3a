// Vertex clustering: a fast, coarse thinning of a very large triangle list
// before the exact simplifier makes its clean wire. Internal to the clean wire.
#pragma once

#include <cstdint>
#include <vector>

namespace pl {

// Thins triangles (three indices per triangle into positions, 3 floats per
// vertex) toward about targetTriangles: every vertex falls into a cell of a
// uniform grid sized from the list's area, each cell keeps the one vertex
// whose position best fits the planes of the triangles around the cell (least
// quadric error), and each triangle is mapped to its corners' cells. Triangles
// with two corners in one cell vanish, a repeated triangle is kept once, and
// one that also occurs turned over goes with its twin (a flap of no
// thickness). Returns indices into the same positions, so the kept vertices
// are original ones and vertices at one position share a cell.
// Deterministic. Allocates about 4 bytes per vertex plus the result.
std::vector<uint32_t> clusterTriangles(const std::vector<uint32_t>& triangles, const std::vector<float>& positions,
                                       uint64_t targetTriangles);

}  // namespace pl
