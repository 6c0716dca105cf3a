// Vertex sets, normal packing, skin records and node transforms on small
// meshes whose answers are known by hand.
#include "model/built_model.h"
#include "model/node_transforms.h"
#include "model/vertex_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace pl {
namespace {

// Signed 10-bit field k (0 = x, 1 = y, 2 = z) of a packed normal.
int field(uint32_t packed, int k) {
    const int raw = static_cast<int>((packed >> (10 * k)) & 0x3FFu);
    return raw >= 512 ? raw - 1024 : raw;
}

uint32_t packed(float x, float y, float z) { return packNormal1010102(x, y, z); }

// Unit vector of (x, y, z), packed.
uint32_t packedUnit(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return packNormal1010102(x / length, y / length, z / length);
}

ImportedMesh mesh(std::vector<float> positions, std::vector<uint32_t> indices = {}) {
    ImportedMesh m;
    m.positions = std::move(positions);
    m.indices = std::move(indices);
    return m;
}

// A 2 x 1 rectangle in z = 0 cut along its diagonal 0-2, counter-clockwise from +z.
ImportedMesh flatQuad() { return mesh({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}); }

BuiltPrimitive build(const ImportedMesh& m, uint64_t* counter = nullptr, const std::vector<uint32_t>* list = nullptr,
                     bool cleanWire = false) {
    BuiltPrimitive out;
    uint64_t local = 0;
    buildVertexSet(m, out, counter ? *counter : local, list, cleanWire);
    return out;
}

std::set<uint32_t> pieces(const BuiltPrimitive& p) {
    std::set<uint32_t> ids;
    for (const ModelVertex& v : p.vertices) ids.insert(v.piece);
    return ids;
}

// Hidden-edge bits of triangle t, read back from its barycentric bytes.
int hiddenBits(const BuiltPrimitive& p, size_t t) {
    int bits = 0;
    for (int j = 0; j < 3; ++j) {
        bool all = true;
        for (int c = 0; c < 3; ++c) all = all && p.vertices[t * 3 + c].bary[j] == 255;
        if (all) bits |= 1 << j;
    }
    return bits;
}

TEST(PackNormal, ComponentRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 511},   {-1.0f, -511}, {0.0f, 0},        {0.5f, 256},       {-0.5f, -256}, {nan, -511},
        {2.0f, 511},   {-2.0f, -511}, {-1.0001f, -511}, {1.0f / 511.0f, 1}, {0.25f, 128},  // 127.75 -> 128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (int k = 0; k < 3; ++k) {
            float v[3] = {0.0f, 0.0f, 0.0f};
            v[k] = c.value;
            const uint32_t p = packed(v[0], v[1], v[2]);
            EXPECT_EQ(field(p, k), c.expected);
            EXPECT_EQ(field(p, (k + 1) % 3), 0);
            EXPECT_EQ(p >> 30, 0u);
        }
    }
    EXPECT_EQ(packed(1.0f, -1.0f, 0.5f), 0x1FFu | (0x201u << 10) | (0x100u << 20));
}

