// One imported mesh into flat per-corner (or per-point) vertex records.
//
// The triangle path works in phases so that little lives at the same time:
// weld ids, then per-triangle cross and unit normals, then the hidden edges
// (edge maps), then smooth corner normals (adjacency table, freed right
// after), then pieces (union-find). The output array is sized to its final
// 3T records early and doubles as scratch: corner normals are written straight
// into it, and each piece's running sums live in the centre fields of its root
// triangle's three records until the last pass writes the finished records.
// With a second thread, the output is allocated beside the weld, and the
// per-triangle passes (normals of triangles, corner normals, finished records)
// run in two halves; the records are the same either way.
#include "model/vertex_set.h"

#include "model/large_arrays.h"
#include "model/normal_packing.h"
#include "model/pair_map.h"
#include "model/union_find.h"
#include "model/vertex_weld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pl {
namespace {

constexpr float kCreaseCos = 0.64278764f;  // cos 50 degrees: smooth across smaller folds
constexpr float kQuadDot = 0.985f;         // a quad's two halves are this flat
constexpr float kFlatDot = 0.9995f;        // coplanar enough to hide in a supplied list
constexpr uint32_t kDegenerate = 0x80000000u;  // root flag: the piece has no normal of its own

struct Vec3 {
    float x, y, z;
};

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 divide(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline bool isZero(Vec3 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
inline uint32_t pack(Vec3 n) { return packNormalInline(n.x, n.y, n.z); }

// What the mesh's attribute arrays can be used for (each must match the vertex count).
struct Attributes {
    const float* positions = nullptr;
    uint32_t vertexCount = 0;
    bool normals = false;
    bool uvs = false;
    bool colors = false;
    bool skin = false;
};

Attributes attributesOf(const ImportedMesh& mesh) {
    Attributes a;
    const size_t r = mesh.positions.size() / 3;
    if (r >= 0xFFFFFFFFull) throw std::length_error("mesh has too many vertices");
    a.positions = mesh.positions.data();
    a.vertexCount = static_cast<uint32_t>(r);
    a.normals = mesh.normals.size() == 3 * r;
    a.uvs = mesh.uvs.size() == 2 * r;
    a.colors = mesh.colors.size() == r;
    a.skin = mesh.skin >= 0 && mesh.joints.size() == 4 * r && mesh.weights.size() == mesh.joints.size();
    return a;
}

inline Vec3 positionOf(const Attributes& a, uint32_t v) {
    const float* p = a.positions + static_cast<size_t>(v) * 3;
    return {p[0], p[1], p[2]};
}

// Position, uv and colour of a record from vertex v.
inline void fillVertexData(const ImportedMesh& mesh, const Attributes& a, uint32_t v, ModelVertex& rec) {
    const float* p = a.positions + static_cast<size_t>(v) * 3;
    rec.position[0] = p[0];
    rec.position[1] = p[1];
    rec.position[2] = p[2];
    if (a.uvs) {
        rec.uv[0] = mesh.uvs[static_cast<size_t>(v) * 2];
        rec.uv[1] = mesh.uvs[static_cast<size_t>(v) * 2 + 1];
    } else {
        rec.uv[0] = 0.0f;
        rec.uv[1] = 0.0f;
    }
    if (a.colors) {
        std::memcpy(rec.color, &mesh.colors[v], 4);
    } else {
        std::memset(rec.color, 255, 4);
    }
}

inline SkinVertex skinOf(const ImportedMesh& mesh, uint32_t v) {
    return makeSkinVertex(&mesh.joints[static_cast<size_t>(v) * 4], &mesh.weights[static_cast<size_t>(v) * 4]);
}

void buildPoints(const ImportedMesh& mesh, const Attributes& a, BuiltPrimitive& out) {
    const uint32_t r = a.vertexCount;
    if (r == 0) return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (uint32_t v = 0; v < r; ++v) {
        for (int i = 0; i < 3; ++i) sum[i] += a.positions[static_cast<size_t>(v) * 3 + i];
    }
    const Vec3 centroid{static_cast<float>(sum[0] / r), static_cast<float>(sum[1] / r), static_cast<float>(sum[2] / r)};

    reserveLarge(out.vertices, r);
    if (a.skin) reserveLarge(out.skinVertices, r);
    const uint8_t uvByte = a.uvs ? 255 : 0;
    for (uint32_t v = 0; v < r; ++v) {
        const Vec3 p = positionOf(a, v);
        // A file normal too short to point anywhere falls back to the outward direction.
        Vec3 n{0.0f, 0.0f, 0.0f};
        if (a.normals) {
            const float* fn = &mesh.normals[static_cast<size_t>(v) * 3];
            n = {fn[0], fn[1], fn[2]};
        }
        float length = std::sqrt(dot(n, n));
        if (!(length > 1e-20f)) {
            n = p - centroid;
            length = std::sqrt(dot(n, n));
        }
        n = length > 1e-20f ? divide(n, length) : Vec3{0.0f, 1.0f, 0.0f};

        ModelVertex rec;
        fillVertexData(mesh, a, v, rec);
        rec.normal = pack(n);
        rec.faceNormal = rec.normal;
        rec.center[0] = p.x;
        rec.center[1] = p.y;
        rec.center[2] = p.z;
        rec.bary[0] = rec.bary[1] = rec.bary[2] = 255;
        rec.bary[3] = uvByte;
        rec.piece = v;
        out.vertices.push_back(rec);
        if (a.skin) out.skinVertices.push_back(skinOf(mesh, v));
    }
}

// Triangle corners: read from an index list, or vertices 3t, 3t+1, 3t+2 of an
// unindexed mesh (no list is materialised for those).
struct ListCorners {
    const uint32_t* list;
    uint32_t operator[](size_t corner) const { return list[corner]; }
};
struct SequentialCorners {
    uint32_t operator[](size_t corner) const { return static_cast<uint32_t>(corner); }
};

struct Triangle {
    uint32_t v[3];
    uint32_t operator[](int c) const { return v[c]; }
};

template <class Corners>
inline Triangle triangleOf(const Corners& tri, uint32_t t) {
    const size_t base = static_cast<size_t>(t) * 3;
    return {{tri[base], tri[base + 1], tri[base + 2]}};
}

// Index k of the longest edge (edge k is opposite corner k); ties keep the earlier edge.
inline int longestEdge(Vec3 p0, Vec3 p1, Vec3 p2, float& lengthSquared) {
    const Vec3 e0 = p2 - p1, e1 = p0 - p2, e2 = p1 - p0;
    int k = 0;
    lengthSquared = dot(e0, e0);
    const float l1 = dot(e1, e1), l2 = dot(e2, e2);
    if (l1 > lengthSquared) {
        k = 1;
        lengthSquared = l1;
    }
    if (l2 > lengthSquared) {
        k = 2;
        lengthSquared = l2;
    }
    return k;
}

// A small direct-mapped memo of corner normals at heavily shared vertices (fan
// centres, stacked duplicates): corners on the same weld id whose triangles have
// bit-identical non-zero unit normals sum exactly the same triangles, so the
// result is computed once instead of once per corner.
class FanMemo {
public:
    bool find(uint32_t weld, Vec3 unit, uint32_t& packed) const {
        const Entry& e = entries_[slotOf(weld, unit)];
        if (!e.used || e.weld != weld || std::memcmp(&e.unit, &unit, sizeof unit) != 0) return false;
        packed = e.packed;
        return true;
    }
    void store(uint32_t weld, Vec3 unit, uint32_t packed) {
        entries_[slotOf(weld, unit)] = {weld, unit, packed, true};
    }

private:
    struct Entry {
        uint32_t weld;
        Vec3 unit;
        uint32_t packed;
        bool used;
    };
    static constexpr size_t kSize = 1024;
    static size_t slotOf(uint32_t weld, Vec3 unit) {
        uint32_t bits[3];
        std::memcpy(bits, &unit, sizeof bits);
        uint64_t h = (static_cast<uint64_t>(weld) << 32 | bits[0]) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(bits[1]) << 32 | bits[2]) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h >> 54) & (kSize - 1);
    }
    std::vector<Entry> entries_ = std::vector<Entry>(kSize, Entry{0, {0, 0, 0}, 0, false});
};
constexpr uint32_t kFanDegree = 32;  // adjacency lists longer than this go through the memo

// Smooth corner normals (file normals where usable), written packed into the
// records' normal fields.
template <class Corners>
void cornerNormals(const ImportedMesh& mesh, const Attributes& a, const Corners& tri, uint32_t triangleCount,
                   const std::vector<uint32_t>& weldIds, uint32_t weldCount, const std::vector<Vec3>& crosses,
                   const std::vector<Vec3>& units, ModelVertex* records, WorkSplit* split) {
    const size_t cornerCount = static_cast<size_t>(triangleCount) * 3;
    auto fileNormal = [&](uint32_t v, Vec3& n) {
        if (!a.normals) return false;
        const float* fn = &mesh.normals[static_cast<size_t>(v) * 3];
        n = {fn[0], fn[1], fn[2]};
        return dot(n, n) > 1e-12f;
    };

    bool needAdjacency = !a.normals;
    for (size_t i = 0; i < cornerCount && !needAdjacency; ++i) {
        Vec3 n;
        needAdjacency = !fileNormal(tri[i], n);
    }

    // Packed adjacency: triangles around each weld id, in triangle order, listed
    // once per corner on that id.
    std::vector<uint32_t> offsets, adjacency;
    if (needAdjacency) {
        assignLarge(offsets, static_cast<size_t>(weldCount) + 1, 0u);
        for (size_t i = 0; i < cornerCount; ++i) ++offsets[weldIds[tri[i]] + 1];
        for (uint32_t w = 0; w < weldCount; ++w) offsets[w + 1] += offsets[w];
        resizeLarge(adjacency, cornerCount);
        // Fill by advancing each start to its end, then shift the starts back.
        for (size_t i = 0; i < cornerCount; ++i) adjacency[offsets[weldIds[tri[i]]]++] = static_cast<uint32_t>(i / 3);
        for (uint32_t w = weldCount; w > 0; --w) offsets[w] = offsets[w - 1];
        offsets[0] = 0;
    }

    // Each half has its own memo: a memo only saves recomputing a value.
    runInTwo(split, [&](int h) {
        FanMemo memo;
        const uint32_t tEnd = static_cast<uint32_t>(halfEnd(triangleCount, h));
        for (uint32_t t = static_cast<uint32_t>(halfBegin(triangleCount, h)); t < tEnd; ++t) {
            const Vec3 unit = units[t];
            for (int c = 0; c < 3; ++c) {
                const size_t corner = static_cast<size_t>(t) * 3 + c;
                const uint32_t v = tri[corner];
                Vec3 n;
                if (fileNormal(v, n)) {
                    records[corner].normal = pack(divide(n, std::sqrt(dot(n, n))));
                    continue;
                }
                const uint32_t w = weldIds[v];
                const uint32_t begin = offsets[w], end = offsets[w + 1];
                // Only a unit normal that passes its own crease test is shared: then every
                // corner with that normal sums the same triangles in the same order.
                const bool fan = end - begin > kFanDegree && dot(unit, unit) >= kCreaseCos;
                uint32_t packed;
                if (fan && memo.find(w, unit, packed)) {
                    records[corner].normal = packed;
                    continue;
                }
                Vec3 sum{0.0f, 0.0f, 0.0f};
                for (uint32_t j = begin; j < end; ++j) {
                    const uint32_t u = adjacency[j];
                    if (u == t || dot(units[u], unit) >= kCreaseCos) sum = sum + crosses[u];
                }
                const float length = std::sqrt(dot(sum, sum));
                if (length > 1e-30f) {
                    n = divide(sum, length);
                } else if (!isZero(unit)) {
                    n = unit;
                } else {
                    n = {0.0f, 1.0f, 0.0f};
                }
                packed = pack(n);
                if (fan) memo.store(w, unit, packed);
                records[corner].normal = packed;
            }
        }
    });
}

// Quad detection: each triangle's longest edge is paired with the first other
// triangle whose longest edge is the same welded edge; a flat enough pair hides it.
template <class Corners>
void hideQuadDiagonals(const Attributes& a, const Corners& tri, uint32_t triangleCount,
                       const std::vector<uint32_t>& weldIds, const std::vector<Vec3>& units,
                       std::vector<uint8_t>& hidden) {
    struct LongestEdge {
        uint32_t a, b;  // weld ids of its ends
        int k;
    };
    auto longestOf = [&](uint32_t t) {
        const Triangle v = triangleOf(tri, t);
        float lengthSquared;
        const int k = longestEdge(positionOf(a, v[0]), positionOf(a, v[1]), positionOf(a, v[2]), lengthSquared);
        return LongestEdge{weldIds[v[(k + 1) % 3]], weldIds[v[(k + 2) % 3]], k};
    };

    PairMap map(triangleCount / 2 + 1);
    // Edges are found kAhead triangles early so that their map slots are
    // already being fetched when their turn comes.
    constexpr uint32_t kAhead = 16;
    LongestEdge ring[kAhead];
    for (uint32_t t = 0; t < kAhead && t < triangleCount; ++t) {
        ring[t] = longestOf(t);
        map.prefetch(ring[t].a, ring[t].b);
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const LongestEdge edge = ring[t % kAhead];
        if (t + kAhead < triangleCount) {
            const LongestEdge ahead = longestOf(t + kAhead);
            ring[t % kAhead] = ahead;
            map.prefetch(ahead.a, ahead.b);
        }
        bool inserted;
        uint32_t& entry = map.findOrInsert(edge.a, edge.b, t * 4 + static_cast<uint32_t>(edge.k), inserted);
        if (inserted || entry == PairMap::kMatched) continue;
        const uint32_t other = entry >> 2, otherEdge = entry & 3;
        if (dot(units[t], units[other]) > kQuadDot) {
            hidden[t] |= static_cast<uint8_t>(1u << edge.k);
            hidden[other] |= static_cast<uint8_t>(1u << otherEdge);
        }
        entry = PairMap::kMatched;
    }
}

// Supplied index lists only: hides coplanar edges, every one of them for a
// clean wire, otherwise only those beside fans of slivers.
template <class Corners>
void hideFlatEdges(const Attributes& a, const Corners& tri, uint32_t triangleCount,
                   const std::vector<uint32_t>& weldIds, uint32_t weldCount, const std::vector<Vec3>& crosses,
                   const std::vector<Vec3>& units, bool cleanWire, std::vector<uint8_t>& hidden) {
    std::vector<uint8_t> thin;
    assignLarge(thin, triangleCount, uint8_t{0});
    std::vector<uint32_t> thinCount;
    assignLarge(thinCount, weldCount, 0u);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const Triangle v = triangleOf(tri, t);
        float longestSquared;
        longestEdge(positionOf(a, v[0]), positionOf(a, v[1]), positionOf(a, v[2]), longestSquared);
        const float area = std::sqrt(dot(crosses[t], crosses[t])) / 2.0f;
        if (!(6.0f * area < longestSquared || area <= 0.0f)) continue;
        thin[t] = 1;
        const uint32_t w0 = weldIds[v[0]], w1 = weldIds[v[1]], w2 = weldIds[v[2]];
        ++thinCount[w0];
        if (w1 != w0) ++thinCount[w1];
        if (w2 != w0 && w2 != w1) ++thinCount[w2];
    }

