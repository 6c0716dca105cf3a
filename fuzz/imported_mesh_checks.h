// Checks shared by the model-reader fuzz targets: the record's contract after
// a load, and whether two loads of the same bytes gave the same record.
#pragma once

#include "import/imported_model.h"

#include <cstring>
#include <vector>

namespace pl {

// Byte-wise, so that NaN values compare equal to themselves.
template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool sameMeshes(const ImportedModel& a, const ImportedModel& b) {
    if (a.meshes.size() != b.meshes.size() || a.upAxis != b.upAxis) return false;
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const ImportedMesh& x = a.meshes[i];
        const ImportedMesh& y = b.meshes[i];
        if (!sameBytes(x.positions, y.positions) || !sameBytes(x.normals, y.normals) || !sameBytes(x.uvs, y.uvs) ||
            !sameBytes(x.colors, y.colors) || !sameBytes(x.indices, y.indices) ||
            !sameBytes(x.edgeFlags, y.edgeFlags) || x.isPoints != y.isPoints) {
            return false;
        }
    }
    return true;
}

// Per-vertex vectors are empty or one per vertex; triangles are whole, with
// one edge-flag byte each when flags are given; a point set has no indices.
inline bool meshContractHolds(const ImportedMesh& mesh) {
    const size_t vertices = mesh.positions.size() / 3;
    if (mesh.positions.size() % 3 != 0 || vertices == 0) return false;
    if (!mesh.normals.empty() && mesh.normals.size() != vertices * 3) return false;
    if (!mesh.uvs.empty() && mesh.uvs.size() != vertices * 2) return false;
    if (!mesh.colors.empty() && mesh.colors.size() != vertices) return false;
    if (mesh.indices.size() % 3 != 0) return false;
    if (!mesh.edgeFlags.empty() && mesh.edgeFlags.size() != mesh.indices.size() / 3) return false;
    for (uint8_t flags : mesh.edgeFlags) {
        if (flags & ~6u) return false;  // a fan never flags the edge opposite its first corner
    }
    return !mesh.isPoints || mesh.indices.empty();
}

}  // namespace pl
