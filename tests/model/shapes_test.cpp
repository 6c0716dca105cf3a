// The procedural shapes and the logo mark: the generated records (counts,
// winding against the normals, the quad and pole rules, edge flags) and the
// shared built models.
#include "model/shapes/logo_mark_data.h"
#include "model/shapes/shape_mesh.h"
#include "model/shapes/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <latch>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace pl {
namespace {

using shapes::Vec3;

// One row of the expected-results table. kind selects the shape and label is compared with the
// built model's sourcePath. The two counts are literals, so a change to a shape's grid has to be
// matched here by hand.
struct ShapeCase {
    int kind;
    const char* label;
    size_t vertices;
    size_t triangles;
};

// The counts follow from the grids. The sphere has 33 rows of 65 vertices, 2145, and 32 * 64 quads
// make 4096 triangles, less 64 degenerate halves at each pole: 3968. The cylinder has 441 side and
// 490 cap vertices, 931 together.
const ShapeCase kShapeCases[] = {
    {kShapeCube, "Cube", 294, 432},         {kShapeSphere, "Sphere", 2145, 3968},
    {kShapeGeodesic, "Geodesic", 240, 80},  {kShapeTorus, "Torus", 3201, 6144},
    {kShapeTorusKnot, "Torus Knot", 3417, 6400}, {kShapeCylinder, "Cylinder", 931, 1440},
    {kShapeCone, "Cone", 882, 1440},        {kShapePlane, "Plane", 627, 1152},
};

// Takes the single mesh out of a fresh record. A record without meshes fails the expectation and
// yields an empty mesh, so the caller carries on with zero counts instead of indexing past the
// end.
ImportedMesh meshOf(int kind) {
    ImportedModel record = shapes::shapeRecord(kind);
    EXPECT_EQ(record.meshes.size(), 1u);
    return record.meshes.empty() ? ImportedMesh{} : std::move(record.meshes[0]);
}

// Positions are flat x, y, z floats. The division would hide a stray one or two floats at the end,
// which is why the layout test checks the remainder separately.
size_t vertexCount(const ImportedMesh& mesh) { return mesh.positions.size() / 3; }
size_t triangleCount(const ImportedMesh& mesh) { return mesh.indices.size() / 3; }

// Cross product of the two edges leaving corner 0, not normalised: its direction follows the
// winding and its length is twice the area, so a degenerate triangle gives zero.
Vec3 triangleCross(const ImportedMesh& mesh, size_t t) {
    const Vec3 a = shapes::positionAt(mesh, mesh.indices[3 * t]);
    return shapes::cross(shapes::positionAt(mesh, mesh.indices[3 * t + 1]) - a,
                         shapes::positionAt(mesh, mesh.indices[3 * t + 2]) - a);
}

// Left unnormalised because callers use just the sign of its dot product with the face's cross
// product.
Vec3 normalSum(const ImportedMesh& mesh, size_t t) {
    return shapes::normalAt(mesh, mesh.indices[3 * t]) + shapes::normalAt(mesh, mesh.indices[3 * t + 1]) +
           shapes::normalAt(mesh, mesh.indices[3 * t + 2]);
}

// Compares exactly, without a tolerance: two separate vertices match when their coordinates are
// equal, whatever their normals and uvs are.
bool samePosition(const ImportedMesh& mesh, uint32_t i, uint32_t j) {
    const Vec3 a = shapes::positionAt(mesh, i), b = shapes::positionAt(mesh, j);
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Edge k of triangle t, as (vertex, vertex): the edge opposite corner k.
std::pair<uint32_t, uint32_t> edgeOpposite(const ImportedMesh& mesh, size_t t, int k) {
    // For k = 1 this is (corner 2, corner 0), for k = 2 (corner 0, corner 1). An edge flag uses
    // the same numbering as bits: 2 is 1 << 1 and 4 is 1 << 2, each hiding the edge opposite that
    // corner.
    return {mesh.indices[3 * t + (k + 1) % 3], mesh.indices[3 * t + (k + 2) % 3]};
}

// ------------------------------------------------------------ the records --

TEST(ShapeRecords, CountsAndLayoutOfEveryShape) {
    for (const ShapeCase& shape : kShapeCases) {
        SCOPED_TRACE(shape.label);
        const ImportedModel record = shapes::shapeRecord(shape.kind);
        EXPECT_TRUE(record.materials.empty() && record.images.empty() && record.nodes.empty());
        EXPECT_TRUE(record.animations.empty() && record.skins.empty());
        EXPECT_EQ(record.upAxis, 1);
        EXPECT_FALSE(record.hideLogo || record.fullWire);
        EXPECT_EQ(record.videoMap, 0);
        // Has to be fatal, since the next line indexes the first mesh.
        ASSERT_EQ(record.meshes.size(), 1u);
        const ImportedMesh& mesh = record.meshes[0];
        EXPECT_EQ(vertexCount(mesh), shape.vertices);
        EXPECT_EQ(triangleCount(mesh), shape.triangles);
        EXPECT_EQ(mesh.positions.size() % 3, 0u);
        EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
        EXPECT_EQ(mesh.uvs.size(), 2 * vertexCount(mesh));
        // Flags are stored one per triangle, not one per edge or corner, so they must stay
        // parallel to the index triples.
        EXPECT_EQ(mesh.edgeFlags.size(), triangleCount(mesh));
        EXPECT_TRUE(mesh.colors.empty() && mesh.joints.empty() && mesh.weights.empty());
        EXPECT_FALSE(mesh.isPoints || mesh.logo);
        EXPECT_EQ(mesh.material, -1);
        EXPECT_EQ(mesh.node, -1);
        EXPECT_EQ(mesh.skin, -1);
        EXPECT_EQ(mesh.screen, 0);
        for (uint32_t index : mesh.indices) ASSERT_LT(index, vertexCount(mesh));
    }
    // Kinds 0 and 9 match no row of the table. They give a record with no meshes rather than some
    // default shape.
    EXPECT_TRUE(shapes::shapeRecord(0).meshes.empty());
    EXPECT_TRUE(shapes::shapeRecord(9).meshes.empty());
}

// The quad rule's promise: every triangle is wound so that its face normal
// agrees with its vertex normals, which point outwards on every shape.
TEST(ShapeRecords, EveryTriangleFacesAlongItsNormals) {
    for (const ShapeCase& shape : kShapeCases) {
        SCOPED_TRACE(shape.label);
        const ImportedMesh mesh = meshOf(shape.kind);
        // Counted instead of asserted in the loop, so a failure reports how many triangles are
        // wound wrongly. The <= also counts a triangle with no area, whose cross product is zero.
        size_t wrong = 0;
        for (size_t t = 0; t < triangleCount(mesh); ++t)
            if (shapes::dot(triangleCross(mesh, t), normalSum(mesh, t)) <= 0.0f) ++wrong;
        EXPECT_EQ(wrong, 0u);
        for (size_t v = 0; v < vertexCount(mesh); ++v) {
            const Vec3 n = shapes::normalAt(mesh, static_cast<uint32_t>(v));
            ASSERT_NEAR(shapes::dot(n, n), 1.0f, 1e-5f) << "vertex " << v;
        }
    }
}

// Outward: the normals of a closed shape point away from its centre.
TEST(ShapeRecords, ClosedShapesHaveOutwardNormals) {
    // The test works because the origin lies inside these shapes. The torus and the knot cannot
    // join the list: on the inner side of a tube the normal points back towards the middle, making
    // the product negative. On the plane, which passes through the origin, the product would be
    // zero.
    for (int kind : {kShapeCube, kShapeSphere, kShapeGeodesic, kShapeCylinder, kShapeCone}) {
        SCOPED_TRACE(kind);
        const ImportedMesh mesh = meshOf(kind);
        for (size_t v = 0; v < vertexCount(mesh); ++v) {
            const Vec3 p = shapes::positionAt(mesh, static_cast<uint32_t>(v));
            const Vec3 n = shapes::normalAt(mesh, static_cast<uint32_t>(v));
            // A cap's centre sits on the axis: its normal is along Y, as is the point.
            ASSERT_GT(shapes::dot(p, n), 0.0f) << "vertex " << v;
        }
    }
}

// Every quad of the flat-faced grids hides its diagonal: flags 2 and 4 in pairs,
// each naming an edge that the pair shares.
TEST(ShapeRecords, GridDiagonalsAreHidden) {
    // These four grids have no collapsed rows, so each quad keeps both triangles and quad q owns
    // triangles 2q and 2q + 1. A single dropped half would shift all later pairs, so the sphere,
    // cylinder and cone cannot be checked with this stride.
    for (int kind : {kShapeCube, kShapeTorus, kShapeTorusKnot, kShapePlane}) {
        SCOPED_TRACE(kind);
        const ImportedMesh mesh = meshOf(kind);
        ASSERT_EQ(triangleCount(mesh) % 2, 0u);
        for (size_t t = 0; t < triangleCount(mesh); t += 2) {
            ASSERT_EQ(mesh.edgeFlags[t], 2) << "triangle " << t;
            ASSERT_EQ(mesh.edgeFlags[t + 1], 4) << "triangle " << t + 1;
            // For a quad split into a b c and a c d, the edge opposite corner 1 of the first is
            // (c, a) and the edge opposite corner 2 of the second is (a, c). The same diagonal
            // appears in opposite directions, hence the comparison both ways round.
            const auto first = edgeOpposite(mesh, t, 1), second = edgeOpposite(mesh, t + 1, 2);
            EXPECT_TRUE((first.first == second.first && first.second == second.second) ||
                        (first.first == second.second && first.second == second.first));
        }
    }
}

TEST(ShapeRecords, CubeFacesAreSixBySixGrids) {
    const ImportedMesh mesh = meshOf(kShapeCube);
    // The order matters: it is the order in which the mesh stores its faces, 49 vertices (7 x 7)
    // and 72 triangles (36 quads) each.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (size_t face = 0; face < 6; ++face) {
        for (uint32_t v = 0; v < 49; ++v) {
            const uint32_t index = static_cast<uint32_t>(face * 49 + v);
            const Vec3 p = shapes::positionAt(mesh, index), n = shapes::normalAt(mesh, index);
            // Exact equality is possible because both normals lie on an axis, so the products are
            // 0 and 1 without rounding.
            ASSERT_EQ(shapes::dot(n, normals[face]), 1.0f);
            ASSERT_FLOAT_EQ(shapes::dot(p, normals[face]), 1.0f);  // on the face's plane
            ASSERT_LE(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 1.0f);
        }
        // 72 triangles of the face, all within its own 49 vertices.
        for (size_t t = face * 72; t < (face + 1) * 72; ++t)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(mesh.indices[3 * t + k] / 49, face);
    }
    // Face +Z, row 0, column 0 is its bottom-left corner with uv (0, 1).
    EXPECT_EQ(mesh.positions[3 * 196], -1.0f);
    // Vertex 196 is 4 * 49, the first vertex of the fifth face in the list above. The entry after
    // its x is its y.
    EXPECT_EQ(mesh.positions[3 * 196 + 1], -1.0f);
    EXPECT_EQ(mesh.uvs[2 * 196], 0.0f);
    EXPECT_EQ(mesh.uvs[2 * 196 + 1], 1.0f);
}

TEST(ShapeRecords, SpherePolesGiveOneTriangleAQuadWithADrawnDiagonal) {
    const ImportedMesh mesh = meshOf(kShapeSphere);
    // Rows 0 and 32 are 65 copies of their pole.
    for (uint32_t j = 0; j < 65; ++j) {
        // The copies share a position but keep their own indices, so a degenerate triangle at a
        // pole can be recognised by its area and not by repeated indices.
        EXPECT_TRUE(samePosition(mesh, j, 0));
        EXPECT_TRUE(samePosition(mesh, 32 * 65 + j, 32 * 65));
    }
    // Row 0 is the bottom pole at y = -1 and row 32 the top one, so the rows climb along +Y.
    EXPECT_EQ(mesh.positions[1], -1.0f);
    EXPECT_EQ(mesh.positions[3 * 32 * 65 + 1], 1.0f);
    // The pole rows are indices 0 to 64 and 2080 to 2144; the rows in between hold the ordinary
    // vertices.
    auto isPole = [](uint32_t v) { return v < 65 || v >= 32 * 65; };
    size_t poleTriangles = 0;
    for (size_t t = 0; t < triangleCount(mesh); ++t) {
        int poleCorners = 0;
        for (int k = 0; k < 3; ++k) poleCorners += isPole(mesh.indices[3 * t + k]) ? 1 : 0;
        if (poleCorners == 0) {
            // Away from the poles both halves of a quad survive, each with its diagonal hidden.
            // Which half this is depends on the order in the mesh, so either flag is accepted.
            ASSERT_TRUE(mesh.edgeFlags[t] == 2 || mesh.edgeFlags[t] == 4) << "triangle " << t;
            continue;
        }
        ++poleTriangles;
        // A triangle with two corners in a pole row would have two equal positions and no area.
        EXPECT_EQ(poleCorners, 1) << "triangle " << t;  // the degenerate half was dropped
        EXPECT_EQ(mesh.edgeFlags[t], 0) << "triangle " << t;
    }
    // Each pole row borders 64 quads, one fewer than its 65 columns of vertices, and each quad
    // keeps one triangle.
    EXPECT_EQ(poleTriangles, 2u * 64u);
}

TEST(ShapeRecords, GeodesicHasFlatFacesOnTheUnitSphere) {
    const ImportedMesh mesh = meshOf(kShapeGeodesic);
    ASSERT_EQ(triangleCount(mesh), 80u);
    bool seamCrossed = false;
    for (size_t t = 0; t < 80; ++t) {
        // Consecutive indices mean that no vertex is shared between faces, which flat shading
        // needs: a shared corner could carry just one normal.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(mesh.indices[3 * t + k], 3 * t + k);  // own vertices
        EXPECT_EQ(mesh.edgeFlags[t], 0);
        Vec3 faceNormal = triangleCross(mesh, t);
        faceNormal = (1.0f / std::sqrt(shapes::dot(faceNormal, faceNormal))) * faceNormal;
        // The limits start reversed, at the far ends of the 0 to 1 range of u, so the first corner
        // replaces both.
        float uMin = 1.0f, uMax = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = static_cast<uint32_t>(3 * t + k);
            const Vec3 p = shapes::positionAt(mesh, v), n = shapes::normalAt(mesh, v);
            EXPECT_NEAR(shapes::dot(p, p), 1.0f, 1e-6f);
            EXPECT_NEAR(shapes::dot(n, faceNormal), 1.0f, 1e-6f);
            uMin = std::min(uMin, mesh.uvs[2 * v]);
            uMax = std::max(uMax, mesh.uvs[2 * v]);
        }
        // u jumps between 1 and 0 where the angle wraps. A small triangle with corners at u = 0.95
        // and 0.05 therefore reports a span of 0.9, though it covers about a tenth of a turn.
        seamCrossed = seamCrossed || uMax - uMin > 0.5f;
    }
    EXPECT_TRUE(seamCrossed);  // no seam handling: those triangles span the texture
}

