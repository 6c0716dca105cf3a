// The closure measure: which meshes hide their back faces from every camera
// outside them, and the bounding sphere and colour opacity that come with it.
#include "model/closed_surface.h"
#include "model/shapes/shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace pl {
namespace {

using Corner = std::array<float, 3>;

// The unit cube around (ox, oy, oz) as a triangle soup, counter-clockwise seen
// from outside: three unshared vertices per triangle, so only welding joins it.
void addCube(ImportedMesh& mesh, float ox, float oy, float oz, bool inward = false) {
    // Corner numbers are three bits: 4 picks the side in x, 2 in y and 1 in z, so corner 6 is
    // (+0.5, +0.5, -0.5) from the centre. Each row walks round one face so that its normal points
    // outward; the first row is the face at x = -0.5.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    auto corner = [&](int i) {
        return Corner{ox + ((i & 4) ? 0.5f : -0.5f), oy + ((i & 2) ? 0.5f : -0.5f), oz + ((i & 1) ? 0.5f : -0.5f)};
    };
    auto add = [&](int a, int b, int c) {
        // Swapping two corners reverses the winding, so the triangle faces inward while its
        // positions stay the same.
        if (inward) std::swap(b, c);
        for (int i : {a, b, c})
            for (float x : corner(i)) mesh.positions.push_back(x);
    };
    for (const auto& f : faces) {
        // Both triangles share the diagonal f[0] to f[2] and run along it in opposite directions.
        // A face appends 2 x 9 = 18 floats, which the tests that cut faces or triangles off the
        // end depend on.
        add(f[0], f[1], f[2]);
        add(f[0], f[2], f[3]);
    }
}

// Numbers the vertices 0, 1, 2 and so on, so that no two triangles share an index and edges can be
// matched by position only.
std::vector<uint32_t> soupList(const ImportedMesh& mesh) {
    std::vector<uint32_t> list(mesh.positions.size() / 3);
    for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<uint32_t>(i);
    return list;
}

TEST(ClosedSurface, TellsClosedOutwardMeshesFromTheRest) {
    struct Case {
        const char* name;
        // Changes a mesh that already holds one outward cube at the origin.
        void (*edit)(ImportedMesh&);
        bool closed;
    };
    // Resizing by 18 floats drops the last face, and the swap exchanges the second and third
    // corners of the first triangle.
    const Case cases[] = {
        {"cube", [](ImportedMesh&) {}, true},
        {"two apart", [](ImportedMesh& m) { addCube(m, 3.0f, 0.0f, 0.0f); }, true},
        {"cube inside out", [](ImportedMesh& m) { m.positions.clear(), addCube(m, 0.0f, 0.0f, 0.0f, true); }, false},
        {"one part inside out", [](ImportedMesh& m) { addCube(m, 3.0f, 0.0f, 0.0f, true); }, false},
        {"a face missing", [](ImportedMesh& m) { m.positions.resize(m.positions.size() - 18); }, false},
        {"one triangle turned",
         [](ImportedMesh& m) { std::swap_ranges(m.positions.begin() + 3, m.positions.begin() + 6, m.positions.begin() + 6); },
         false},
        {"a triangle twice",
         [](ImportedMesh& m) { m.positions.insert(m.positions.end(), m.positions.begin(), m.positions.begin() + 9); },
         false},
        {"a zero-area sliver added",
         [](ImportedMesh& m) {
             // The first two points coincide and both ends are existing cube corners, so the
             // sliver has no area and must not count as an opening.
             const float sliver[9] = {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
             m.positions.insert(m.positions.end(), sliver, sliver + 9);
         },
         true},
    };
    for (const Case& c : cases) {
        ImportedMesh mesh;
        addCube(mesh, 0.0f, 0.0f, 0.0f);
        c.edit(mesh);
        // The list is made after the edit because the vertex count may have changed.
        EXPECT_EQ(measureClosure(mesh, soupList(mesh)).closedOutward, c.closed) << c.name;
    }
}

TEST(ClosedSurface, AFlatSheetFoldedOntoItselfIsNotClosed) {
    // A square with both sides: every edge is used once each way, no volume.
    ImportedMesh mesh;
    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The last two triangles repeat the first two with reversed winding, so matching edge
    // directions alone cannot reject this mesh.
    const int triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (const auto& t : triangles)
        for (int k : t) mesh.positions.insert(mesh.positions.end(), quad[k], quad[k] + 3);
    EXPECT_FALSE(measureClosure(mesh, soupList(mesh)).closedOutward);
}

TEST(ClosedSurface, MeasuresTheSphereAndColourOpacity) {
    ImportedMesh mesh;
    addCube(mesh, 10.0f, 0.0f, 0.0f);
    SurfaceClosure closure = measureClosure(mesh, soupList(mesh));
    EXPECT_FLOAT_EQ(closure.center[0], 10.0f);
    // Half the diagonal of a unit cube: sqrt(3 x 0.25), about 0.866.
    EXPECT_NEAR(closure.radius, std::sqrt(0.75f), 1e-4f);
    EXPECT_TRUE(closure.opaqueColors);

    mesh.colors.assign(mesh.positions.size() / 3, 0xFF00FF00u);
    EXPECT_TRUE(measureClosure(mesh, soupList(mesh)).opaqueColors);
    // Lowers the top byte, the alpha, from 255 to 254 on one of the 36 vertices, which is enough
    // to lose opacity.
    mesh.colors[5] = 0xFE00FF00u;
    EXPECT_FALSE(measureClosure(mesh, soupList(mesh)).opaqueColors);
}

TEST(ClosedSurface, TheBuildGivesEachPrimitiveItsClosure) {
    ImportedModel record;
    record.meshes.resize(2);
    addCube(record.meshes[0], 0.0f, 0.0f, 0.0f);
    addCube(record.meshes[1], 2.0f, 0.0f, 0.0f);
    record.meshes[1].positions.resize(record.meshes[1].positions.size() - 9);  // a hole
    const auto model = buildModel(std::move(record), "cubes", "");
    ASSERT_EQ(model->primitives.size(), 2u);
    EXPECT_TRUE(model->primitives[0].closure.closedOutward);
    EXPECT_FALSE(model->primitives[1].closure.closedOutward);
    // The removed triangle's corners are still used by other faces, so the hole leaves the centre
    // where it was.
    EXPECT_FLOAT_EQ(model->primitives[1].closure.center[0], 2.0f);
}

TEST(ClosedSurface, TheSolidShapesCloseExactlyAtTheirSeams) {
    // Their grids wrap around (and the cylinder's caps meet its side) at
    // bit-identical positions; the plane is an open sheet.
    for (int shape : {kShapeCube, kShapeSphere, kShapeGeodesic, kShapeTorus, kShapeTorusKnot, kShapeCylinder,
                      kShapeCone, kShapePlane}) {
        const auto model = buildShape(shape);
        // Guards the primitives[0] access below; a failure here ends the test, leaving later
        // shapes unchecked.
        ASSERT_TRUE(model && model->primitives.size() == 1);
        EXPECT_EQ(model->primitives[0].closure.closedOutward, shape != kShapePlane) << "shape " << shape;
    }
}

}  // namespace
}  // namespace pl
