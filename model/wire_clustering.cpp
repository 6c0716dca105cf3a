// Uniform-grid vertex clustering with quadric-chosen representatives, the
// out-of-core simplification scheme of Lindstrom (2000) in one pass over the
// list: cells, cell quadrics, representatives, remapped triangles.
#include "model/wire_clustering.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

constexpr uint32_t kNoCell = 0xFFFFFFFFu;
constexpr double kMaxCellsPerAxis = 2097151.0;  // 21 bits of each axis in a cell key

inline uint64_t mixBits(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    return key;
}

// Three cell numbers: a triangle between cells.
struct CellTriple {
    uint32_t a, b, c;
    bool operator==(const CellTriple&) const = default;
};

inline uint64_t hashOf(uint64_t key) { return mixBits(key); }
inline uint64_t hashOf(const CellTriple& key) {
    return mixBits((uint64_t(key.a) << 32 | key.b) ^ mixBits(key.c + 0x9E3779B97F4A7C15ull));
}

// Open-addressing map from a key to a dense number 0, 1, 2, ... in order of
// first sight; grows at half load.
template <class Key>
class DenseNumbering {
public:
    explicit DenseNumbering(size_t expected) { allocate(expected * 2 + 16); }

    // The key's number; inserted says whether it is new.
    uint32_t numberOf(const Key& key, bool& inserted) {
        if (size_t(count_) * 2 >= keys_.size()) grow();
        size_t slot = hashOf(key) & mask_;
        for (;;) {
            if (numbers_[slot] == kNoCell) {
                keys_[slot] = key;
                numbers_[slot] = count_;
                inserted = true;
                return count_++;
            }
            if (keys_[slot] == key) {
                inserted = false;
                return numbers_[slot];
            }
            slot = (slot + 1) & mask_;
        }
    }
    uint32_t count() const { return count_; }

private:
    void allocate(size_t minimum) {
        size_t capacity = 16;
        while (capacity < minimum) capacity *= 2;
        keys_.assign(capacity, Key{});
        numbers_.assign(capacity, kNoCell);
        mask_ = capacity - 1;
    }
    void grow() {
        std::vector<Key> keys = std::move(keys_);
        std::vector<uint32_t> numbers = std::move(numbers_);
        allocate(keys.size() * 2);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (numbers[i] == kNoCell) continue;
            size_t slot = hashOf(keys[i]) & mask_;
            while (numbers_[slot] != kNoCell) slot = (slot + 1) & mask_;
            keys_[slot] = keys[i];
            numbers_[slot] = numbers[i];
        }
    }

    std::vector<Key> keys_;
    std::vector<uint32_t> numbers_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
};

// Sum of area-weighted squared distances to planes: x'Ax + 2b'x + c.
struct Quadric {
    double a00 = 0, a11 = 0, a22 = 0, a01 = 0, a02 = 0, a12 = 0, b0 = 0, b1 = 0, b2 = 0, c = 0;

    void addPlane(const double n[3], double d, double weight) {
        a00 += weight * n[0] * n[0], a11 += weight * n[1] * n[1], a22 += weight * n[2] * n[2];
        a01 += weight * n[0] * n[1], a02 += weight * n[0] * n[2], a12 += weight * n[1] * n[2];
        b0 += weight * n[0] * d, b1 += weight * n[1] * d, b2 += weight * n[2] * d;
        c += weight * d * d;
    }
    double error(const float* p) const {
        const double x = p[0], y = p[1], z = p[2];
        return a00 * x * x + a11 * y * y + a22 * z * z + 2.0 * (a01 * x * y + a02 * x * z + a12 * y * z) +
               2.0 * (b0 * x + b1 * y + b2 * z) + c;
    }
};

inline const float* at(const std::vector<float>& positions, uint32_t v) { return &positions[size_t(v) * 3]; }

