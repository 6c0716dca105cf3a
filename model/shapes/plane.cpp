// Plane: 16:9 in the XY plane, facing +Z.
#include "model/shapes/shape_mesh.h"

namespace pl::shapes {

ImportedMesh planeMesh() {
    // 32 by 18 cells match the 16:9 shape, so each cell is square, about 0.111 on a side. Rows run
    // from bottom to top while v falls from 1 to 0.
    constexpr uint32_t kRows = 19, kColumns = 33;
    ImportedMesh mesh;
    for (uint32_t i = 0; i < kRows; ++i) {
        const float y = 2.0f * static_cast<float>(i) / 18.0f - 1.0f;
        for (uint32_t j = 0; j < kColumns; ++j) {
            const float x = (2.0f * static_cast<float>(j) / 32.0f - 1.0f) * 1.7777778f;
            addVertex(mesh, {x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, static_cast<float>(j) / 32.0f,
                      1.0f - static_cast<float>(i) / 18.0f);
        }
    }
    addGridQuads(mesh, 0, kRows, kColumns);
    return mesh;
}

}  // namespace pl::shapes
