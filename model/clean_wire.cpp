#include "model/clean_wire.h"

#include "model/vertex_set.h"
#include "model/wire_clustering.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace pl {
namespace {

constexpr float kWireTargetError = 0.08f;
constexpr size_t kSloppyMinIndices = 450000;  // a second exact attempt would be too slow above this
// Lists this large are first thinned by clustering to this many times the
// target (and, when that result folds, to 4 and 16 times more): the exact
// simplifier then works on tens of thousands of triangles instead of
// millions, and its result keeps the same density and shape.
constexpr size_t kClusteredTargets = 16;
constexpr size_t kClusteredTargetsFinest = 256;
constexpr uint64_t kUndershootShare = 4;  // a clustered result under a quarter of the target is refused
constexpr size_t kFoldedShare = 200;  // one flat fold in this many triangles: the clustered result is refused
constexpr int kMaxFlipPasses = 6;
constexpr double kFlipAngleSum = 3.1416926;  // pi plus a margin of 1e-4
constexpr double kCoplanarDot = 0.94;
constexpr double kFoldOverDot = 0.5;
constexpr double kFlatFoldDot = -0.9995;  // one plane (within about 1.8 degrees), facing apart

struct Vec3 {
    double x, y, z;
};

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 vertexAt(const std::vector<float>& positions, uint32_t v) {
    const float* p = positions.data() + size_t(v) * 3;
    return {p[0], p[1], p[2]};
}

// Unit normal of (p0, p1, p2); a degenerate triangle counts as facing +Y.
Vec3 unitNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 c = cross(sub(p1, p0), sub(p2, p0));
    const double len = length(c);
    if (len <= 1e-20) return {0.0, 1.0, 0.0};
    return {c.x / len, c.y / len, c.z / len};
}

// Angle at corner v between the edges to a and b; 0 when either edge is degenerate.
double cornerAngle(const Vec3& v, const Vec3& a, const Vec3& b) {
    const Vec3 e1 = sub(a, v);
    const Vec3 e2 = sub(b, v);
    const double l1 = length(e1);
    const double l2 = length(e2);
    if (l1 < 1e-12 || l2 < 1e-12) return 0.0;
    return std::acos(std::clamp(dot(e1, e2) / (l1 * l2), -1.0, 1.0));
}

uint64_t edgeKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// Open-addressing map from an unordered vertex pair to the triangle edges that
// use it: the first use, the second use, and a use count that saturates at 3
// (a third use makes the edge unusable for flipping).
class EdgeUseMap {
public:
    struct Entry {
        uint64_t key;
        uint32_t first;   // triangle * 3 + edge
        uint32_t second;  // triangle * 3 + edge
        uint32_t uses;
    };

    explicit EdgeUseMap(size_t maxKeys) {
        size_t capacity = 16;
        int bits = 4;
        while (capacity < maxKeys * 2) capacity *= 2, ++bits;
        mask_ = capacity - 1;
        shift_ = 64 - bits;
        entries_.assign(capacity, Entry{kEmpty, 0, 0, 0});
    }

    void clear() {
        for (Entry& e : entries_) e.key = kEmpty;
    }

    // The entry for key, created with no use when absent.
    Entry& at(uint64_t key) {
        size_t slot = hash(key);
        while (true) {
            Entry& e = entries_[slot];
            if (e.key == key) return e;
            if (e.key == kEmpty) {
                e = {key, 0, 0, 0};
                return e;
            }
            slot = (slot + 1) & mask_;
        }
    }

    const Entry* find(uint64_t key) const {
        size_t slot = hash(key);
        while (true) {
            const Entry& e = entries_[slot];
            if (e.key == key) return &e;
            if (e.key == kEmpty) return nullptr;
            slot = (slot + 1) & mask_;
        }
    }

private:
    // No vertex index reaches 0xFFFFFFFF, so this pair never occurs.
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    size_t hash(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }

    std::vector<Entry> entries_{};
    size_t mask_ = 0;
    int shift_ = 60;
};