TEST(SkinRecord, WeightsNormalisedOrDefault) {
    const uint16_t joints[4] = {3, 1, 4, 1};
    struct Case {
        float weights[4];
        float expected[4];
    };
    const Case cases[] = {
        {{2, 2, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {{0, 0, 0, 0}, {1, 0, 0, 0}},
        {{1e-7f, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 0, 0, 0.25f}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const SkinVertex s = makeSkinVertex(joints, c.weights);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.joints[i], joints[i]);
            EXPECT_FLOAT_EQ(s.weights[i], c.expected[i]);
        }
    }
}

TEST(VertexSet, CoplanarQuadIsOnePieceWithHiddenDiagonal) {
    uint64_t counter = 5;
    const BuiltPrimitive p = build(flatQuad(), &counter);
    EXPECT_EQ(counter, 7u);
    ASSERT_EQ(p.vertices.size(), 6u);
    EXPECT_EQ(hiddenBits(p, 0), 1 << 1);  // edge opposite corner 1 of (0, 1, 2) is 0-2
    EXPECT_EQ(hiddenBits(p, 1), 1 << 2);  // edge opposite corner 2 of (0, 2, 3) is 0-2
    const uint32_t up = packed(0, 0, 1);
    for (size_t i = 0; i < 6; ++i) {
        const ModelVertex& v = p.vertices[i];
        EXPECT_EQ(v.piece, p.vertices[0].piece);
        EXPECT_FLOAT_EQ(v.center[0], 1.0f);
        EXPECT_FLOAT_EQ(v.center[1], 0.5f);
        EXPECT_FLOAT_EQ(v.center[2], 0.0f);
        EXPECT_EQ(v.faceNormal, up);
        EXPECT_EQ(v.normal, up);
        EXPECT_EQ(v.bary[i % 3], 255);  // a corner's own byte
        EXPECT_EQ(v.bary[3], 0);        // no uvs
        EXPECT_EQ(v.uv[0], 0.0f);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(v.color[k], 255);
    }
    // The visible outer edges still draw: corner 0 of triangle 0 has byte 2 at 0.
    EXPECT_EQ(p.vertices[0].bary[2], 0);
    EXPECT_EQ(p.vertices[0].position[0], 0.0f);
    EXPECT_EQ(p.vertices[4].position[0], 2.0f);
    EXPECT_EQ(p.vertices[4].position[1], 1.0f);
}

// Two triangles sharing their longest edge, (0,0,0)-(0,2,0), the second folded
// by `degrees` out of the first one's plane.
ImportedMesh fold(float degrees) {
    const float a = degrees * 0.017453292f;
    return mesh({0, 0, 0, 0, 2, 0, 1, 1, 0, -std::cos(a), 1, std::sin(a)}, {0, 1, 2, 0, 3, 1});
}

TEST(VertexSet, FoldKeepsItsEdgeFromFifteenDegrees) {
    struct Case {
        float degrees;
        bool hidden;
    };
    for (const Case c : {Case{15.0f, false}, Case{5.0f, true}}) {
        SCOPED_TRACE(c.degrees);
        const BuiltPrimitive p = build(fold(c.degrees));
        ASSERT_EQ(p.vertices.size(), 6u);
        EXPECT_EQ(pieces(p).size(), c.hidden ? 1u : 2u);
        EXPECT_EQ(hiddenBits(p, 0) != 0, c.hidden);
        EXPECT_EQ(hiddenBits(p, 1) != 0, c.hidden);
    }
    // At 15 degrees the corners on the shared edge are smoothed (within the 50
    // degree crease); the others keep their own triangle's normal.
    const float a = 15.0f * 0.017453292f;
    const BuiltPrimitive p = build(fold(15.0f));
    const uint32_t first = packed(0, 0, -1);
    const uint32_t second = packedUnit(-std::sin(a), 0, -std::cos(a));
    const uint32_t shared = packedUnit(-2 * std::sin(a), 0, -2 - 2 * std::cos(a));
    EXPECT_EQ(p.vertices[0].faceNormal, first);
    EXPECT_EQ(p.vertices[3].faceNormal, second);
    EXPECT_EQ(p.vertices[0].normal, shared);
    EXPECT_EQ(p.vertices[1].normal, shared);
    EXPECT_EQ(p.vertices[2].normal, first);
    EXPECT_EQ(p.vertices[4].normal, second);
}

TEST(VertexSet, CubeWithoutNormalsHasFaceNormalsAndSixPieces) {
    ImportedMesh cube = mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
                             {0, 2, 1, 0, 3, 2,   // z = 0, facing -z
                              4, 5, 6, 4, 6, 7,   // z = 1
                              0, 1, 5, 0, 5, 4,   // y = 0
                              3, 7, 6, 3, 6, 2,   // y = 1
                              0, 4, 7, 0, 7, 3,   // x = 0
                              1, 2, 6, 1, 6, 5}); // x = 1
    uint64_t counter = 0;
    const BuiltPrimitive p = build(cube, &counter);
    EXPECT_EQ(counter, 12u);
    ASSERT_EQ(p.vertices.size(), 36u);
    EXPECT_EQ(pieces(p).size(), 6u);
    for (size_t t = 0; t < 12; t += 2) {
        const ModelVertex& v = p.vertices[t * 3];
        // Outward unit normal of the face from its centre (0.5 away from the cube's centre).
        const float out[3] = {(v.center[0] - 0.5f) * 2, (v.center[1] - 0.5f) * 2, (v.center[2] - 0.5f) * 2};
        const uint32_t face = packed(out[0], out[1], out[2]);
        for (size_t i = t * 3; i < t * 3 + 6; ++i) {
            EXPECT_EQ(p.vertices[i].piece, v.piece);
            EXPECT_EQ(p.vertices[i].faceNormal, face);
            EXPECT_EQ(p.vertices[i].normal, face);
        }
        EXPECT_FLOAT_EQ(std::fabs(out[0]) + std::fabs(out[1]) + std::fabs(out[2]), 1.0f);
    }
}

