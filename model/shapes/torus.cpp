// Torus: ring radius 0.7 and tube radius 0.3 around the Y axis.
#include "model/shapes/shape_mesh.h"

#include <cmath>

namespace pl::shapes {

// Sweeps a tube circle (rows) around the Y axis (columns), then closes the grid both ways and
// fills it with quads.
ImportedMesh torusMesh() {
    constexpr uint32_t kRows = 33, kColumns = 97;
    ImportedMesh mesh;
    for (uint32_t i = 0; i < kRows; ++i) {
        const float f = static_cast<float>(i) / 32.0f;
        const float theta = f * kTwoPi;  // around the tube
        const float cosTheta = std::cos(theta), sinTheta = std::sin(theta);
        for (uint32_t j = 0; j < kColumns; ++j) {
            const float g = static_cast<float>(j) / 96.0f;
            const float phi = g * kTwoPi;  // around the axis
            const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
            // Distance from the Y axis: 1.0 at theta 0, 0.4 at theta pi.
            const float ring = 0.7f + 0.3f * cosTheta;
            addVertex(mesh, {ring * cosPhi, 0.3f * sinTheta, -ring * sinPhi},
                      {cosTheta * cosPhi, sinTheta, -cosTheta * sinPhi}, g, 1.0f - f);
        }
    }
    // Both directions wrap, hence true; done before the quads so that their area and winding tests
    // see the final positions.
    closeGridSeams(mesh, 0, kRows, kColumns, true);
    addGridQuads(mesh, 0, kRows, kColumns);
    return mesh;
}

}  // namespace pl::shapes
