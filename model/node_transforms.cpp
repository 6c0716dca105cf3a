// Rest-pose node transforms: local matrices from translation, rotation and
// scale, and world matrices accumulated parent first.
#include "model/node_transforms.h"

namespace pl {

// Element (row, col) is stored at m[col * 4 + row]. The product moves a point by b first and then
// by a, so a parent's matrix belongs on the left.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    }
    return r;
}

Matrix4 composeTRS(const float translation[3], const float rotation[4], const float scale[3]) {
    const float x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
    // Rotation matrix of the quaternion as given: a non-unit quaternion also scales.
    const float r[9] = {
        1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w),        2.0f * (x * z - y * w),         // column 0
        2.0f * (x * y - z * w),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w),         // column 1
        2.0f * (x * z + y * w),        2.0f * (y * z - x * w),        1.0f - 2.0f * (x * x + y * y),  // column 2
    };
    Matrix4 m;
    for (int col = 0; col < 3; ++col) {
        // Scaling a whole rotation column by its own axis's factor applies the scale before the
        // rotation, along the node's local axes.
        for (int row = 0; row < 3; ++row) m.m[col * 4 + row] = r[col * 3 + row] * scale[col];
        m.m[col * 4 + 3] = 0.0f;
    }
    m.m[12] = translation[0];
    m.m[13] = translation[1];
    m.m[14] = translation[2];
    m.m[15] = 1.0f;
    return m;
}

void worldMatrices(const std::vector<ImportedNode>& nodes, const std::vector<int32_t>& nodeOrder,
                   std::vector<Matrix4>& world) {
    const size_t count = nodes.size();
    // A node that nodeOrder doesn't list keeps this default matrix, since the loop below writes
    // only the entries it visits.
    world.assign(count, Matrix4{});
    for (const int32_t index : nodeOrder) {
        if (index < 0 || static_cast<size_t>(index) >= count) continue;
        const ImportedNode& node = nodes[index];
        Matrix4 local;
        if (node.hasMatrix) {
            for (int i = 0; i < 16; ++i) local.m[i] = node.matrix[i];
        } else {
            local = composeTRS(node.translation, node.rotation, node.scale);
        }
        const int32_t parent = node.parent;
        // Reads the parent's finished world matrix, which is why parents must come first in
        // nodeOrder: a child visited earlier would be combined with the default matrix assigned
        // above, and nothing would correct it later.
        world[index] = (parent >= 0 && static_cast<size_t>(parent) < count) ? multiply(world[parent], local) : local;
    }
}

}  // namespace pl
