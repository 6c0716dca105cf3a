// The surface point cloud of a triangle mesh: points scattered evenly over the
// placed surface, at a density tied to the model's size, for the points render
// mode. Used by deriveWireAndPoints; the pieces are exposed for tests.
#pragma once

#include "model/built_model.h"

#include <cstdint>
#include <random>
#include <vector>

namespace pl {

inline constexpr uint32_t kMaxCloudPoints = 200000;

// Points in the cloud: floor(min(area / pointArea, 200,000)), or 0 when that
// is below 3 (or not a number).
uint32_t pointCloudSize(double area, double pointArea);

// Seed of the cloud's generator: (triangleCount x 2654435761) XOR vertexCount
// in 32-bit unsigned arithmetic, so the same mesh always gives the same cloud.
uint32_t pointCloudSeed(uint64_t triangleCount, uint64_t vertexCount);

// A uniform double in [0, 1) from two successive outputs g1, g2 of the
// generator: (g1 + g2 x 2^32) / 2^64.
double uniformFromTwoOutputs(std::mt19937& random);

// The corner a sample is closest to by weight; ties go to the lower corner.
int nearestCorner(float w0, float w1, float w2);

// Appends one sample of the triangle (corners: three vertex indices of mesh)
// at corner weights w0, w1, w2 to the point set: position and uv interpolated,
// normal from the weighted corner normals (or the unnormalised face cross
// product when the mesh has none), colour and, with copySkin, joints and
// weights from the nearest corner. uvs and colours are appended only when the
// mesh has one per vertex.
void appendSurfacePoint(const ImportedMesh& mesh, const uint32_t corners[3], float w0, float w1, float w2,
                        bool copySkin, ImportedMesh& points);

// Fills sets.pointVertices/pointSkinVertices with a stratified sample of
// the triangles in validTriangles (areas measured after placement); leaves
// them empty when the cloud would have fewer than 3 points or the placed
// surface has no area.
void derivePointCloud(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles, double area,
                      double pointArea, const Matrix4& placement, DerivedSets& sets);

}  // namespace pl
