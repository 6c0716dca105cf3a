// Clean wire and point cloud on small meshes whose answers are known by hand.
#include "model/clean_wire.h"
#include "model/point_cloud.h"
#include "model/wire_and_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace pl {
namespace {

// A cols x rows grid of cells in the z = height plane, two triangles per cell,
// counter-clockwise seen from +z; height(i, j) lifts vertex (i, j).
template <typename Height>
ImportedMesh gridMesh(int cols, int rows, float cellWidth, float cellHeight, Height height) {
    ImportedMesh mesh;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            mesh.positions.insert(mesh.positions.end(), {i * cellWidth, j * cellHeight, height(i, j)});
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const uint32_t v00 = uint32_t(j * (cols + 1) + i), v10 = v00 + 1;
            const uint32_t v01 = v00 + uint32_t(cols + 1), v11 = v01 + 1;
            mesh.indices.insert(mesh.indices.end(), {v00, v10, v11, v00, v11, v01});
        }
    }
    return mesh;
}

ImportedMesh flatGrid(int cols, int rows, float cellWidth, float cellHeight) {
    return gridMesh(cols, rows, cellWidth, cellHeight, [](int, int) { return 0.0f; });
}

// Heights drawn at random in [0, 1) over a unit square: no collapse stays within 8 % of the extent.
ImportedMesh noiseGrid(int cells) {
    std::mt19937 random(7);
    const float cell = 1.0f / float(cells);
    return gridMesh(cells, cells, cell, cell, [&](int, int) { return float(random() % 1000) / 1000.0f; });
}

SurfaceSampling sampling(double area, double wireTriangleArea, double pointArea, bool fullWire = false) {
    SurfaceSampling s;
    s.area = area;
    s.wireTriangleArea = wireTriangleArea;
    s.pointArea = pointArea;
    s.fullWire = fullWire;
    return s;
}

constexpr double kNoPoints = 1e30;  // a point area that leaves the cloud empty