// The exact simplification of a triangle list (with the sloppy fallback when
// allowed), over the list welded by identical positions. The list holds at
// least one triangle: the library's calls assert non-null arrays.
std::vector<uint32_t> simplifyWelded(const std::vector<uint32_t>& list, const std::vector<float>& positions,
                                     uint64_t target, bool sloppyAllowed) {
    const size_t indexCount = list.size() / 3 * 3;  // the library asserts whole triangles
    const size_t vertexCount = positions.size() / 3;
    assert(indexCount >= 3 && vertexCount > 0);
    const size_t targetIndices = std::min(size_t(target) * 3, indexCount);
    const size_t acceptedIndices = size_t(target) * 6;

    // Vertices at byte-identical positions share the first one's index.
    std::vector<uint32_t> shadow(indexCount);
    meshopt_generateShadowIndexBuffer(shadow.data(), list.data(), indexCount, positions.data(), vertexCount,
                                      sizeof(float) * 3, sizeof(float) * 3);

    // The simplifier treats every other vertex at a used position as a seam
    // and locks it, even when no triangle uses that vertex any more; so it
    // gets only the vertices the shadow list uses (in vertex order) and its
    // result is mapped back to the mesh's own indices.
    std::vector<uint32_t> compactOf(vertexCount, ~0u);
    for (uint32_t v : shadow) compactOf[v] = 0;
    std::vector<uint32_t> meshIndexOf;
    std::vector<float> compactPositions;
    for (size_t v = 0; v < vertexCount; ++v) {
        if (compactOf[v] == ~0u) continue;
        compactOf[v] = uint32_t(meshIndexOf.size());
        meshIndexOf.push_back(uint32_t(v));
        compactPositions.insert(compactPositions.end(), &positions[v * 3], &positions[v * 3] + 3);
    }
    for (uint32_t& v : shadow) v = compactOf[v];
    std::vector<uint32_t>().swap(compactOf);
    const size_t compactCount = meshIndexOf.size();

    std::vector<uint32_t> result(indexCount);
    size_t kept = meshopt_simplify(result.data(), shadow.data(), indexCount, compactPositions.data(), compactCount,
                                   sizeof(float) * 3, targetIndices, kWireTargetError, 0, nullptr);
    if (kept > acceptedIndices) {
        if (!sloppyAllowed) return {};
        kept = meshopt_simplifySloppy(result.data(), shadow.data(), indexCount, compactPositions.data(),
                                      compactCount, sizeof(float) * 3, targetIndices, kWireTargetError, nullptr);
    }
    result.resize(kept);
    result.shrink_to_fit();
    for (uint32_t& v : result) v = meshIndexOf[v];
    return result;
}

// Each edge's first two uses (corner t * 3 + k is the edge facing corner k of
// triangle t) and how often it is used, counting up to 3.
void recordEdgeUses(const std::vector<uint32_t>& triangles, EdgeUseMap& edges) {
    const size_t triangleCount = triangles.size() / 3;
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* v = &triangles[t * 3];
        for (uint32_t k = 0; k < 3; ++k) {
            EdgeUseMap::Entry& e = edges.at(edgeKey(v[(k + 1) % 3], v[(k + 2) % 3]));
            const uint32_t use = uint32_t(t * 3 + k);
            if (e.uses == 0) e.first = use;
            else if (e.uses == 1) e.second = use;
            e.uses = std::min<uint32_t>(e.uses + 1, 3);
        }
    }
}

