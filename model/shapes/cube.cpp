// Cube: edge length 2 around the origin, each face a 7 x 7 grid of vertices.
#include "model/shapes/shape_mesh.h"

namespace pl::shapes {

ImportedMesh cubeMesh() {
    struct Face {
        Vec3 n, u, v;
    };
    static constexpr Face kFaces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    constexpr uint32_t kSide = 7;
    ImportedMesh mesh;
    for (const Face& face : kFaces) {
        const uint32_t base = static_cast<uint32_t>(mesh.positions.size() / 3);
        for (uint32_t i = 0; i < kSide; ++i) {
            // Symmetric about 0, so that faces meeting at an edge agree exactly.
            const float s = static_cast<float>(2 * static_cast<int>(i) - 6) / 6.0f;
            for (uint32_t j = 0; j < kSide; ++j) {
                const float t = static_cast<float>(2 * static_cast<int>(j) - 6) / 6.0f;
                addVertex(mesh, face.n + t * face.u + s * face.v, face.n, static_cast<float>(j) / 6.0f,
                          1.0f - static_cast<float>(i) / 6.0f);
            }
        }
        addGridQuads(mesh, base, kSide, kSide);
    }
    return mesh;
}

}  // namespace pl::shapes