double triangleArea(const float* p0, const float* p1, const float* p2) {
    const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double e2[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

double recordsArea(const std::vector<ModelVertex>& records) {
    double area = 0.0;
    for (size_t i = 0; i + 2 < records.size(); i += 3) {
        area += triangleArea(records[i].position, records[i + 1].position, records[i + 2].position);
    }
    return area;
}

double listArea(const std::vector<uint32_t>& list, const std::vector<float>& positions) {
    double area = 0.0;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        area += triangleArea(&positions[list[i] * 3], &positions[list[i + 1] * 3], &positions[list[i + 2] * 3]);
    }
    return area;
}

// --- clean wire ---------------------------------------------------------------

TEST(CleanWire, TargetIsTheAreaRatioRaisedToTwelve) {
    const struct {
        double area, wireTriangleArea;
        uint64_t target;
    } cases[] = {
        {12.5, 1.0, 12}, {0.0, 1.0, 12}, {5.0, 1.0, 12}, {13.9, 1.0, 13}, {1000.0, 0.5, 2000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanWireTargetTriangles(c.area, c.wireTriangleArea), c.target) << c.area << " / " << c.wireTriangleArea;
    }
    // A ratio that is not a finite number never asks for simplification.
    EXPECT_GT(cleanWireTargetTriangles(1.0, 0.0), uint64_t(12000000));
    EXPECT_GT(cleanWireTargetTriangles(std::nan(""), 1.0), uint64_t(12000000));
}

TEST(CleanWire, SimplifiesOnlyAboveOneAndAHalfTimesTheTarget) {
    // Slivers 1 x 0.1, so that an unsimplified list still earns a clean wire
    // (thin triangles) and shows up whole; the area 12.5 x Aw gives C = 12.
    const struct {
        int cols, rows;
        bool simplified;
    } cases[] = {
        {10, 5, true},   // 100 triangles > 18: toward 36 indices
        {5, 2, true},    // 20 > 18
        {3, 3, false},   // 18 triangles: the list itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        const ImportedMesh mesh = flatGrid(c.cols, c.rows, 1.0f, 0.1f);
        BuiltPrimitive primitive;
        deriveWireAndPoints(mesh, mesh.indices, sampling(12.5, 1.0, kNoPoints), primitive);
        const double gridArea = c.cols * c.rows * 0.1;
        ASSERT_FALSE(primitive.wireVertices.empty());
        EXPECT_EQ(primitive.wireVertices.size() % 3, 0u);
        if (c.simplified) {
            EXPECT_LE(primitive.wireVertices.size(), 36u);
            // A clean wire shows only the rectangle's outline: an edge is drawn
            // exactly when both its ends lie on the same side.
            const float width = float(c.cols), height = c.rows * 0.1f;
            auto onSameSide = [&](const float* p, const float* q) {
                return (p[0] == 0 && q[0] == 0) || (p[0] == width && q[0] == width) || (p[1] == 0 && q[1] == 0) ||
                       (std::abs(p[1] - height) < 1e-5f && std::abs(q[1] - height) < 1e-5f);
            };
            for (size_t t = 0; t < primitive.wireVertices.size(); t += 3) {
                for (int k = 0; k < 3; ++k) {
                    const bool drawn = onSameSide(primitive.wireVertices[t + (k + 1) % 3].position,
                                                  primitive.wireVertices[t + (k + 2) % 3].position);
                    EXPECT_EQ(primitive.wireVertices[t + (k + 1) % 3].bary[k], drawn ? 0 : 255)
                        << "triangle " << t / 3 << " edge " << k;
                }
            }
        } else {
            EXPECT_EQ(primitive.wireVertices.size(), mesh.indices.size());
        }
        // Either way the wire still covers the whole flat rectangle.
        EXPECT_NEAR(recordsArea(primitive.wireVertices), gridArea, gridArea * 1e-5);
        EXPECT_TRUE(primitive.wireSkinVertices.empty());
        EXPECT_TRUE(primitive.pointVertices.empty());
    }
}

TEST(CleanWire, ExactSimplificationThatStaysAboveSixTimesTheTargetGivesNoWire) {
    // 13 x 13 cells of noise: 338 triangles, 1,014 indices, far from 72 indices at 8 % error.
    const ImportedMesh mesh = noiseGrid(13);
    EXPECT_TRUE(simplifyForWire(mesh.indices, mesh.positions, 12).empty());
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, mesh.indices, sampling(12.5, 1.0, kNoPoints), primitive);
    EXPECT_TRUE(primitive.wireVertices.empty());
}

TEST(CleanWire, LargeListsFallBackToSloppySimplification) {
    // 289 x 289 cells: 167,042 triangles, 501,126 indices, the same noise.
    const ImportedMesh mesh = noiseGrid(289);
    ASSERT_GE(mesh.indices.size(), 450000u);
    // An exact result above 6C = 72 indices is never kept, so a longer list
    // can only be the grid (sloppy) result, kept whatever its size.
    const std::vector<uint32_t> list = simplifyForWire(mesh.indices, mesh.positions, 12);
    EXPECT_GT(list.size(), 72u);
    EXPECT_LT(list.size(), mesh.indices.size());
    EXPECT_EQ(list.size() % 3, 0u);
    for (uint32_t v : list) ASSERT_LT(v, mesh.positions.size() / 3);
}

TEST(CleanWire, ShadowListLetsUvSeamsSimplify) {
    // The same flat grid, but every triangle has its own three vertices (a uv
    // seam everywhere): welded by position it still simplifies.
    const ImportedMesh welded = flatGrid(10, 5, 1.0f, 0.1f);
    ImportedMesh split;
    for (uint32_t v : welded.indices) {
        split.positions.insert(split.positions.end(), &welded.positions[v * 3], &welded.positions[v * 3] + 3);
        split.uvs.insert(split.uvs.end(), {float(split.indices.size() % 3), 0.0f});
        split.indices.push_back(uint32_t(split.indices.size()));
    }
    const std::vector<uint32_t> list = simplifyForWire(split.indices, split.positions, 12);
    ASSERT_FALSE(list.empty());
    EXPECT_LE(list.size(), 36u);
    EXPECT_NEAR(listArea(list, split.positions), 5.0, 5e-5);
}