    PairMap map(static_cast<size_t>(triangleCount) * 3 / 2 + 1);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const Triangle v = triangleOf(tri, t);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t wa = weldIds[v[(k + 1) % 3]], wb = weldIds[v[(k + 2) % 3]];
            bool inserted;
            uint32_t& entry = map.findOrInsert(wa, wb, t * 4 + k, inserted);
            if (inserted || entry == PairMap::kMatched) continue;
            const uint32_t other = entry >> 2, otherEdge = entry & 3;
            entry = PairMap::kMatched;
            if (!(dot(units[t], units[other]) > kFlatDot)) continue;
            const bool beside = (thin[t] || thin[other]) && (thinCount[wa] > 5 || thinCount[wb] > 5);
            if (cleanWire || beside) {
                hidden[t] |= static_cast<uint8_t>(1u << k);
                hidden[other] |= static_cast<uint8_t>(1u << otherEdge);
            }
        }
    }
}

// Pieces: triangles joined across hidden edges. Each hidden edge use pairs with
// the previous unpaired use of the same welded edge. Returns the root per triangle.
template <class Corners>
std::vector<uint32_t> pieceRoots(const Corners& tri, uint32_t triangleCount, const std::vector<uint32_t>& weldIds,
                                 const std::vector<uint8_t>& hidden) {
    std::vector<uint32_t> parent;
    resizeLarge(parent, triangleCount);
    size_t hiddenUses = 0;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        parent[t] = t;
        hiddenUses += static_cast<size_t>(__builtin_popcount(hidden[t] & 7u));
    }
    if (hiddenUses > 0) {
        PairMap map(hiddenUses / 2 + 1);
        constexpr uint32_t kAhead = 8;  // prefetch the slots of this many triangles ahead
        for (uint32_t t = 0; t < triangleCount; ++t) {
            if (t + kAhead < triangleCount && (hidden[t + kAhead] & 7u)) {
                const Triangle ahead = triangleOf(tri, t + kAhead);
                for (int k = 0; k < 3; ++k) {
                    if (!(hidden[t + kAhead] & (1u << k))) continue;
                    map.prefetch(weldIds[ahead[(k + 1) % 3]], weldIds[ahead[(k + 2) % 3]]);
                }
            }
            const uint8_t bits = hidden[t];
            if ((bits & 7u) == 0) continue;
            const Triangle v = triangleOf(tri, t);
            for (int k = 0; k < 3; ++k) {
                if (!(bits & (1u << k))) continue;
                bool inserted;
                uint32_t& entry = map.findOrInsert(weldIds[v[(k + 1) % 3]], weldIds[v[(k + 2) % 3]], t, inserted);
                if (inserted) continue;
                if (entry == PairMap::kMatched) {  // the pair was taken out: this use starts a new one
                    entry = t;
                    continue;
                }
                const uint32_t other = entry;
                entry = PairMap::kMatched;
                const uint32_t rootT = findRoot(parent, t), rootOther = findRoot(parent, other);
                if (rootT != rootOther) parent[rootT] = rootOther;
            }
        }
    }
    for (uint32_t t = 0; t < triangleCount; ++t) parent[t] = findRoot(parent, t);
    return parent;
}