TEST(ShapeRecords, TorusKnotTubeSurroundsTheCurve) {
    const ImportedMesh mesh = meshOf(kShapeTorusKnot);
    // Samples 29 of the 201 columns, j = 0, 7, up to 196; all 17 rings are checked at each.
    for (uint32_t j = 0; j < 201; j += 7) {
        const double tau = static_cast<float>(j / 200.0f) * shapes::kTwoPi;
        // The distance from the Y axis swings between 0.3 and 0.8, three times while the angle
        // around the axis makes two turns.
        const double r = 0.55 + 0.25 * std::cos(3.0 * tau);
        const double curve[3] = {r * std::cos(2.0 * tau), 0.35 * std::sin(3.0 * tau), r * std::sin(2.0 * tau)};
        // The derivative of the curve by tau, using r' = -0.75 sin(3 tau). It is not normalised:
        // at tau = 0 it is (0, 1.05, 1.6). The tolerance on the dot product below therefore
        // applies to a vector longer than one.
        const double tangent[3] = {-2.0 * r * std::sin(2.0 * tau) - 0.75 * std::sin(3.0 * tau) * std::cos(2.0 * tau),
                                   1.05 * std::cos(3.0 * tau),
                                   2.0 * r * std::cos(2.0 * tau) - 0.75 * std::sin(3.0 * tau) * std::sin(2.0 * tau)};
        for (uint32_t i = 0; i < 17; ++i) {
            // i counts around the tube and j along the curve, so stepping by 201 moves to the next
            // ring at the same curve point.
            const uint32_t v = i * 201 + j;
            const Vec3 p = shapes::positionAt(mesh, v), n = shapes::normalAt(mesh, v);
            // Position - 0.16 * normal is the curve point of the column.
            EXPECT_NEAR(p.x - 0.16f * n.x, curve[0], 1e-5);
            EXPECT_NEAR(p.y - 0.16f * n.y, curve[1], 1e-5);
            EXPECT_NEAR(p.z - 0.16f * n.z, curve[2], 1e-5);
            const double along = n.x * tangent[0] + n.y * tangent[1] + n.z * tangent[2];
            EXPECT_NEAR(along, 0.0, 1e-4) << "normal across the curve";
        }
    }
    // Consecutive rings turn by 1/16 of a turn around the tube.
    const Vec3 n0 = shapes::normalAt(mesh, 100), n1 = shapes::normalAt(mesh, 201 + 100);
    // Vertices 100 and 301 share column 100 in rings 0 and 1. Their normals are 22.5 degrees
    // apart, a dot product of about 0.924.
    EXPECT_NEAR(shapes::dot(n0, n1), std::cos(shapes::kTwoPi / 16.0f), 1e-5f);
}