TEST(CleanWire, EdgeFlips) {
    // Quad 0-1-2-3 cut along 0-2. Opposite angles at 1 and 3 decide the flip.
    const struct {
        const char* name;
        std::vector<float> positions;
        std::vector<uint32_t> triangles;
        size_t flips;
    } cases[] = {
        // A square: the angles at 1 and 3 sum to exactly pi, within the margin.
        {"square", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, 0},
        // A flat rhombus cut along its long diagonal: about 326 degrees.
        {"thin diagonal", {-2, 0, 0, 0, -0.3f, 0, 2, 0, 0, 0, 0.3f, 0}, {0, 1, 2, 0, 2, 3}, 1},
        // The same with vertex 1 lifted: the halves are far from coplanar.
        {"folded", {-2, 0, 0, 0, -0.3f, 1, 2, 0, 0, 0, 0.3f, 0}, {0, 1, 2, 0, 2, 3}, 0},
        // A third triangle on the diagonal makes it unusable.
        {"three uses", {-2, 0, 0, 0, -0.3f, 0, 2, 0, 0, 0, 0.3f, 0, 0, 0.2f, 0}, {0, 1, 2, 0, 2, 3, 0, 4, 2}, 0},
        // The new diagonal 1-3 is already an edge of another triangle.
        {"diagonal exists", {-2, 0, 0, 0, -0.3f, 0, 2, 0, 0, 0, 0.3f, 0, 5, 0, 0}, {0, 1, 2, 0, 2, 3, 1, 4, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> triangles = c.triangles;
        EXPECT_EQ(flipEdgesTowardDelaunay(triangles, c.positions), c.flips);
        if (c.flips == 0) {
            EXPECT_EQ(triangles, c.triangles);
            continue;
        }
        // Flipped: both triangles now hold the short diagonal 1-3, keep the
        // quad's area and still face +z.
        for (int t = 0; t < 2; ++t) {
            const std::set<uint32_t> corners(triangles.begin() + t * 3, triangles.begin() + t * 3 + 3);
            EXPECT_TRUE(corners.count(1) && corners.count(3));
            const float* p0 = &c.positions[triangles[t * 3] * 3];
            const float* p1 = &c.positions[triangles[t * 3 + 1] * 3];
            const float* p2 = &c.positions[triangles[t * 3 + 2] * 3];
            EXPECT_GT((p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]), 0.0f);
        }
        EXPECT_NEAR(listArea(triangles, c.positions), listArea(c.triangles, c.positions), 1e-6);
    }
}

TEST(CleanWire, FlipsRunPassAfterPassUntilNothingChanges) {
    // A 4 x 1 strip of unit squares cut badly: a fan from the bottom-left
    // corner to the top row, and a fan from the top-right corner to the bottom
    // row. Straightening it takes more flips than one pass can make (each
    // triangle flips at most once a pass), and a further call finds nothing left.
    std::vector<float> positions;
    for (int i = 0; i <= 4; ++i) positions.insert(positions.end(), {float(i), 0.0f, 0.0f});  // bottom 0..4
    for (int i = 0; i <= 4; ++i) positions.insert(positions.end(), {float(i), 1.0f, 0.0f});  // top 5..9
    std::vector<uint32_t> original;
    for (uint32_t i = 0; i < 4; ++i) original.insert(original.end(), {0, 6 + i, 5 + i});
    for (uint32_t i = 0; i < 4; ++i) original.insert(original.end(), {i, i + 1, 9});
    std::vector<uint32_t> triangles = original;
    EXPECT_GT(flipEdgesTowardDelaunay(triangles, positions), original.size() / 6);
    EXPECT_EQ(flipEdgesTowardDelaunay(triangles, positions), 0u);
    EXPECT_NEAR(listArea(triangles, positions), 4.0, 1e-9);
    // Every triangle of the result stays within one unit square.
    for (size_t t = 0; t < triangles.size(); t += 3) {
        float minX = 9, maxX = -9;
        for (int c = 0; c < 3; ++c) {
            minX = std::min(minX, positions[triangles[t + c] * 3]);
            maxX = std::max(maxX, positions[triangles[t + c] * 3]);
        }
        EXPECT_LE(maxX - minX, 1.0f) << "triangle " << t / 3;
    }
}

// A fan of eight flat slivers around vertex 0: every triangle is thin and
// vertex 0 touches eight of them.
ImportedMesh sliverFan() {
    ImportedMesh mesh;
    mesh.positions = {0, 0, 0};
    for (int i = 0; i <= 8; ++i) mesh.positions.insert(mesh.positions.end(), {10.0f, 0.1f * i, 0.0f});
    for (uint32_t i = 1; i <= 8; ++i) mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
    return mesh;
}

TEST(CleanWire, ThinTrianglesGetAWireOnlyWithoutEdgeFlags) {
    ImportedMesh flagged = sliverFan();
    flagged.edgeFlags.assign(8, 0);
    const struct {
        const char* name;
        ImportedMesh mesh;
        size_t records;
    } cases[] = {
        {"sliver fan", sliverFan(), 24},
        {"sliver fan with edge flags", flagged, 0},
        {"well-shaped grid", flatGrid(3, 3, 1.0f, 1.0f), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltPrimitive primitive;
        deriveWireAndPoints(c.mesh, c.mesh.indices, sampling(1.0, 1.0, kNoPoints), primitive);
        EXPECT_EQ(primitive.wireVertices.size(), c.records);
        EXPECT_TRUE(primitive.pointVertices.empty());
    }
}

TEST(CleanWire, SliverFanHidesItsFlatSpokes) {
    const ImportedMesh mesh = sliverFan();
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, mesh.indices, sampling(1.0, 1.0, kNoPoints), primitive);
    ASSERT_EQ(primitive.wireVertices.size(), 24u);
    // Triangle t = (0, t+1, t+2): the spoke opposite corner 2 is interior from
    // t = 1 on, the spoke opposite corner 1 up to t = 6; the rim edge (opposite
    // corner 0) is always drawn.
    for (int t = 0; t < 8; ++t) {
        const bool hidden[3] = {false, t <= 6, t >= 1};
        for (int c = 0; c < 3; ++c) {
            const ModelVertex& v = primitive.wireVertices[t * 3 + c];
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(v.bary[j], (j == c || hidden[j]) ? 255 : 0) << "triangle " << t << " corner " << c << " byte " << j;
            }
        }
    }
}

