// Sphere: radius 1, 33 rows from the bottom pole to the top one, 65 columns
// (the seam column repeated so that u runs 0..1).
#include "model/shapes/shape_mesh.h"

#include <cmath>

namespace pl::shapes {

ImportedMesh sphereMesh() {
    constexpr uint32_t kRows = 33, kColumns = 65;
    ImportedMesh mesh;
    for (uint32_t i = 0; i < kRows; ++i) {
        const float f = static_cast<float>(i) / 32.0f;
        const float theta = f * kPi;
        // Exact poles, so that their columns coincide and the quad rule sees them.
        const float y = f >= 1.0f ? 1.0f : -std::cos(theta);
        const float r = (f <= 0.0f || f >= 1.0f) ? 0.0f : std::sin(theta);
        for (uint32_t j = 0; j < kColumns; ++j) {
            const float g = static_cast<float>(j) / 64.0f;
            const float phi = g * kTwoPi;
            const Vec3 p{r * std::cos(phi), y, -r * std::sin(phi)};
            addVertex(mesh, p, p, g, 1.0f - f);
        }
    }
    closeGridSeams(mesh, 0, kRows, kColumns, false);
    addGridQuads(mesh, 0, kRows, kColumns);
    return mesh;
}

}  // namespace pl::shapes