// Everything after the triangle list, over the kept triangles.
template <class Corners>
void buildTriangleRecords(const ImportedMesh& mesh, const Attributes& a, const Corners& tri, uint32_t triangleCount,
                          bool flagsUsable, bool suppliedList, bool cleanWire, BuiltPrimitive& out,
                          WorkSplit* split) {
    const uint32_t r = a.vertexCount;
    const size_t count = triangleCount;

    // The output at its final size (it also holds scratch data). Its memory
    // is backed by both halves, the second joining once the weld ids exist.
    std::vector<uint32_t> weldIds;
    uint32_t weldCount = 0;
    reserveLarge(out.vertices, count * 3);
    if (a.skin) reserveLarge(out.skinVertices, count * 3);
    PageBacking recordBacking(out.vertices.data(), count * 3 * sizeof(ModelVertex));
    PageBacking skinBacking(out.skinVertices.data(), a.skin ? count * 3 * sizeof(SkinVertex) : 0);
    runInTwo(split, [&](int h) {
        if (h == 1) weldCount = weldPositions(a.positions, r, weldIds);
        recordBacking.backSome();
        skinBacking.backSome();
    });
    out.vertices.resize(count * 3);
    if (a.skin) out.skinVertices.resize(count * 3);
    ModelVertex* records = out.vertices.data();

    std::vector<Vec3> crosses, units;
    resizeLarge(crosses, triangleCount, split);
    resizeLarge(units, triangleCount, split);
    runInTwo(split, [&](int h) {
        const uint32_t tEnd = static_cast<uint32_t>(halfEnd(triangleCount, h));
        for (uint32_t t = static_cast<uint32_t>(halfBegin(triangleCount, h)); t < tEnd; ++t) {
            const Triangle v = triangleOf(tri, t);
            const Vec3 p0 = positionOf(a, v[0]);
            const Vec3 c = cross(positionOf(a, v[1]) - p0, positionOf(a, v[2]) - p0);
            const float length = std::sqrt(dot(c, c));
            crosses[t] = c;
            units[t] = length > 1e-30f ? divide(c, length) : Vec3{0.0f, 0.0f, 0.0f};
        }
    });

    // Hidden edges before the corner normals, so that the edge maps and the
    // adjacency table are never alive together.
    std::vector<uint8_t> hidden;
    assignLarge(hidden, triangleCount, uint8_t{0});
    if (flagsUsable) {
        for (uint32_t t = 0; t < triangleCount; ++t) hidden[t] = mesh.edgeFlags[t] & 7u;
    } else {
        hideQuadDiagonals(a, tri, triangleCount, weldIds, units, hidden);
    }
    if (suppliedList) hideFlatEdges(a, tri, triangleCount, weldIds, weldCount, crosses, units, cleanWire, hidden);

    // Smooth corner normals.
    cornerNormals(mesh, a, tri, triangleCount, weldIds, weldCount, crosses, units, records, split);

    // Pieces.
    std::vector<uint32_t> roots = pieceRoots(tri, triangleCount, weldIds, hidden);
    weldIds = {};

    // Piece sums, kept in the root triangle's records: centre sum in record 0,
    // normal sum in record 1, weight sum in record 2 (all zero from the resize).
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const Triangle v = triangleOf(tri, t);
        const size_t base = static_cast<size_t>(roots[t]) * 3;
        const Vec3 c = crosses[t];
        const float w = std::sqrt(dot(c, c)) * 0.5f + 1e-20f;
        const Vec3 s = positionOf(a, v[0]) + positionOf(a, v[1]) + positionOf(a, v[2]);
        float* centre = records[base].center;
        centre[0] += w * s.x * 0.33333334f;
        centre[1] += w * s.y * 0.33333334f;
        centre[2] += w * s.z * 0.33333334f;
        float* normal = records[base + 1].center;
        normal[0] += c.x;
        normal[1] += c.y;
        normal[2] += c.z;
        records[base + 2].center[0] += w;
    }
    crosses = {};

    // Finished piece values go to the root's record 0; a piece whose normals
    // cancel out is flagged so each triangle falls back to its own.
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (roots[t] != t) continue;
        ModelVertex& first = records[static_cast<size_t>(t) * 3];
        const float* n = records[static_cast<size_t>(t) * 3 + 1].center;
        const float inverse = 1.0f / records[static_cast<size_t>(t) * 3 + 2].center[0];
        for (int i = 0; i < 3; ++i) first.center[i] *= inverse;
        const Vec3 normalSum{n[0], n[1], n[2]};
        const float lengthSquared = dot(normalSum, normalSum);
        if (lengthSquared > 1e-30f) {
            first.faceNormal = pack(divide(normalSum, std::sqrt(lengthSquared)));
        } else {
            roots[t] |= kDegenerate;
        }
    }

    // The finished records. Every other triangle reads its piece's values from
    // the first record of the piece's root, so the roots, which each read only
    // their own, are written last.
    const uint8_t uvByte = a.uvs ? 255 : 0;
    auto finishTriangle = [&](uint32_t t) {
        const uint32_t root = roots[t] & ~kDegenerate;
        const ModelVertex& rootRecord = records[static_cast<size_t>(root) * 3];
        const float centre[3] = {rootRecord.center[0], rootRecord.center[1], rootRecord.center[2]};
        uint32_t faceNormal = rootRecord.faceNormal;
        if (roots[root] & kDegenerate) {
            faceNormal = !isZero(units[t]) ? pack(units[t]) : records[static_cast<size_t>(t) * 3].normal;
        }
        const Triangle v = triangleOf(tri, t);
        const uint8_t bits = hidden[t];
        for (int c = 0; c < 3; ++c) {
            const size_t corner = static_cast<size_t>(t) * 3 + c;
            ModelVertex& rec = records[corner];
            fillVertexData(mesh, a, v[c], rec);
            std::memcpy(rec.center, centre, sizeof centre);
            rec.faceNormal = faceNormal;
            for (int j = 0; j < 3; ++j) rec.bary[j] = (j == c || (bits & (1u << j))) ? 255 : 0;
            rec.bary[3] = uvByte;
            rec.piece = root;
            if (a.skin) out.skinVertices[corner] = skinOf(mesh, v[c]);
        }
    };
    for (const bool rootPass : {false, true}) {
        runInTwo(split, [&](int h) {
            const uint32_t tEnd = static_cast<uint32_t>(halfEnd(triangleCount, h));
            for (uint32_t t = static_cast<uint32_t>(halfBegin(triangleCount, h)); t < tEnd; ++t)
                if (((roots[t] & ~kDegenerate) == t) == rootPass) finishTriangle(t);
        });
    }
}