TEST(WireAndPoints, FullWireKeepsOnlyThePointCloud) {
    const ImportedMesh mesh = flatGrid(10, 5, 1.0f, 0.1f);
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, mesh.indices, sampling(12.5, 1.0, 0.125, true), primitive);
    EXPECT_TRUE(primitive.wireVertices.empty());
    EXPECT_EQ(primitive.pointVertices.size(), 100u);

    BuiltPrimitive withoutRequest;
    deriveWireAndPoints(mesh, mesh.indices, sampling(12.5, 1.0, 0.125, false), withoutRequest);
    EXPECT_FALSE(withoutRequest.wireVertices.empty());
}

TEST(WireAndPoints, NoTrianglesNoSets) {
    const ImportedMesh mesh = flatGrid(10, 5, 1.0f, 0.1f);
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, {0, 1}, sampling(5.0, 0.01, 0.01), primitive);
    EXPECT_TRUE(primitive.wireVertices.empty());
    EXPECT_TRUE(primitive.pointVertices.empty());
}

// --- point cloud ----------------------------------------------------------------

ImportedMesh singleTriangle() {
    ImportedMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    return mesh;
}

TEST(PointCloud, PointCountFollowsTheAreaRatio) {
    const struct {
        double ratio;
        size_t points;
    } cases[] = {{2.9, 0}, {3.0, 3}, {7.99, 7}, {1e7, 200000}};
    const ImportedMesh mesh = singleTriangle();
    for (const auto& c : cases) {
        BuiltPrimitive primitive;
        deriveWireAndPoints(mesh, mesh.indices, sampling(c.ratio, 1.0, 1.0, true), primitive);
        EXPECT_EQ(primitive.pointVertices.size(), c.points) << c.ratio;
    }
    EXPECT_EQ(pointCloudSize(std::nan(""), 1.0), 0u);
}

