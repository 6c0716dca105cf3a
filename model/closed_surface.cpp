#include "model/closed_surface.h"

#include "model/large_arrays.h"
#include "model/pair_map.h"
#include "model/union_find.h"
#include "model/vertex_weld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pl {
namespace {

void measureSphere(const std::vector<float>& positions, SurfaceClosure& out) {
    const size_t count = positions.size() / 3;
    if (count == 0) return;
    float lo[3] = {positions[0], positions[1], positions[2]}, hi[3] = {lo[0], lo[1], lo[2]};
    for (size_t v = 0; v < count; ++v)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], positions[v * 3 + k]);
            hi[k] = std::max(hi[k], positions[v * 3 + k]);
        }
    double farthest = 0.0;
    for (int k = 0; k < 3; ++k) out.center[k] = 0.5f * (lo[k] + hi[k]);
    for (size_t v = 0; v < count; ++v) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = double(positions[v * 3 + k]) - out.center[k];
            d2 += d * d;
        }
        farthest = std::max(farthest, d2);
    }
    // A hair larger, so that rounding never puts a vertex outside.
    out.radius = static_cast<float>(std::sqrt(farthest) * (1.0 + 1e-5));
}

// The edge pairing: joins the two triangles of every edge; false as soon as an
// edge is used twice in one direction, more than twice, or only once.
bool pairEdges(const std::vector<uint32_t>& triangles, const std::vector<uint32_t>& weldIds,
               std::vector<uint32_t>& parent, std::vector<uint8_t>& skipped) {
    const size_t triangleCount = triangles.size() / 3;
    PairMap edges(triangleCount * 3 / 2 + 1);
    size_t open = 0;
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t w[3] = {weldIds[triangles[t * 3]], weldIds[triangles[t * 3 + 1]],
                               weldIds[triangles[t * 3 + 2]]};
        // Corners at one position: no area, nothing drawn, no part of the surface.
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) {
            skipped[t] = 1;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = w[k], to = w[(k + 1) % 3];
            const uint32_t use = static_cast<uint32_t>(t << 1) | (from < to ? 1u : 0u);
            bool inserted;
            uint32_t& entry = edges.findOrInsert(from, to, use, inserted);
            if (inserted) {
                ++open;
                continue;
            }
            if (entry == PairMap::kMatched || (entry & 1u) == (use & 1u)) return false;
            const uint32_t a = findRoot(parent, static_cast<uint32_t>(t)), b = findRoot(parent, entry >> 1);
            if (a != b) parent[a] = b;
            entry = PairMap::kMatched;
            --open;
        }
    }
    return open == 0;
}

}  // namespace

SurfaceClosure measureClosure(const ImportedMesh& mesh, const std::vector<uint32_t>& triangles) {
    SurfaceClosure out;
    measureSphere(mesh.positions, out);
    const size_t triangleCount = triangles.size() / 3;
    const size_t vertexCount = mesh.positions.size() / 3;
    // Colours only count when there is one per vertex (see the vertex set).
    out.opaqueColors = mesh.colors.size() != vertexCount ||
                       std::all_of(mesh.colors.begin(), mesh.colors.end(),
                                   [](uint32_t c) { return (c >> 24) == 0xFFu; });
    if (triangleCount < 4 || vertexCount >= UINT32_MAX) return out;  // the weld counts in 32 bits

    std::vector<uint32_t> weldIds;
    weldPositions(mesh.positions.data(), static_cast<uint32_t>(vertexCount), weldIds);
    std::vector<uint32_t> parent;
    resizeLarge(parent, triangleCount);
    for (size_t t = 0; t < triangleCount; ++t) parent[t] = static_cast<uint32_t>(t);
    std::vector<uint8_t> skipped;
    assignLarge(skipped, triangleCount, uint8_t{0});
    if (!pairEdges(triangles, weldIds, parent, skipped)) return out;
    weldIds = {};

    // Six times each part's signed volume, summed at its root.
    std::vector<double> volume;
    assignLarge(volume, triangleCount, 0.0);
    const float* p = mesh.positions.data();
    for (size_t t = 0; t < triangleCount; ++t) {
        if (skipped[t]) continue;
        const float* a = p + size_t(triangles[t * 3]) * 3;
        const float* b = p + size_t(triangles[t * 3 + 1]) * 3;
        const float* c = p + size_t(triangles[t * 3 + 2]) * 3;
        // About the sphere's centre, so that far-off models keep their precision.
        double q[3][3];
        for (int k = 0; k < 3; ++k) {
            q[0][k] = double(a[k]) - out.center[k];
            q[1][k] = double(b[k]) - out.center[k];
            q[2][k] = double(c[k]) - out.center[k];
        }
        const double cx = q[1][1] * q[2][2] - q[1][2] * q[2][1];
        const double cy = q[1][2] * q[2][0] - q[1][0] * q[2][2];
        const double cz = q[1][0] * q[2][1] - q[1][1] * q[2][0];
        volume[findRoot(parent, static_cast<uint32_t>(t))] += q[0][0] * cx + q[0][1] * cy + q[0][2] * cz;
    }
    // A part with no volume beyond rounding (a sheet folded onto itself) could
    // show either side.
    const double r = out.radius;
    const double minimum = 1e-12 * r * r * r;
    for (size_t t = 0; t < triangleCount; ++t) {
        if (skipped[t] || parent[t] != t) continue;
        if (!(volume[t] > minimum)) return out;
    }
    out.closedOutward = true;
    return out;
}

}  // namespace pl
