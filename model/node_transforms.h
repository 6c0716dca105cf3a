// Node transforms of the rest pose: each node's local matrix from its
// translation, rotation and scale (or its own matrix), and world matrices in
// parent-first order.
#pragma once

#include "import/imported_model.h"

#include <cstdint>
#include <vector>

namespace pl {

// Column-major product a * b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

// Column-major T * R(q) * S from a translation, a quaternion (x, y, z, w), used as
// given (not normalised), and a scale.
Matrix4 composeTRS(const float translation[3], const float rotation[4], const float scale[3]);

// World matrix per node, visiting nodes in nodeOrder (parents first); a node
// whose parent is out of range is a root. Fills world (resized to nodes.size()).
void worldMatrices(const std::vector<ImportedNode>& nodes, const std::vector<int32_t>& nodeOrder,
                   std::vector<Matrix4>& world);

}  // namespace pl