TEST(PointCloud, NoCloudWithoutPlacedArea) {
    // The placement flattens the triangle onto a line.
    const ImportedMesh mesh = singleTriangle();
    SurfaceSampling s = sampling(0.5, 0.5, 0.01, true);
    s.placement.m[5] = 0.0f;
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, mesh.indices, s, primitive);
    EXPECT_TRUE(primitive.pointVertices.empty());
}

TEST(PointCloud, FirstSamplesFollowTheSeededGenerator) {
    // Two triangles of areas 0.5 and 1.5 (total 2), five vertices (the last
    // unused), N = 5.
    ImportedMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 5};
    mesh.indices = {0, 1, 2, 0, 3, 2};
    const std::vector<uint32_t>& list = mesh.indices;
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, list, sampling(5.5, 1.0, 1.0, true), primitive);
    ASSERT_EQ(primitive.pointVertices.size(), 5u);

    // The same draws made here from the standard generator.
    std::mt19937 random((2u * 2654435761u) ^ 5u);
    auto uniform = [&] {
        const double g1 = random();
        const double g2 = random();
        return (g1 + g2 * 4294967296.0) / 18446744073709551616.0;
    };
    const double cumulative[2] = {0.5, 2.0};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const double s = (k + uniform()) / 5.0 * 2.0;
        const int j = s <= cumulative[0] ? 0 : 1;
        double a = uniform(), b = uniform();
        if (a + b > 1.0) a = 1.0 - a, b = 1.0 - b;
        const float w[3] = {float(1.0 - a - b), float(a), float(b)};
        const float* p[3] = {&mesh.positions[list[j * 3] * 3], &mesh.positions[list[j * 3 + 1] * 3],
                             &mesh.positions[list[j * 3 + 2] * 3]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(primitive.pointVertices[k].position[i], w[0] * p[0][i] + w[1] * p[1][i] + w[2] * p[2][i]);
        }
    }
}

TEST(PointCloud, SameMeshSameCloud) {
    ImportedMesh mesh = noiseGrid(12);
    for (size_t v = 0; v < mesh.positions.size() / 3; ++v) mesh.colors.push_back(uint32_t(v * 2654435761u));
    const SurfaceSampling s = sampling(3000.0, 1.0, 1.0, true);
    BuiltPrimitive first, second;
    deriveWireAndPoints(mesh, mesh.indices, s, first);
    deriveWireAndPoints(mesh, mesh.indices, s, second);
    ASSERT_EQ(first.pointVertices.size(), 3000u);
    ASSERT_EQ(second.pointVertices.size(), 3000u);
    EXPECT_EQ(std::memcmp(first.pointVertices.data(), second.pointVertices.data(), 3000 * sizeof(ModelVertex)), 0);
}

TEST(PointCloud, StratifiedByPlacedArea) {
    // Triangle A in the xy plane, B in the yz plane, equal in mesh space; the
    // placement stretches x ten times, so A holds 10 of the 11 area units and
    // exactly 100 of 110 stratified samples. Points stay in mesh space.
    ImportedMesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    mesh.indices = {0, 1, 2, 3, 4, 5};
    SurfaceSampling s = sampling(110.0, 1.0, 1.0, true);
    s.placement.m[0] = 10.0f;
    BuiltPrimitive primitive;
    deriveWireAndPoints(mesh, mesh.indices, s, primitive);
    ASSERT_EQ(primitive.pointVertices.size(), 110u);
    for (size_t k = 0; k < 110; ++k) {
        const ModelVertex& v = primitive.pointVertices[k];
        const bool inA = k < 100;
        EXPECT_EQ(v.position[inA ? 2 : 0], 0.0f) << k;
        EXPECT_LE(v.position[0] + v.position[1] + v.position[2], 1.0f + 1e-6f) << k;
    }
}