TEST(ShapeRecords, CylinderHasTwoCapsAndTheConeOne) {
    struct Case {
        int kind;
        size_t sideVertices;
        size_t downCapVertices, upCapVertices;
    };
    // The rows have 49 vertices: 9 rows on the cylinder's side, 13 on the cone's and 5 in a cap
    // (245). That gives 441 + 245 + 245 = 931 and 637 + 245 = 882, the totals in the table.
    for (const Case& c : {Case{kShapeCylinder, 9 * 49, 245, 245}, Case{kShapeCone, 13 * 49, 245, 0}}) {
        SCOPED_TRACE(c.kind);
        const ImportedMesh mesh = meshOf(c.kind);
        size_t down = 0, up = 0;
        for (size_t v = 0; v < vertexCount(mesh); ++v) {
            const Vec3 n = shapes::normalAt(mesh, static_cast<uint32_t>(v));
            // The exact comparison separates caps from sides: a cap normal lies on the axis, while
            // a side normal always has a horizontal part.
            if (n.x == 0.0f && n.y == -1.0f && n.z == 0.0f) ++down;
            if (n.x == 0.0f && n.y == 1.0f && n.z == 0.0f) ++up;
        }
        EXPECT_EQ(down, c.downCapVertices);
        EXPECT_EQ(up, c.upCapVertices);
        EXPECT_EQ(vertexCount(mesh), c.sideVertices + c.downCapVertices + c.upCapVertices);
        // The collapsed rows (cap centres, the cone's apex) give one triangle a
        // quad, with the diagonal drawn.
        size_t collapsedTriangles = 0;
        for (size_t t = 0; t < triangleCount(mesh); ++t) {
            bool touchesCollapsedRow = false;
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = shapes::positionAt(mesh, mesh.indices[3 * t + k]);
                // Collapsed rows are found by position, exactly on the Y axis. One such corner is
                // enough to mark the triangle.
                touchesCollapsedRow = touchesCollapsedRow || (p.x == 0.0f && p.z == 0.0f);
            }
            if (touchesCollapsedRow) {
                ++collapsedTriangles;
                EXPECT_EQ(mesh.edgeFlags[t], 0);
            }
        }
        // Both shapes have two collapsed rows of 48 quads: the two cap centres of the cylinder,
        // and the cap centre and apex of the cone.
        EXPECT_EQ(collapsedTriangles, 2u * 48u);
    }
    // The cone's slope normal: (2 cos phi, 0.8, -2 sin phi) normalised.
    const ImportedMesh cone = meshOf(kShapeCone);
    // The side comes first in the mesh, so this is row 3, column 12. Column 12 of 48 is a quarter
    // turn, where cos phi = 0 and sin phi = 1, leaving (0, 0.8, -2) with squared length 0.64 + 4 =
    // 4.64.
    const Vec3 n = shapes::normalAt(cone, 49 * 3 + 12);  // phi = pi / 2
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
    EXPECT_NEAR(n.y, 0.8f / std::sqrt(4.64f), 1e-6f);
    EXPECT_NEAR(n.z, -2.0f / std::sqrt(4.64f), 1e-6f);
}

