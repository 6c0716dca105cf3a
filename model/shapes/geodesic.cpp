// Geodesic: an icosahedron whose faces are each cut into four, pushed onto the
// unit sphere and shaded flat.
#include "model/shapes/shape_mesh.h"

namespace pl::shapes {

ImportedMesh geodesicMesh() {
    // The golden ratio, which makes all edges of the icosahedron equally long.
    constexpr float t = 1.618034f;
    static constexpr Vec3 kCorners[12] = {
        {-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
        {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1},
    };
    static constexpr uint8_t kFaces[20][3] = {
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
    };
    ImportedMesh mesh;
    for (const auto& face : kFaces) {
        const Vec3 a = kCorners[face[0]], b = kCorners[face[1]], c = kCorners[face[2]];
        // Midpoints are still on the flat face; addSphereTriangle pushes them out to the sphere.
        // Neighbouring faces compute a shared edge's midpoint from the same two corners, so their
        // surfaces meet there.
        const Vec3 ab = 0.5f * (a + b), bc = 0.5f * (b + c), ca = 0.5f * (c + a);
        // Three corner triangles and the middle one, all wound like the original face: 20 faces
        // give 80 triangles with 240 unshared vertices.
        addSphereTriangle(mesh, a, ab, ca);
        addSphereTriangle(mesh, ab, b, bc);
        addSphereTriangle(mesh, ca, bc, c);
        addSphereTriangle(mesh, ab, bc, ca);
    }
    return mesh;
}

}  // namespace pl::shapes
