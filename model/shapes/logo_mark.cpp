// The logo mark's record, copied from the constant mesh.
#include "model/shapes/logo_mark_data.h"
#include "model/shapes/shape_mesh.h"

#include <cstring>
#include <iterator>

namespace pl::shapes {

ImportedMesh logoMarkMesh() {
    ImportedMesh mesh;
    mesh.positions.assign(std::begin(kLogoMarkPositions), std::end(kLogoMarkPositions));
    mesh.normals.assign(std::begin(kLogoMarkNormals), std::end(kLogoMarkNormals));
    mesh.uvs.assign(std::begin(kLogoMarkUVs), std::end(kLogoMarkUVs));
    // Colours are bytes R, G, B, A in memory, whatever the machine's byte order.
    mesh.colors.resize(kLogoMarkVertexCount);
    std::memcpy(mesh.colors.data(), kLogoMarkColors, sizeof kLogoMarkColors);
    mesh.indices.assign(std::begin(kLogoMarkIndices), std::end(kLogoMarkIndices));
    mesh.edgeFlags.assign(kLogoMarkTriangleCount, 0);
    return mesh;
}

}  // namespace pl::shapes