TEST(VertexSet, WeldReadsMinusZeroAsZero) {
    // The quad with unshared corners: the diagonal's ends appear twice, the second
    // time with -0.0 (or a slightly different value) in place of 0.0.
    struct Case {
        float zeroCopy;
        size_t pieces;
    };
    for (const Case c : {Case{-0.0f, 1u}, Case{0.0f, 1u}, Case{1e-7f, 2u}}) {
        SCOPED_TRACE(c.zeroCopy);
        const ImportedMesh m = mesh({0, 0, 0, 2, 0, 0, 2, 1, 0, c.zeroCopy, c.zeroCopy, 0, 2, 1, c.zeroCopy, 0, 1, 0},
                                    {0, 1, 2, 3, 4, 5});
        EXPECT_EQ(pieces(build(m)).size(), c.pieces);
    }
}

TEST(VertexSet, TriangleListKeepsCompleteInRangeTriples) {
    const std::vector<float> five = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0};
    struct Case {
        std::vector<uint32_t> indices;
        uint64_t triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 2, 3, 5, 1, 3, 4}, 2},  // index 5 of five vertices drops its triangle
        {{0, 1, 2, 1, 3, 2, 4}, 2},        // a trailing incomplete triple is ignored
        {{0, 1}, 0},                       // fewer than three indices
        {{0, 0, 1}, 1},                    // a repeated index stays in the main set
        {{7, 8, 9}, 0},
        {{}, 1},                           // unindexed: vertices 0..2, vertices 3 and 4 unused
    };
    for (const Case& c : cases) {
        uint64_t counter = 100;
        const BuiltPrimitive p = build(mesh(five, c.indices), &counter);
        EXPECT_EQ(counter, 100 + c.triangles);
        EXPECT_EQ(p.vertices.size(), 3 * c.triangles);
        EXPECT_EQ(p.vertices.capacity(), 3 * c.triangles);
    }
    // The kept triangles keep their order and corners: triangle (1, 3, 4) follows (0, 1, 2).
    const BuiltPrimitive p = build(mesh(five, {0, 1, 2, 2, 3, 5, 1, 3, 4}));
    EXPECT_EQ(p.vertices[3].position[0], 1.0f);
    EXPECT_EQ(p.vertices[4].position[1], 1.0f);
    EXPECT_EQ(p.vertices[5].position[0], 2.0f);
}

TEST(VertexSet, EdgeFlagsOnlyWhenTheyLineUp) {
    struct Case {
        std::vector<uint8_t> flags;
        std::vector<uint32_t> extra;  // a third triple after the quad
        int hidden0, hidden1;
    };
    const Case cases[] = {
        {{}, {}, 2, 4},                   // no flags: quad detection hides the diagonal
        {{0, 0}, {}, 0, 0},               // flags say every edge is real
        {{1, 0}, {}, 1, 0},               // copied as they are
        {{0}, {}, 2, 4},                  // wrong length: ignored
        {{0, 0, 0}, {}, 2, 4},            // wrong length: ignored
        {{0, 0, 0}, {0, 1, 9}, 2, 4},     // right length, but a triple was dropped
        {{0, 0, 0}, {0, 1, 3}, 0, 0},     // right length, nothing dropped
    };
    for (const Case& c : cases) {
        ImportedMesh m = flatQuad();
        m.indices.insert(m.indices.end(), c.extra.begin(), c.extra.end());
        m.edgeFlags = c.flags;
        const BuiltPrimitive p = build(m);
        EXPECT_EQ(hiddenBits(p, 0), c.hidden0);
        EXPECT_EQ(hiddenBits(p, 1), c.hidden1);
    }
    // An unindexed mesh takes one flag per triangle.
    ImportedMesh soup = mesh({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 0, 0, 2, 1, 0, 0, 1, 0});
    soup.edgeFlags = {2, 4};
    EXPECT_EQ(pieces(build(soup)).size(), 1u);
    soup.edgeFlags = {0, 0};
    EXPECT_EQ(pieces(build(soup)).size(), 2u);
}