TEST(PointCloud, NearestCornerTiesGoToTheLowerCorner) {
    const struct {
        float w0, w1, w2;
        int corner;
    } cases[] = {
        {0.5f, 0.5f, 0.0f, 0}, {0.5f, 0.0f, 0.5f, 0}, {0.0f, 0.5f, 0.5f, 1},
        {1.0f / 3, 1.0f / 3, 1.0f / 3, 0}, {0.2f, 0.3f, 0.5f, 2}, {0.1f, 0.6f, 0.3f, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestCorner(c.w0, c.w1, c.w2), c.corner) << c.w0 << " " << c.w1 << " " << c.w2;
    }
}

TEST(PointCloud, SurfacePointInterpolatesAndTakesTheNearestCornersColourAndSkin) {
    ImportedMesh mesh;
    mesh.positions = {0, 0, 0, 2, 0, 0, 0, 4, 0};
    mesh.normals = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.colors = {0xff0000ffu, 0xff00ff00u, 0xffff0000u};
    mesh.joints = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    mesh.weights = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    mesh.skin = 0;
    const uint32_t corners[3] = {0, 1, 2};

    ImportedMesh points;
    appendSurfacePoint(mesh, corners, 0.5f, 0.5f, 0.0f, true, points);
    EXPECT_EQ(points.positions, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(points.normals, (std::vector<float>{0, 0.5f, 0.5f}));  // left unnormalised
    EXPECT_EQ(points.uvs, (std::vector<float>{0.5f, 0}));
    EXPECT_EQ(points.colors, (std::vector<uint32_t>{0xff0000ffu}));  // the tie goes to corner 0
    EXPECT_EQ(points.joints, (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(points.weights, (std::vector<float>{1, 0, 0, 0}));

    // Without mesh normals the face's cross product; uvs and colours only when per vertex.
    mesh.normals.clear();
    mesh.uvs.pop_back();
    mesh.colors.pop_back();
    ImportedMesh bare;
    appendSurfacePoint(mesh, corners, 0.25f, 0.25f, 0.5f, false, bare);
    EXPECT_EQ(bare.positions, (std::vector<float>{0.5f, 2, 0}));
    EXPECT_EQ(bare.normals, (std::vector<float>{0, 0, 8}));
    EXPECT_TRUE(bare.uvs.empty());
    EXPECT_TRUE(bare.colors.empty());
    EXPECT_TRUE(bare.joints.empty());
}

TEST(PointCloud, CloudCarriesACompleteSkinOnly) {
    ImportedMesh skinned = singleTriangle();
    skinned.skin = 0;
    skinned.joints.assign(12, 0);
    skinned.weights.assign(12, 0.25f);
    ImportedMesh partial = skinned;
    partial.weights.resize(8);
    const struct {
        const char* name;
        ImportedMesh mesh;
        size_t skinRecords;
    } cases[] = {{"complete skin", skinned, 4}, {"weights missing", partial, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltPrimitive primitive;
        primitive.material = 7;  // the caller's primitive keeps its own tags
        deriveWireAndPoints(c.mesh, c.mesh.indices, sampling(4.5, 1.0, 1.0, true), primitive);
        ASSERT_EQ(primitive.pointVertices.size(), 4u);
        EXPECT_EQ(primitive.pointSkinVertices.size(), c.skinRecords);
        EXPECT_EQ(primitive.material, 7);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(primitive.pointVertices[k].piece, k);
    }
}

}  // namespace
}  // namespace pl
