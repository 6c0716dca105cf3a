// Helpers the shape generators share: they append vertices and triangles to
// one imported mesh (positions, normals and uvs per vertex; indices and edge
// flags per triangle), and the generators themselves.
#pragma once

#include "import/imported_model.h"

#include <cstdint>

namespace pl::shapes {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a scaled to length 1; `fallback` when its length is at most 1e-20.
Vec3 normalizeOr(Vec3 a, Vec3 fallback);

// Position and normal of vertex i of the mesh.
Vec3 positionAt(const ImportedMesh& mesh, uint32_t i);
Vec3 normalAt(const ImportedMesh& mesh, uint32_t i);

// Appends one vertex; returns its index (vertex count - 1).
uint32_t addVertex(ImportedMesh& mesh, Vec3 position, Vec3 normal, float u, float v);

// Appends triangle (i, j, k) with the edge-flag byte, unless its positions span
// no area (|(Pj - Pi) x (Pk - Pi)|^2 < 1e-14), in which case nothing is added.
void addTriangle(ImportedMesh& mesh, uint32_t i, uint32_t j, uint32_t k, uint8_t flags);

// The quad a, b, c, d (corners in order around its border) as two triangles cut
// along a-c, wound to agree with the sum of its four vertex normals. The
// diagonal is hidden (flags 2 and 4) unless two neighbouring corners coincide,
// as at a pole, where it is a real edge (flags 0); a degenerate half is dropped.
void addQuad(ImportedMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The quads of a grid whose vertices were added row by row from `base`, with
// `columns` vertices a row: cell (i, j) is k, k+1, k+columns+1, k+columns for
// k = base + i * columns + j, every row but the last and column but the last.
void addGridQuads(ImportedMesh& mesh, uint32_t base, uint32_t rows, uint32_t columns);

// Makes a grid that wraps around exact: the last column takes the first
// column's positions (and with `rows`, the last row the first row's), so that
// the seam's vertices weld and the surface closes. Angles of 0 and 2 pi give
// positions a rounding apart otherwise. Uvs and normals stay as they were.
void closeGridSeams(ImportedMesh& mesh, uint32_t base, uint32_t rows, uint32_t columns, bool wrapRows);

// A flat triangle with its own three vertices on the unit sphere: the points
// are normalised, share their face normal, and get equirectangular uvs.
void addSphereTriangle(ImportedMesh& mesh, Vec3 a, Vec3 b, Vec3 c);

// The generators: one mesh each, positions, normals, uvs, indices and edge
// flags filled, everything else as a fresh ImportedMesh has it.
ImportedMesh cubeMesh();
ImportedMesh sphereMesh();
ImportedMesh geodesicMesh();
ImportedMesh torusMesh();
ImportedMesh torusKnotMesh();
ImportedMesh cylinderMesh();
ImportedMesh coneMesh();
ImportedMesh planeMesh();
// The cylinder (cone false) or the cone (cone true): side bands and caps.
ImportedMesh roundShapeMesh(bool cone);

// The logo mark: 413 vertices with opaque colours, 416 triangles, flags all 0.
ImportedMesh logoMarkMesh();

// The whole record of shape kind 1..8 (one mesh, everything else initial);
// an empty record for other kinds.
ImportedModel shapeRecord(int kind);
// The logo mark's record.
ImportedModel logoMarkRecord();

}  // namespace pl::shapes