TEST(ShapeRecords, PlaneIsSixteenByNine) {
    const ImportedMesh mesh = meshOf(kShapePlane);
    // Starting at zero is enough because the plane lies on both sides of the origin; a plane
    // shifted off it would miss one of the exact limits below.
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (size_t v = 0; v < vertexCount(mesh); ++v) {
        const Vec3 p = shapes::positionAt(mesh, static_cast<uint32_t>(v));
        xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        EXPECT_EQ(p.z, 0.0f);
    }
    // Half the width is 16 / 9 for a half height of 1.
    EXPECT_EQ(xMin, -1.7777778f);
    EXPECT_EQ(xMax, 1.7777778f);
    EXPECT_EQ(yMin, -1.0f);
    EXPECT_EQ(yMax, 1.0f);
}

// ------------------------------------------------------------- the helpers --

struct QuadFixture {
    ImportedMesh mesh;
    // Indices into mesh in the order addQuad takes them. They stay distinct even when two corners
    // share a position.
    uint32_t a, b, c, d;
};

// A unit square in the XY plane, a b c d counter-clockwise seen from +Z;
// collapse moves b onto a, or d onto c.
QuadFixture squareQuad(float normalZ, char collapse) {
    QuadFixture q;
    const Vec3 n{0.0f, 0.0f, normalZ};
    q.a = shapes::addVertex(q.mesh, {0, 0, 0}, n, 0, 0);
    // A collapsed corner is still added as a vertex of its own, like a pole copy. addQuad thus
    // gets four different indices and has to notice the collapse from the positions.
    q.b = shapes::addVertex(q.mesh, collapse == 'b' ? Vec3{0, 0, 0} : Vec3{1, 0, 0}, n, 0, 0);
    q.c = shapes::addVertex(q.mesh, {1, 1, 0}, n, 0, 0);
    q.d = shapes::addVertex(q.mesh, collapse == 'd' ? Vec3{1, 1, 0} : Vec3{0, 1, 0}, n, 0, 0);
    return q;
}