TEST(VertexSet, AttributesCopiedOnlyWhenComplete) {
    ImportedMesh m = flatQuad();
    m.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    m.colors = {0x44332211u, 0x88776655u, 0xCCBBAA99u, 0x00FFEEDDu};
    m.material = 3;
    m.node = 2;
    m.screen = 4;
    m.logo = true;
    BuiltPrimitive p = build(m);
    EXPECT_TRUE(p.hasUVs);
    EXPECT_FALSE(p.isPoints);
    EXPECT_EQ(p.material, 3);
    EXPECT_EQ(p.node, 2);
    EXPECT_EQ(p.screen, 4);
    EXPECT_TRUE(p.logo);
    const ModelVertex& v = p.vertices[4];  // triangle 1, corner 1: vertex 2
    EXPECT_EQ(v.uv[0], 1.0f);
    EXPECT_EQ(v.uv[1], 1.0f);
    EXPECT_EQ(v.color[0], 0x99);
    EXPECT_EQ(v.color[3], 0xCC);
    EXPECT_EQ(v.bary[3], 255);

    m.uvs.pop_back();
    m.colors.pop_back();
    p = build(m);
    EXPECT_FALSE(p.hasUVs);
    EXPECT_EQ(p.vertices[4].uv[0], 0.0f);
    EXPECT_EQ(p.vertices[4].color[0], 255);
    EXPECT_EQ(p.vertices[4].bary[3], 0);
}

TEST(VertexSet, FileNormalsUsedWhereLongEnough) {
    ImportedMesh m = flatQuad();
    m.normals = {0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};  // vertex 1's normal is too short
    const BuiltPrimitive p = build(m);
    EXPECT_EQ(p.vertices[0].normal, packed(0, 1, 0));  // normalised
    EXPECT_EQ(p.vertices[1].normal, packed(0, 0, 1));  // computed from the faces
    EXPECT_EQ(p.vertices[2].normal, packed(1, 0, 0));
    EXPECT_EQ(p.vertices[5].normal, packed(0, 0, 1));
    EXPECT_EQ(p.vertices[0].faceNormal, packed(0, 0, 1));  // pieces ignore file normals
}

TEST(VertexSet, DegenerateTriangleFallsBackToUp) {
    const BuiltPrimitive p = build(mesh({0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1, 2}));
    ASSERT_EQ(p.vertices.size(), 3u);
    for (const ModelVertex& v : p.vertices) {
        EXPECT_EQ(v.normal, packed(0, 1, 0));
        EXPECT_EQ(v.faceNormal, packed(0, 1, 0));
        EXPECT_FLOAT_EQ(v.center[0], 1.0f);  // equal weights when there is no area
    }
}