// Twice the area vector of a triangle, in double precision.
inline void crossOf(const float* a, const float* b, const float* c, double n[3]) {
    const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double e2[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

}  // namespace

std::vector<uint32_t> clusterTriangles(const std::vector<uint32_t>& triangles, const std::vector<float>& positions,
                                       uint64_t targetTriangles) {
    const size_t triangleCount = triangles.size() / 3;
    if (triangleCount == 0 || targetTriangles == 0) return {};

    // Area and box of the list; a surface cut into cells of side s gives about
    // 2 area / s^2 triangles.
    double area = 0.0;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* v = &triangles[t * 3];
        double n[3];
        crossOf(at(positions, v[0]), at(positions, v[1]), at(positions, v[2]), n);
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; ++c) {
            const float* p = at(positions, v[c]);
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], double(p[k])), hi[k] = std::max(hi[k], double(p[k]));
        }
    }
    double cell = std::sqrt(2.0 * area / double(targetTriangles));
    for (int k = 0; k < 3; ++k) cell = std::max(cell, (hi[k] - lo[k]) / kMaxCellsPerAxis);
    if (!(cell > 0.0) || !std::isfinite(cell)) return triangles;
    const double scale = 1.0 / cell;

    // Cells, numbered in order of first use.
    const size_t vertexCount = positions.size() / 3;
    std::vector<uint32_t> cellOf(vertexCount, kNoCell);
    DenseNumbering<uint64_t> cells(targetTriangles);
    for (const uint32_t v : triangles) {
        if (cellOf[v] != kNoCell) continue;
        const float* p = at(positions, v);
        uint64_t key = 0;
        for (int k = 0; k < 3; ++k) {
            const double g = std::clamp((double(p[k]) - lo[k]) * scale, 0.0, kMaxCellsPerAxis);
            key = (key << 21) | uint64_t(g);
        }
        bool inserted;
        cellOf[v] = cells.numberOf(key, inserted);
    }

    // Each cell's quadric: the planes of the triangles touching it.
    std::vector<Quadric> quadrics(cells.count());
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* v = &triangles[t * 3];
        const float* p0 = at(positions, v[0]);
        double n[3];
        crossOf(p0, at(positions, v[1]), at(positions, v[2]), n);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0)) continue;
        for (double& x : n) x /= length;
        const double d = -(n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2]);
        const uint32_t c0 = cellOf[v[0]], c1 = cellOf[v[1]], c2 = cellOf[v[2]];
        quadrics[c0].addPlane(n, d, 0.5 * length);
        if (c1 != c0) quadrics[c1].addPlane(n, d, 0.5 * length);
        if (c2 != c0 && c2 != c1) quadrics[c2].addPlane(n, d, 0.5 * length);
    }

    // Each cell's representative: its vertex of least error (the first on ties).
    std::vector<uint32_t> representative(cells.count(), kNoCell);
    std::vector<double> bestError(cells.count(), 0.0);
    for (const uint32_t v : triangles) {
        const uint32_t c = cellOf[v];
        if (representative[c] == v) continue;
        const double e = quadrics[c].error(at(positions, v));
        if (representative[c] == kNoCell || e < bestError[c]) representative[c] = v, bestError[c] = e;
    }
    std::vector<Quadric>().swap(quadrics);
    std::vector<double>().swap(bestError);

    // The triangles between three cells, each once. A triangle that also
    // occurs turned over is a flap of no thickness (a thin part collapsed
    // onto itself) and leaves with its twin.
    DenseNumbering<CellTriple> seen(targetTriangles);
    std::vector<CellTriple> distinct;   // as first seen, smallest cell first
    std::vector<uint8_t> orientations;  // per distinct triangle: bit 0 and bit 1, the two turns
    for (size_t t = 0; t < triangleCount; ++t) {
        uint32_t c[3] = {cellOf[triangles[t * 3]], cellOf[triangles[t * 3 + 1]], cellOf[triangles[t * 3 + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        std::rotate(c, std::min_element(c, c + 3), c + 3);
        bool inserted;
        const uint32_t number = seen.numberOf(CellTriple{c[0], std::min(c[1], c[2]), std::max(c[1], c[2])}, inserted);
        if (inserted) {
            distinct.push_back({c[0], c[1], c[2]});
            orientations.push_back(0);
        }
        orientations[number] |= c[1] < c[2] ? 1 : 2;
    }
    std::vector<uint32_t> kept;
    kept.reserve(distinct.size() * 3);
    for (size_t i = 0; i < distinct.size(); ++i) {
        if (orientations[i] == 3) continue;
        const CellTriple& c = distinct[i];
        kept.insert(kept.end(), {representative[c.a], representative[c.b], representative[c.c]});
    }
    return kept;
}

}  // namespace pl