TEST(ShapeMesh, AddVertexReturnsTheNewIndex) {
    ImportedMesh mesh;
    // The returned index is the vertex count before the call, which makes it usable in an index
    // list straight away.
    EXPECT_EQ(shapes::addVertex(mesh, {1, 2, 3}, {0, 1, 0}, 0.25f, 0.75f), 0u);
    EXPECT_EQ(shapes::addVertex(mesh, {4, 5, 6}, {0, 0, 1}, 0.5f, 1.0f), 1u);
    EXPECT_EQ(mesh.positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mesh.normals, (std::vector<float>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(mesh.uvs, (std::vector<float>{0.25f, 0.75f, 0.5f, 1.0f}));
}

TEST(ShapeMesh, AddQuadWindsWithTheNormalsAndHidesOrDrawsTheDiagonal) {
    struct Case {
        const char* name;
        float normalZ;
        char collapse;
        // Expected triangles as corner letters, with their flags.
        std::vector<std::tuple<std::array<char, 3>, uint8_t>> triangles;
    };
    // Turning the normals round swaps the order of corners and triangles, but the diagonal stays
    // opposite corner 1 of the first triangle and corner 2 of the second, so the flags remain 2
    // and 4. In a collapsed quad the diagonal is a real side of the one triangle left, so its flag
    // is 0 and it is drawn.
    const Case cases[] = {
        {"normals +Z", 1.0f, 0, {{{'a', 'b', 'c'}, 2}, {{'a', 'c', 'd'}, 4}}},
        {"normals -Z", -1.0f, 0, {{{'a', 'd', 'c'}, 2}, {{'a', 'c', 'b'}, 4}}},
        {"a = b, normals +Z", 1.0f, 'b', {{{'a', 'c', 'd'}, 0}}},
        {"a = b, normals -Z", -1.0f, 'b', {{{'a', 'd', 'c'}, 0}}},
        {"c = d, normals +Z", 1.0f, 'd', {{{'a', 'b', 'c'}, 0}}},
        {"c = d, normals -Z", -1.0f, 'd', {{{'a', 'c', 'b'}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadFixture q = squareQuad(c.normalZ, c.collapse);
        shapes::addQuad(q.mesh, q.a, q.b, q.c, q.d);
        // Maps a letter to its index, not its position, so in the a = b cases a triangle that uses
        // b in place of a still fails.
        auto letter = [&](char l) { return l == 'a' ? q.a : l == 'b' ? q.b : l == 'c' ? q.c : q.d; };
        ASSERT_EQ(triangleCount(q.mesh), c.triangles.size());
        ASSERT_EQ(q.mesh.edgeFlags.size(), c.triangles.size());
        for (size_t t = 0; t < c.triangles.size(); ++t) {
            const auto& [corners, flags] = c.triangles[t];
            // The starting corner matters as well as the winding: rotating a triangle would make
            // its flag name a different edge.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(q.mesh.indices[3 * t + k], letter(corners[k]));
            EXPECT_EQ(q.mesh.edgeFlags[t], flags);
            // Multiplying by normalZ folds both directions into one check: for normals along -Z
            // the cross product is negative too, and the product comes out positive.
            EXPECT_GT(triangleCross(q.mesh, t).z * c.normalZ, 0.0f);
        }
    }
}

TEST(ShapeMesh, AddTriangleDropsOnlyTrianglesWithoutArea) {
    struct Case {
        float leg;  // right triangle with two legs of this length: |c|^2 = leg^4
        bool kept;
    };
    // The cut-off lies between the last two non-zero legs: 5e-4 gives |c|^2 = 6.25e-14 and is
    // kept, 2e-4 gives 1.6e-15 and is dropped.
    for (const Case& c : {Case{1.0f, true}, Case{1e-3f, true}, Case{5e-4f, true}, Case{2e-4f, false},
                          Case{0.0f, false}}) {
        SCOPED_TRACE(c.leg);
        ImportedMesh mesh;
        const uint32_t i = shapes::addVertex(mesh, {0, 0, 0}, {0, 0, 1}, 0, 0);
        const uint32_t j = shapes::addVertex(mesh, {c.leg, 0, 0}, {0, 0, 1}, 0, 0);
        const uint32_t k = shapes::addVertex(mesh, {0, c.leg, 0}, {0, 0, 1}, 0, 0);
        // 6 is 2 + 4, two hidden edges at once; the value must reach edgeFlags unchanged.
        shapes::addTriangle(mesh, i, j, k, 6);
        const std::vector<uint32_t> expected = c.kept ? std::vector<uint32_t>({i, j, k}) : std::vector<uint32_t>();
        // A dropped triangle leaves neither indices nor a flag behind. A flag on its own would
        // shift the flags of all later triangles.
        EXPECT_EQ(mesh.indices, expected);
        EXPECT_EQ(mesh.edgeFlags, c.kept ? std::vector<uint8_t>(1, 6) : std::vector<uint8_t>());
    }
}

TEST(ShapeMesh, AddSphereTriangleNormalisesAndShadesFlat) {
    ImportedMesh mesh;
    // The corners land on +X, +Z and +Y. In this order the cross product is (-1, -1, -1), towards
    // the centre: the normal follows the given winding and is not turned outwards, so the caller
    // must pass the corners in the right order.
    shapes::addSphereTriangle(mesh, {2, 0, 0}, {0, 0, 3}, {0, 5, 0});
    ASSERT_EQ(vertexCount(mesh), 3u);
    EXPECT_EQ(mesh.positions, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 1, 0}));
    const float s = -1.0f / std::sqrt(3.0f);
    for (uint32_t v = 0; v < 3; ++v) {
        const Vec3 n = shapes::normalAt(mesh, v);
        EXPECT_NEAR(n.x, s, 1e-6f);
        EXPECT_NEAR(n.y, s, 1e-6f);
        EXPECT_NEAR(n.z, s, 1e-6f);
    }
    // u = atan2(z, x) / 2pi + 0.5, v = 0.5 - asin(y) / pi.
    const std::vector<float> uvs = {0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0.0f};
    // Traced: (1, 0, 0) has angle 0, so u = 0.5; (0, 0, 1) has a quarter turn, so u = 0.75; (0, 1,
    // 0) has atan2(0, 0) = 0 and asin(1) = pi / 2, so u = 0.5 and v = 0.
    for (size_t i = 0; i < uvs.size(); ++i) EXPECT_NEAR(mesh.uvs[i], uvs[i], 1e-6f) << i;
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.edgeFlags, (std::vector<uint8_t>{0}));

    // Points at the origin become (0, 0, 0); without an area the normal is +Y
    // and the triangle is dropped, its vertices kept.
    ImportedMesh flat;
    // The square of 1e-30 is too small for a float and becomes 0, so this point counts as lying at
    // the origin although its x is not zero.
    shapes::addSphereTriangle(flat, {0, 0, 0}, {0, 0, 0}, {1e-30f, 0, 0});
    EXPECT_EQ(flat.positions, std::vector<float>(9, 0.0f));
    EXPECT_EQ(flat.normals, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_TRUE(flat.indices.empty());
}

// ------------------------------------------------------------ the logo mark --

TEST(LogoMark, ConstantMeshMatchesItsDescription) {
    const ImportedModel record = shapes::logoMarkRecord();
    ASSERT_EQ(record.meshes.size(), 1u);
    EXPECT_TRUE(record.materials.empty() && record.images.empty() && record.nodes.empty());
    const ImportedMesh& mesh = record.meshes[0];
    ASSERT_EQ(vertexCount(mesh), 413u);
    ASSERT_EQ(triangleCount(mesh), 416u);
    ASSERT_EQ(mesh.normals.size(), 3u * 413u);
    ASSERT_EQ(mesh.uvs.size(), 2u * 413u);
    // One packed 32-bit value per vertex, unlike the flat float arrays around it.
    ASSERT_EQ(mesh.colors.size(), 413u);
    EXPECT_EQ(mesh.edgeFlags, std::vector<uint8_t>(416, 0));
    EXPECT_FALSE(mesh.isPoints || mesh.logo);
    EXPECT_EQ(mesh.material, -1);
    for (uint32_t index : mesh.indices) ASSERT_LT(index, 413u);

    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (uint32_t v = 0; v < 413; ++v) {
        const float* p = &mesh.positions[3 * v];
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        const Vec3 n = shapes::normalAt(mesh, v);
        EXPECT_NEAR(shapes::dot(n, n), 1.0f, 1e-6f) << v;
        // Front projection.
        EXPECT_NEAR(mesh.uvs[2 * v], (p[0] + 1.0f) / 2.0f, 1e-6f) << v;
        // v runs from 0 at the bottom edge, y = -0.65964, through 0.5 at y = 0 to 1 at the top.
        // The cube's +Z face goes the other way, with v = 1 at its bottom-left corner.
        EXPECT_NEAR(mesh.uvs[2 * v + 1], (p[1] + 0.65964f) / (2.0f * 0.65964f), 1e-6f) << v;
    }
    EXPECT_EQ(lo[0], -1.0f);
    EXPECT_EQ(hi[0], 1.0f);
    EXPECT_EQ(lo[1], -0.65964f);
    EXPECT_EQ(hi[1], 0.65964f);
    EXPECT_EQ(lo[2], -0.1666f);
    EXPECT_EQ(hi[2], 0.1666f);
}

TEST(LogoMark, ColoursRunFromBlueCyanToMagentaPink) {
    const ImportedMesh mesh = shapes::logoMarkMesh();
    uint8_t lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    uint32_t leftmost = 0, rightmost = 0;
    for (uint32_t v = 0; v < 413; ++v) {
        uint8_t rgba[4];
        // Copying the bytes reads the channels in memory order, red first, whatever the byte order
        // of the machine.
        std::memcpy(rgba, &mesh.colors[v], 4);
        for (int c = 0; c < 4; ++c) lo[c] = std::min(lo[c], rgba[c]), hi[c] = std::max(hi[c], rgba[c]);
        // The strict comparison keeps the first vertex on a tie.
        if (mesh.positions[3 * v] < mesh.positions[3 * leftmost]) leftmost = v;
        if (mesh.positions[3 * v] > mesh.positions[3 * rightmost]) rightmost = v;
    }
    EXPECT_EQ(lo[0], 41);
    EXPECT_EQ(hi[0], 244);
    EXPECT_EQ(lo[1], 45);
    EXPECT_EQ(hi[1], 223);
    EXPECT_EQ(lo[2], 142);
    EXPECT_EQ(hi[2], 255);
    // The minimum alone settles it: no alpha byte can exceed 255.
    EXPECT_EQ(lo[3], 255);  // opaque
    uint8_t left[4], right[4];
    std::memcpy(left, &mesh.colors[leftmost], 4);
    std::memcpy(right, &mesh.colors[rightmost], 4);
    EXPECT_GT(left[2], left[0]);   // blue over red at the left
    EXPECT_GT(left[1], right[1]);  // cyan: green goes with it
    EXPECT_GT(right[0], right[2]);  // red over blue at the right
    // The colour depends on the outline point alone: front and back agree.
    std::map<std::pair<float, float>, uint32_t> byPoint;
    for (uint32_t v = 0; v < 413; ++v) {
        // emplace leaves an existing entry alone and reports it through fresh, so the first vertex
        // at an outline point sets the colour that later ones are compared with. The key is the
        // exact x and y, without z.
        const auto [it, fresh] = byPoint.emplace(std::pair{mesh.positions[3 * v], mesh.positions[3 * v + 1]},
                                                 mesh.colors[v]);
        if (!fresh) {
            EXPECT_EQ(it->second, mesh.colors[v]) << v;
        }
    }
}

// Every edge, taken by its end positions, is used once in each direction: the
// mark is a closed surface with all faces wound the same way, and its signed
// volume is positive, so that way is outwards.
TEST(LogoMark, ClosedAndOutwardFacing) {
    const ImportedMesh mesh = shapes::logoMarkMesh();
    using Point = std::array<float, 3>;
    // Edges are matched by position because neighbouring faces may use separate vertices at the
    // same place, with different normals; by index their shared edge would look open.
    auto point = [&](uint32_t v) { return Point{mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]}; };
    std::map<std::pair<Point, Point>, int> directed;
    double volume = 0.0;
    size_t wrongWay = 0;
    for (size_t t = 0; t < triangleCount(mesh); ++t) {
        const uint32_t* i = &mesh.indices[3 * t];
        for (int k = 0; k < 3; ++k) ++directed[{point(i[k]), point(i[(k + 1) % 3])}];
        const Point a = point(i[0]), b = point(i[1]), c = point(i[2]);
        // Adds a . (b x c) / 6, the signed volume of the tetrahedron between the origin and the
        // triangle. Over a closed surface the parts outside cancel, so the sum is the enclosed
        // volume, positive when the faces wind outwards.
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        if (shapes::dot(triangleCross(mesh, t), normalSum(mesh, t)) <= 0.0f) ++wrongWay;
    }
    size_t unmatched = 0;
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        // Fails for an open edge, which has no reverse, and for an edge used twice in one
        // direction, as where two faces wind against each other.
        if (count != 1 || reverse == directed.end() || reverse->second != 1) ++unmatched;
    }
    EXPECT_EQ(unmatched, 0u);
    EXPECT_EQ(wrongWay, 0u);
    EXPECT_GT(volume, 0.0);
}

// ---------------------------------------------------------- the built models --

// Runs before the other shape builds so that the two threads race for the first build.
TEST(BuildShape, ConcurrentCallersShareOneModel) {
    for (int kind : {kShapeTorusKnot, kShapeGeodesic}) {
        std::shared_ptr<const BuiltModel> first, second;
        // The latch opens once both threads have arrived, so their calls start close together and
        // neither finishes before the other thread exists.
        std::latch start(2);
        std::thread a([&] { start.arrive_and_wait(); first = buildShape(kind); });
        std::thread b([&] { start.arrive_and_wait(); second = buildShape(kind); });
        // The results are plain shared pointers written by the threads; joining first makes it
        // valid to read them here.
        a.join();
        b.join();
        // Two null results would compare equal, so this check has to come before the comparison.
        // Comparing shared pointers compares addresses, so equality means one object and not two
        // equal models.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        EXPECT_EQ(buildShape(kind), first);
    }
}

TEST(BuildShape, BuildsEachShapeOnceWithItsLabel) {
    for (const ShapeCase& shape : kShapeCases) {
        SCOPED_TRACE(shape.label);
        const std::shared_ptr<const BuiltModel> model = buildShape(shape.kind);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->error, "");
        EXPECT_EQ(model->sourcePath, shape.label);
        EXPECT_EQ(model->triangleCount, shape.triangles);
        ASSERT_EQ(model->primitives.size(), 1u);
        // The built vertices are no longer indexed: each triangle has three of its own. The cube
        // grows from 294 record vertices to 3 * 432 = 1296.
        EXPECT_EQ(model->primitives[0].vertices.size(), 3 * shape.triangles);
        EXPECT_TRUE(model->primitives[0].hasUVs);
        EXPECT_EQ(buildShape(shape.kind), model);  // the same shared model again
    }
    // An unknown kind gives a null pointer, not a model with its error set, so callers must test
    // the pointer first.
    EXPECT_EQ(buildShape(0), nullptr);
    EXPECT_EQ(buildShape(9), nullptr);
}