TEST(VertexSet, SkinRecordsParallelWhenComplete) {
    ImportedMesh m = flatQuad();
    m.skin = 0;
    m.joints = {1, 2, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, 3, 0, 0, 0};
    m.weights = {3, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    BuiltPrimitive p = build(m);
    ASSERT_EQ(p.skinVertices.size(), 6u);
    EXPECT_EQ(p.skinVertices[0].joints[1], 2);
    EXPECT_FLOAT_EQ(p.skinVertices[0].weights[0], 0.75f);
    EXPECT_EQ(p.skinVertices[1].joints[0], 5);  // vertex 1: all weights zero
    EXPECT_FLOAT_EQ(p.skinVertices[1].weights[0], 1.0f);
    EXPECT_FLOAT_EQ(p.skinVertices[1].weights[1], 0.0f);
    EXPECT_FLOAT_EQ(p.skinVertices[5].weights[3], 0.25f);

    m.weights.pop_back();
    EXPECT_TRUE(build(m).skinVertices.empty());
    m.weights.push_back(1);
    m.skin = -1;
    EXPECT_TRUE(build(m).skinVertices.empty());
}

TEST(VertexSet, PointSetNormalsPointAwayFromCentroid) {
    ImportedMesh m = mesh({2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, -3});
    m.isPoints = true;
    m.uvs = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.25f};
    uint64_t counter = 9;
    BuiltPrimitive p = build(m, &counter);
    EXPECT_EQ(counter, 9u);
    EXPECT_TRUE(p.isPoints);
    ASSERT_EQ(p.vertices.size(), 5u);
    const uint32_t expected[5] = {packed(1, 0, 0), packed(-1, 0, 0), packed(0, 1, 0), packed(0, 0, 1),
                                  packed(0, 0, -1)};
    for (uint32_t k = 0; k < 5; ++k) {
        const ModelVertex& v = p.vertices[k];
        EXPECT_EQ(v.normal, expected[k]);
        EXPECT_EQ(v.faceNormal, expected[k]);
        EXPECT_EQ(v.piece, k);
        EXPECT_EQ(v.center[2], m.positions[k * 3 + 2]);
        EXPECT_EQ(v.bary[0], 255);
        EXPECT_EQ(v.bary[3], 255);
    }
    EXPECT_EQ(p.vertices[4].uv[0], 0.5f);

    // File normals win where they have a length; zero-length ones point outward too.
    m.normals = {0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    p = build(m);
    EXPECT_EQ(p.vertices[0].normal, packed(0, 1, 0));
    EXPECT_EQ(p.vertices[1].normal, packed(-1, 0, 0));
    EXPECT_EQ(p.vertices[3].normal, packed(1, 0, 0));

    m.positions.clear();
    EXPECT_TRUE(build(m).vertices.empty());
}

// A flat fan around the origin: rim point i at radii[i], stepDegrees apart.
ImportedMesh fan(const std::vector<float>& radii, float stepDegrees) {
    ImportedMesh m = mesh({0, 0, 0});
    for (size_t i = 0; i < radii.size(); ++i) {
        const float a = float(i) * stepDegrees * 0.017453292f;
        m.positions.insert(m.positions.end(), {radii[i] * std::cos(a), radii[i] * std::sin(a), 0});
    }
    for (uint32_t i = 1; i < uint32_t(radii.size()); ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
    return m;
}

TEST(VertexSet, SuppliedListHidesFlatEdges) {
    // Eight slivers of 5 degrees; three wide triangles whose longest edges are
    // never shared, so quad detection hides nothing there.
    const ImportedMesh slivers = fan(std::vector<float>(9, 1.0f), 5.0f);
    const ImportedMesh wide = fan({2.0f, 1.0f, 1.1f, 2.0f}, 50.0f);
    struct Case {
        const ImportedMesh* m;
        bool cleanWire;
        size_t pieces;
    };
    const Case cases[] = {
        {&slivers, false, 1},  // coplanar edges beside a fan of more than 5 slivers
        {&wide, false, 3},     // not thin: the shared radii stay
        {&wide, true, 1},      // a clean wire hides every flat interior edge
    };
    for (const Case& c : cases) {
        uint64_t counter = 0;
        const BuiltPrimitive p = build(*c.m, &counter, &c.m->indices, c.cleanWire);
        EXPECT_EQ(pieces(p).size(), c.pieces);
        EXPECT_EQ(counter * 3, c.m->indices.size());
    }
    // A supplied list replaces the mesh's indices and ignores its edge flags.
    ImportedMesh flagged = wide;
    flagged.edgeFlags = {7, 7, 7};
    const std::vector<uint32_t> first = {0, 1, 2};
    EXPECT_EQ(build(flagged, nullptr, &first).vertices.size(), 3u);
    EXPECT_EQ(hiddenBits(build(flagged, nullptr, &first), 0), 0);
    EXPECT_EQ(hiddenBits(build(flagged), 0), 7);
}

TEST(VertexSet, UnindexedMeshMatchesItsIndexedForm) {
    // The cube with every corner its own vertex: a triangle soup, and the same
    // soup with indices 0, 1, 2, ... give identical records.
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const uint32_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    ImportedMesh soup;
    for (uint32_t i : faces) soup.positions.insert(soup.positions.end(), corners[i], corners[i] + 3);
    ImportedMesh indexed = soup;
    for (uint32_t i = 0; i < 36; ++i) indexed.indices.push_back(i);
    const BuiltPrimitive a = build(soup), b = build(indexed);
    ASSERT_EQ(a.vertices.size(), 36u);
    ASSERT_EQ(b.vertices.size(), 36u);
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), 36 * sizeof(ModelVertex)), 0);
    EXPECT_EQ(pieces(a).size(), 6u);
}