// Edges between two triangles that lie in one plane facing apart: where the
// simplifier folded a flat region over itself, which a wire shows as stray edges.
size_t flatFolds(const std::vector<uint32_t>& triangles, const std::vector<float>& positions) {
    const size_t triangleCount = triangles.size() / 3;
    EdgeUseMap edges(triangleCount * 3 + 1);
    recordEdgeUses(triangles, edges);
    auto normalOf = [&](uint32_t use) {
        const uint32_t* v = &triangles[use / 3 * 3];
        return unitNormal(vertexAt(positions, v[0]), vertexAt(positions, v[1]), vertexAt(positions, v[2]));
    };
    size_t folds = 0;
    for (size_t t = 0; t < triangleCount; ++t)
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t* v = &triangles[t * 3];
            const EdgeUseMap::Entry* e = edges.find(edgeKey(v[(k + 1) % 3], v[(k + 2) % 3]));
            if (e->uses == 2 && e->first == t * 3 + k && dot(normalOf(e->first), normalOf(e->second)) < kFlatFoldDot)
                ++folds;
        }
    return folds;
}

}  // namespace

uint64_t cleanWireTargetTriangles(double area, double wireTriangleArea) {
    constexpr double kSaturated = 1e15;  // far beyond any triangle count the build accepts
    double ratio = area / wireTriangleArea;
    if (!(ratio < kSaturated)) ratio = kSaturated;  // also catches NaN
    uint64_t target = ratio > 0.0 ? uint64_t(std::floor(ratio)) : 0;
    if (target < 13) target = 12;
    return target;
}

std::vector<uint32_t> simplifyForWire(const std::vector<uint32_t>& validTriangles,
                                      const std::vector<float>& positions, uint64_t target) {
    if (validTriangles.size() < 3 || positions.size() < 3) return {};
    const bool large = validTriangles.size() >= kSloppyMinIndices;
    // Coarse grids first; each finer one keeps more of the surface's turns
    // for the exact simplifier to choose from.
    for (uint64_t clustered = kClusteredTargets; clustered <= kClusteredTargetsFinest; clustered *= 4) {
        if (!large || validTriangles.size() / 3 <= 2 * clustered * target) break;
        // A grid too coarse for the surface collapses every triangle: nothing
        // to simplify, the next grid is finer.
        const std::vector<uint32_t> clusteredList = clusterTriangles(validTriangles, positions, clustered * target);
        if (clusteredList.size() < 3) continue;
        std::vector<uint32_t> thinned = simplifyWelded(clusteredList, positions, target, true);
        // The exact simplifier leaves a few folds on its own (here up to one
        // in 500 triangles); many more mean flat regions (terraces, panels)
        // or a noisy scan came out of the clustered list folded, and a finer
        // grid, or at last the whole list, keeps them clean. Far fewer
        // triangles than asked for (none at all, or the grid fallback
        // collapsing a list too noisy for it) also move on.
        const size_t kept = thinned.size() / 3;
        if (kept * kUndershootShare >= target && flatFolds(thinned, positions) * kFoldedShare <= kept) return thinned;
    }
    // The whole list: the most working memory (about 150 bytes a triangle).
    return simplifyWelded(validTriangles, positions, target, large);
}