TEST(BuildShape, LogoMarkIsBuiltOnceAndKeepsItsColours) {
    std::shared_ptr<const BuiltModel> first, second;
    std::latch start(2);
    std::thread a([&] { start.arrive_and_wait(); first = logoMarkModel(); });
    std::thread b([&] { start.arrive_and_wait(); second = logoMarkModel(); });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(logoMarkModel(), first);
    EXPECT_EQ(first->sourcePath, "Prismaloom P");
    EXPECT_EQ(first->error, "");
    EXPECT_EQ(first->triangleCount, 416u);
    ASSERT_EQ(first->primitives.size(), 1u);
    const BuiltPrimitive& primitive = first->primitives[0];
    ASSERT_EQ(primitive.vertices.size(), 3u * 416u);
    // Corner k of triangle t carries vertex indices[3t + k]'s colour.
    for (size_t corner = 0; corner < primitive.vertices.size(); corner += 97) {
        // Goes back from the unindexed corner to its source vertex, whose colour is four
        // consecutive bytes in the constant table.
        const uint32_t v = shapes::kLogoMarkIndices[corner];
        for (int c = 0; c < 4; ++c) EXPECT_EQ(primitive.vertices[corner].color[c], shapes::kLogoMarkColors[4 * v + c]);
    }
}

}  // namespace
}  // namespace pl