void buildTriangles(const ImportedMesh& mesh, const Attributes& a, BuiltPrimitive& out, uint64_t& triangleCounter,
                    const std::vector<uint32_t>* indexList, bool cleanWire, WorkSplit* split) {
    const uint32_t r = a.vertexCount;

    // Triangle list: the source's complete triples with every index in range.
    const std::vector<uint32_t>& source = indexList ? *indexList : mesh.indices;
    std::vector<uint32_t> ownList;
    const uint32_t* list = nullptr;
    size_t count = 0;
    bool dropped = false;
    if (source.empty()) {
        count = r / 3;
    } else {
        const size_t triples = source.size() / 3;
        for (size_t t = 0; t < triples; ++t) {
            const uint32_t* v = &source[t * 3];
            if (v[0] < r && v[1] < r && v[2] < r) ++count;
        }
        dropped = count != triples;
        if (!dropped) {
            list = source.data();
        } else {
            reserveLarge(ownList, count * 3);
            for (size_t t = 0; t < triples; ++t) {
                const uint32_t* v = &source[t * 3];
                if (v[0] < r && v[1] < r && v[2] < r) ownList.insert(ownList.end(), v, v + 3);
            }
            list = ownList.data();
        }
    }
    triangleCounter += count;
    if (count == 0) return;
    // Triangle numbers carry an edge number in their two low bits inside the edge maps.
    if (count >= (1u << 30)) throw std::length_error("mesh has too many triangles");
    const uint32_t triangleCount = static_cast<uint32_t>(count);

    // The file's polygon edge flags, when they line up with the triangles.
    const bool flagsUsable =
        !indexList && !mesh.edgeFlags.empty() &&
        ((mesh.indices.empty() && mesh.edgeFlags.size() == triangleCount) ||
         (mesh.edgeFlags.size() == mesh.indices.size() / 3 && !dropped));

    const bool supplied = indexList != nullptr;
    if (list) {
        buildTriangleRecords(mesh, a, ListCorners{list}, triangleCount, flagsUsable, supplied, cleanWire, out, split);
    } else {
        buildTriangleRecords(mesh, a, SequentialCorners{}, triangleCount, flagsUsable, supplied, cleanWire, out,
                             split);
    }
}

}  // namespace

void buildVertexSet(const ImportedMesh& mesh, BuiltPrimitive& out, uint64_t& triangleCounter,
                    const std::vector<uint32_t>* indexList, bool cleanWire, WorkSplit* split) {
    const Attributes a = attributesOf(mesh);
    out.vertices = {};
    out.skinVertices = {};
    out.isPoints = mesh.isPoints;
    out.hasUVs = a.uvs;
    out.material = mesh.material;
    out.node = mesh.node;
    out.skin = mesh.skin;
    out.screen = mesh.screen;
    out.logo = mesh.logo;
    if (mesh.isPoints) {
        buildPoints(mesh, a, out);
    } else {
        buildTriangles(mesh, a, out, triangleCounter, indexList, cleanWire, split);
    }
}

}  // namespace pl