size_t flipEdgesTowardDelaunay(std::vector<uint32_t>& triangles, const std::vector<float>& positions) {
    const size_t triangleCount = triangles.size() / 3;
    if (triangleCount < 2) return 0;
    // Each pass adds at most one new diagonal per two triangles to the map.
    EdgeUseMap edges(triangleCount * 3 + triangleCount / 2 + 1);
    std::vector<uint8_t> touched(triangleCount);
    size_t totalFlips = 0;

    for (int pass = 0; pass < kMaxFlipPasses; ++pass) {
        edges.clear();
        recordEdgeUses(triangles, edges);
        std::fill(touched.begin(), touched.end(), uint8_t(0));

        // Candidates in triangle order, each shared edge visited from its first user.
        size_t flips = 0;
        for (size_t t = 0; t < triangleCount; ++t) {
            if (touched[t]) continue;
            for (uint32_t k = 0; k < 3 && !touched[t]; ++k) {
                uint32_t* s = &triangles[t * 3];
                const EdgeUseMap::Entry* e = edges.find(edgeKey(s[(k + 1) % 3], s[(k + 2) % 3]));
                if (e == nullptr || e->uses != 2 || e->first != uint32_t(t * 3 + k)) continue;
                const size_t other = e->second / 3;
                const uint32_t otherCorner = e->second % 3;
                if (other == t || touched[other]) continue;
                uint32_t* u = &triangles[other * 3];

                const uint32_t v = s[k];
                const uint32_t w = u[otherCorner];
                const uint32_t a = s[(k + 1) % 3];
                const uint32_t b = s[(k + 2) % 3];
                if (v == w) continue;

                const Vec3 pv = vertexAt(positions, v);
                const Vec3 pw = vertexAt(positions, w);
                const Vec3 pa = vertexAt(positions, a);
                const Vec3 pb = vertexAt(positions, b);
                if (!(cornerAngle(pv, pa, pb) + cornerAngle(pw, pa, pb) > kFlipAngleSum)) continue;

                const Vec3 ns = unitNormal(vertexAt(positions, s[0]), vertexAt(positions, s[1]),
                                           vertexAt(positions, s[2]));
                const Vec3 nu = unitNormal(vertexAt(positions, u[0]), vertexAt(positions, u[1]),
                                           vertexAt(positions, u[2]));
                if (!(dot(ns, nu) >= kCoplanarDot)) continue;
                if (!(dot(unitNormal(pv, pa, pw), ns) >= kFoldOverDot)) continue;
                if (!(dot(unitNormal(pv, pw, pb), ns) >= kFoldOverDot)) continue;

                // The new diagonal must be a new edge; recording it keeps a second
                // flip in this pass from creating it again.
                EdgeUseMap::Entry& diagonal = edges.at(edgeKey(v, w));
                if (diagonal.uses != 0) continue;
                diagonal.uses = 3;

                s[0] = v, s[1] = a, s[2] = w;
                u[0] = v, u[1] = w, u[2] = b;
                touched[t] = 1;
                touched[other] = 1;
                ++flips;
            }
        }
        totalFlips += flips;
        if (flips == 0) break;
    }
    return totalFlips;
}

bool hasThinTriangle(const std::vector<uint32_t>& triangles, const std::vector<float>& positions) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec3 p0 = vertexAt(positions, triangles[i]);
        const Vec3 p1 = vertexAt(positions, triangles[i + 1]);
        const Vec3 p2 = vertexAt(positions, triangles[i + 2]);
        const Vec3 e0 = sub(p2, p1);
        const Vec3 e1 = sub(p0, p2);
        const Vec3 e2 = sub(p1, p0);
        const double longestSquared = std::max({dot(e0, e0), dot(e1, e1), dot(e2, e2)});
        const double area = 0.5 * length(cross(e2, sub(p2, p0)));
        if (6.0 * area < longestSquared) return true;
    }
    return false;
}

void deriveCleanWire(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles, double area,
                     double wireTriangleArea, DerivedSets& sets) {
    const uint64_t triangleCount = validTriangles.size() / 3;
    const uint64_t target = cleanWireTargetTriangles(area, wireTriangleArea);
    std::vector<uint32_t> simplified;
    const std::vector<uint32_t>* list = nullptr;
    bool cleanWire = false;
    if (triangleCount > target + target / 2) {
        simplified = simplifyForWire(validTriangles, mesh.positions, target);
        flipEdgesTowardDelaunay(simplified, mesh.positions);
        list = &simplified;
        cleanWire = true;
    } else if (mesh.edgeFlags.empty() && hasThinTriangle(validTriangles, mesh.positions)) {
        list = &validTriangles;  // only the sliver fans get their flat edges hidden
    }
    if (list == nullptr || list->size() < 3) return;

    BuiltPrimitive scratch;
    uint64_t uncounted = 0;  // the clean wire adds nothing to the model's triangle count
    buildVertexSet(mesh, scratch, uncounted, list, cleanWire);
    sets.wireVertices = std::move(scratch.vertices);
    sets.wireSkinVertices = std::move(scratch.skinVertices);
}

}  // namespace pl
