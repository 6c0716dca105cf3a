/*
 * Building blocks for the shape generators: vertices are appended first, then joined into
 * triangles by index. Grids go through addGridQuads and addQuad to addTriangle, which reads the
 * stored positions back to drop triangles without area. A grid that closes on itself must
 * therefore have its seams closed before its quads are added. Sphere triangles bring their own
 * vertices and skip the grid steps.
 */
#include "model/shapes/shape_mesh.h"

#include <cmath>

namespace pl::shapes {

Vec3 normalizeOr(Vec3 a, Vec3 fallback) {
    const float length = std::sqrt(dot(a, a));
    if (length <= 1e-20f) return fallback;
    return {a.x / length, a.y / length, a.z / length};
}

Vec3 positionAt(const ImportedMesh& mesh, uint32_t i) {
    const float* p = &mesh.positions[3 * size_t{i}];
    return {p[0], p[1], p[2]};
}

Vec3 normalAt(const ImportedMesh& mesh, uint32_t i) {
    const float* n = &mesh.normals[3 * size_t{i}];
    return {n[0], n[1], n[2]};
}

uint32_t addVertex(ImportedMesh& mesh, Vec3 position, Vec3 normal, float u, float v) {
    mesh.positions.insert(mesh.positions.end(), {position.x, position.y, position.z});
    mesh.normals.insert(mesh.normals.end(), {normal.x, normal.y, normal.z});
    mesh.uvs.insert(mesh.uvs.end(), {u, v});
    return static_cast<uint32_t>(mesh.positions.size() / 3 - 1);
}

void addTriangle(ImportedMesh& mesh, uint32_t i, uint32_t j, uint32_t k, uint8_t flags) {
    const Vec3 pi = positionAt(mesh, i);
    const Vec3 c = cross(positionAt(mesh, j) - pi, positionAt(mesh, k) - pi);
    // c is twice the triangle's area as a vector, so this drops areas below about 5e-8. Returning
    // before both appends keeps edgeFlags at one entry per triangle.
    if (dot(c, c) < 1e-14f) return;
    mesh.indices.insert(mesh.indices.end(), {i, j, k});
    mesh.edgeFlags.push_back(flags);
}

void addQuad(ImportedMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const Vec3 pa = positionAt(mesh, a), pb = positionAt(mesh, b);
    const Vec3 pc = positionAt(mesh, c), pd = positionAt(mesh, d);
    const Vec3 ab = pb - pa, ac = pc - pa, ad = pd - pa;
    // Sum of both halves' normals, so the direction still holds when one half has collapsed.
    const Vec3 n = cross(ab, ac) + cross(ac, ad);
    const Vec3 s = normalAt(mesh, a) + normalAt(mesh, b) + normalAt(mesh, c) + normalAt(mesh, d);

    // Float == so that -0 and +0 count as the same coordinate.
    auto same = [](Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    const bool collapsed = same(pa, pb) || same(pb, pc) || same(pc, pd) || same(pd, pa);
    // With a collapsed side the quad is really a triangle and a-c one of its edges.
    const uint8_t firstFlags = collapsed ? 0 : 2;
    // The set bit is that of the corner opposite the diagonal a-c: corner 1 (value 2) in the first
    // triangle and corner 2 (value 4) in the second, in either winding below.
    const uint8_t secondFlags = collapsed ? 0 : 4;

    // The quad's own winding points away from its vertex normals, so both triangles are reversed;
    // callers needn't care about corner order.
    if (dot(n, s) < 0.0f) {
        addTriangle(mesh, a, d, c, firstFlags);
        addTriangle(mesh, a, c, b, secondFlags);
    } else {
        addTriangle(mesh, a, b, c, firstFlags);
        addTriangle(mesh, a, c, d, secondFlags);
    }
}

void addGridQuads(ImportedMesh& mesh, uint32_t base, uint32_t rows, uint32_t columns) {
    for (uint32_t i = 0; i + 1 < rows; ++i)
        for (uint32_t j = 0; j + 1 < columns; ++j) {
            // With base 0 and 33 columns, i = 1 and j = 2 give k = 35 and the corners 35, 36, 69,
            // 68.
            const uint32_t k = base + i * columns + j;
            addQuad(mesh, k, k + 1, k + columns + 1, k + columns);
        }
}

// Copies positions only, so seam vertices keep their own normals and uvs and a texture can run to
// its full width. Exact equality matters because sine and cosine of a full turn don't round to
// their values at zero.
void closeGridSeams(ImportedMesh& mesh, uint32_t base, uint32_t rows, uint32_t columns, bool wrapRows) {
    float* p = mesh.positions.data();
    auto copy = [p](size_t to, size_t from) {
        for (int k = 0; k < 3; ++k) p[to * 3 + k] = p[from * 3 + k];
    };
    for (uint32_t i = 0; i < rows; ++i) copy(base + i * columns + columns - 1, base + i * columns);
    if (!wrapRows) return;
    // Runs after the column pass, so the last row copies a first row that is already closed.
    for (uint32_t j = 0; j < columns; ++j) copy(base + (rows - 1) * columns + j, base + j);
}

void addSphereTriangle(ImportedMesh& mesh, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 zero{};
    const Vec3 points[3] = {normalizeOr(a, zero), normalizeOr(b, zero), normalizeOr(c, zero)};
    const Vec3 faceNormal =
        normalizeOr(cross(points[1] - points[0], points[2] - points[0]), Vec3{0.0f, 1.0f, 0.0f});
    uint32_t first = 0;
    for (int corner = 0; corner < 3; ++corner) {
        const Vec3 p = points[corner];
        const float u = std::atan2(p.z, p.x) / kTwoPi + 0.5f;
        const float v = 0.5f - std::asin(p.y) / kPi;
        // Each corner gets a new vertex carrying the face normal; sharing vertices between
        // triangles would lose the flat shading.
        const uint32_t index = addVertex(mesh, p, faceNormal, u, v);
        if (corner == 0) first = index;
    }
    addTriangle(mesh, first, first + 1, first + 2, 0);
}

}  // namespace pl::shapes