TEST(VertexSet, ManyTrianglesOnOneVertexSmoothPerFold) {
    // 40 triangles around the origin: 20 in the z = 0 plane, 20 in the y = 0
    // plane, at 90 degrees to each other. Each corner at the origin smooths only
    // over its own plane's triangles.
    ImportedMesh m = mesh({0, 0, 0});
    for (int i = 0; i <= 20; ++i) {
        const float a = float(i) * 9.0f * 0.017453292f;
        m.positions.insert(m.positions.end(), {std::cos(a), std::sin(a), 0});
    }
    for (int i = 0; i <= 20; ++i) {
        const float a = (180.0f + float(i) * 9.0f) * 0.017453292f;
        m.positions.insert(m.positions.end(), {std::cos(a), 0, std::sin(a)});
    }
    for (uint32_t i = 1; i <= 20; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
    for (uint32_t i = 22; i <= 41; ++i) m.indices.insert(m.indices.end(), {0, i, i + 1});
    const BuiltPrimitive p = build(m);
    ASSERT_EQ(p.vertices.size(), 120u);
    for (size_t t = 0; t < 40; ++t) {
        EXPECT_EQ(p.vertices[t * 3].normal, t < 20 ? packed(0, 0, 1) : packed(0, -1, 0)) << t;
    }
}

TEST(NodeTransforms, ComposeUsesTheQuaternionAsGiven) {
    const float t[3] = {1, 2, 3}, s[3] = {2, 1, 1};
    const float quarterTurn[4] = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};  // 90 degrees about z
    Matrix4 m = composeTRS(t, quarterTurn, s);
    // (1, 0, 0) -> scaled (2, 0, 0) -> rotated (0, 2, 0) -> moved (1, 4, 3).
    EXPECT_NEAR(m.m[0] + m.m[12], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1] + m.m[13], 4.0f, 1e-6f);
    EXPECT_NEAR(m.m[2] + m.m[14], 3.0f, 1e-6f);
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(m.m[3], 0.0f);

    const float unnormalised[4] = {0, 0, 1, 1};  // |q|^2 = 2: rotates and scales by 2
    const float none[3] = {0, 0, 0}, ones[3] = {1, 1, 1};
    m = composeTRS(none, unnormalised, ones);
    const float expected[16] = {-1, 2, 0, 0, -2, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
}

TEST(NodeTransforms, WorldMatricesFollowParents) {
    std::vector<ImportedNode> nodes(4);
    nodes[0].translation[0] = 1;
    nodes[1].parent = 0;
    nodes[1].scale[1] = 2;
    nodes[2].parent = 1;
    nodes[2].hasMatrix = true;
    nodes[2].matrix[13] = 5;     // its own matrix: move 5 along y
    nodes[2].translation[0] = 100;  // ignored when the matrix is used
    nodes[3].parent = 9;         // out of range: a root
    nodes[3].translation[2] = 7;
    std::vector<Matrix4> world(1);
    worldMatrices(nodes, {0, 1, 2, 3}, world);
    ASSERT_EQ(world.size(), 4u);
    EXPECT_EQ(world[1].m[12], 1.0f);
    EXPECT_EQ(world[1].m[5], 2.0f);
    EXPECT_EQ(world[2].m[12], 1.0f);
    EXPECT_EQ(world[2].m[13], 10.0f);  // 5 scaled by the parent's 2
    EXPECT_EQ(world[3].m[14], 7.0f);
    EXPECT_EQ(world[3].m[12], 0.0f);
}

}  // namespace
}  // namespace pl
