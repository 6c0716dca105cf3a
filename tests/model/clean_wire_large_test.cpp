// The clean wire of meshes of a million triangles and more, which are thinned
// by clustering before the exact simplifier: it must come out as light and as
// clean as the exact simplifier alone makes it. Terraces are the hard case:
// simplified from the clustered list they come out folded over themselves in
// places (two neighbours in one plane facing apart), which a wire shows as
// stray edges across the flat steps.
#include "model/clean_wire.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace pl {
namespace {

// side x side height field of `steps` square terraces, as a triangle soup
// (what an STL gives): 2 (side - 1)^2 triangles.
ImportedMesh terraces(int side, int steps) {
    auto height = [&](int i, int j) {
        const double x = 2.0 * i / (side - 1) - 1.0, y = 2.0 * j / (side - 1) - 1.0;
        return float(0.12 * std::floor((1.0 - std::max(std::fabs(x), std::fabs(y))) * steps));
    };
    ImportedMesh mesh;
    auto corner = [&](int i, int j) {
        mesh.positions.insert(mesh.positions.end(),
                              {float(2.0 * i / (side - 1) - 1.0), float(2.0 * j / (side - 1) - 1.0), height(i, j)});
    };
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    return mesh;
}

// A bumpy sphere, indexed: 2 x rings x segments triangles less the poles'.
ImportedMesh bumpySphere(int rings, int segments) {
    ImportedMesh mesh;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const double radius = 1.0 + 0.06 * std::sin(7.0 * theta) * std::cos(9.0 * phi);
            mesh.positions.insert(mesh.positions.end(), {float(radius * std::sin(theta) * std::cos(phi)),
                                                         float(radius * std::cos(theta)),
                                                         float(radius * std::sin(theta) * std::sin(phi))});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = uint32_t(r * (segments + 1) + s), b = a + 1, c = a + segments + 1, d = c + 1;
            if (r > 0) mesh.indices.insert(mesh.indices.end(), {a, c, b});
            if (r + 1 < rings) mesh.indices.insert(mesh.indices.end(), {b, c, d});
        }
    return mesh;
}

// The list the model build gives deriveCleanWire, the mesh's area, and the
// wire triangle area of its box (as the model build measures them).
struct Measured {
    std::vector<uint32_t> triangles;
    double area = 0.0, wireTriangleArea = 0.0;
};

Measured measure(const ImportedMesh& mesh) {
    Measured m;
    if (mesh.indices.empty()) {
        m.triangles.resize(mesh.positions.size() / 3);
        for (size_t i = 0; i < m.triangles.size(); ++i) m.triangles[i] = uint32_t(i);
    } else {
        m.triangles = mesh.indices;
    }
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (size_t v = 0; v < mesh.positions.size(); v += 3)
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], double(mesh.positions[v + k])), hi[k] = std::max(hi[k], double(mesh.positions[v + k]));
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
        const float* a = &mesh.positions[size_t(m.triangles[t]) * 3];
        const float* b = &mesh.positions[size_t(m.triangles[t + 1]) * 3];
        const float* c = &mesh.positions[size_t(m.triangles[t + 2]) * 3];
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        m.area += 0.5 * std::sqrt(std::pow(e1[1] * e2[2] - e1[2] * e2[1], 2) + std::pow(e1[2] * e2[0] - e1[0] * e2[2], 2) +
                                  std::pow(e1[0] * e2[1] - e1[1] * e2[0], 2));
    }
    const double diagonal = std::sqrt(std::pow(hi[0] - lo[0], 2) + std::pow(hi[1] - lo[1], 2) + std::pow(hi[2] - lo[2], 2));
    const double side = double(float(diagonal) / 34.0f);
    m.wireTriangleArea = 0.433 * side * side;
    return m;
}

// Pairs of wire triangles sharing an edge (found by position) that lie in one
// plane facing apart.
size_t flatFolds(const std::vector<ModelVertex>& wire) {
    using Point = std::array<float, 3>;
    std::map<std::pair<Point, Point>, std::vector<size_t>> edges;
    auto point = [&](size_t record) { return Point{wire[record].position[0], wire[record].position[1], wire[record].position[2]}; };
    for (size_t t = 0; t < wire.size() / 3; ++t)
        for (int k = 0; k < 3; ++k) {
            Point a = point(t * 3 + k), b = point(t * 3 + (k + 1) % 3);
            if (b < a) std::swap(a, b);
            edges[{a, b}].push_back(t);
        }
    auto normal = [&](size_t t) {
        const Point a = point(t * 3), b = point(t * 3 + 1), c = point(t * 3 + 2);
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        std::array<double, 3> n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n) x = length > 0.0 ? x / length : 0.0;
        return n;
    };
    size_t folds = 0;
    for (const auto& [edge, users] : edges) {
        if (users.size() != 2) continue;
        const auto n0 = normal(users[0]), n1 = normal(users[1]);
        folds += n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] < -0.9995;
    }
    return folds;
}

TEST(CleanWireOfLargeMeshes, ComesOutAsLightAndUnfoldedAsTheExactSimplifierMakesIt) {
    struct Case {
        const char* name;
        ImportedMesh mesh;
    };
    Case cases[] = {
        {"terraces, 1.5M triangles", terraces(867, 7)},
        {"bumpy sphere, 1M triangles", bumpySphere(500, 1002)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured m = measure(c.mesh);
        const uint64_t target = cleanWireTargetTriangles(m.area, m.wireTriangleArea);
        DerivedSets sets;
        deriveCleanWire(c.mesh, m.triangles, m.area, m.wireTriangleArea, sets);
        const size_t triangles = sets.wireVertices.size() / 3;
        EXPECT_GE(triangles, target * 9 / 10);
        EXPECT_LE(triangles, target * 11 / 10);
        // The exact simplifier alone leaves about one fold in 500 triangles on the terraces.
        EXPECT_LE(flatFolds(sets.wireVertices) * 250, triangles);
    }
}

}  // namespace
}  // namespace pl
