/*
 * Scatters points over a triangle mesh in proportion to surface area and turns them into vertex
 * data. The cloud size comes from the caller's area, while triangles are picked by areas measured
 * after placement. Each pick is blended from its triangle's corners into a temporary point mesh,
 * which goes through the ordinary vertex-set build. The random generator is seeded from the mesh's
 * counts alone, so the order and number of draws are part of the result: changing them changes the
 * cloud.
 */
#include "model/point_cloud.h"

#include "model/vertex_set.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pl {
namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

struct Placed {
    float x, y, z;
};

// Treats m as affine: the translation is added and the bottom row is ignored, so there is no
// perspective divide.
Placed place(const Matrix4& m, const float* p) {
    return {m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2] + m.m[12],
            m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2] + m.m[13],
            m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2] + m.m[14]};
}

// Half the length of (q1 - q0) x (q2 - q0), in double precision.
double placedArea(const Placed& q0, const Placed& q1, const Placed& q2) {
    // The first operand is widened so that the subtraction itself runs in double; small triangles
    // far from the origin would otherwise lose their edge lengths to rounding.
    const double e1x = double(q1.x) - q0.x, e1y = double(q1.y) - q0.y, e1z = double(q1.z) - q0.z;
    const double e2x = double(q2.x) - q0.x, e2y = double(q2.y) - q0.y, e2z = double(q2.z) - q0.z;
    const double cx = e1y * e2z - e1z * e2y;
    const double cy = e1z * e2x - e1x * e2z;
    const double cz = e1x * e2y - e1y * e2x;
    return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Requires exactly four joints and four weights per vertex, because the copy in appendSurfacePoint
// indexes both arrays by vertex * 4 without further checks.
bool skinComplete(const ImportedMesh& mesh, size_t vertexCount) {
    return mesh.skin >= 0 && mesh.joints.size() == vertexCount * 4 && mesh.weights.size() == mesh.joints.size();
}

}  // namespace

uint32_t pointCloudSize(double area, double pointArea) {
    // With a pointArea of 0.25, an area of 1.0 gives 4 points, while 0.5 gives 2 and is refused
    // below. std::min returns its first argument when that is NaN, so a NaN ratio reaches the
    // test.
    const double n = std::floor(std::min(area / pointArea, double(kMaxCloudPoints)));
    if (!(n >= 3.0)) return 0;  // also refuses NaN
    return uint32_t(n);
}

uint32_t pointCloudSeed(uint64_t triangleCount, uint64_t vertexCount) {
    return (uint32_t(triangleCount) * 2654435761u) ^ uint32_t(vertexCount);
}

double uniformFromTwoOutputs(std::mt19937& random) {
    // Two separate statements fix which output becomes the low half and which the high half;
    // inside one expression the order of the calls would be unspecified.
    const uint32_t g1 = random();
    const uint32_t g2 = random();
    return (double(g1) + double(g2) * kTwoTo32) / kTwoTo64;
}

int nearestCorner(float w0, float w1, float w2) {
    // Weights 0.4, 0.2, 0.4 give corner 0, and 0.2, 0.4, 0.4 give corner 1.
    if (w2 <= w0 && w0 >= w1) return 0;
    if (w2 <= w1) return 1;
    return 2;
}

void appendSurfacePoint(const ImportedMesh& mesh, const uint32_t corners[3], float w0, float w1, float w2,
                        bool copySkin, ImportedMesh& points) {
    const size_t vertexCount = mesh.positions.size() / 3;
    const float* p0 = &mesh.positions[size_t(corners[0]) * 3];
    const float* p1 = &mesh.positions[size_t(corners[1]) * 3];
    const float* p2 = &mesh.positions[size_t(corners[2]) * 3];
    for (int i = 0; i < 3; ++i) points.positions.push_back(w0 * p0[i] + w1 * p1[i] + w2 * p2[i]);

    // Either branch appends exactly one normal, so normals stay in step with positions.
    if (mesh.normals.size() == mesh.positions.size()) {
        const float* n0 = &mesh.normals[size_t(corners[0]) * 3];
        const float* n1 = &mesh.normals[size_t(corners[1]) * 3];
        const float* n2 = &mesh.normals[size_t(corners[2]) * 3];
        for (int i = 0; i < 3; ++i) points.normals.push_back(w0 * n0[i] + w1 * n1[i] + w2 * n2[i]);
    } else {
        // These edges come from unplaced positions, so the normal is in the mesh's own space, like
        // the interpolated ones, and points the way the winding does.
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        points.normals.push_back(e1[1] * e2[2] - e1[2] * e2[1]);
        points.normals.push_back(e1[2] * e2[0] - e1[0] * e2[2]);
        points.normals.push_back(e1[0] * e2[1] - e1[1] * e2[0]);
    }

    if (mesh.uvs.size() == vertexCount * 2) {
        const float* t0 = &mesh.uvs[size_t(corners[0]) * 2];
        const float* t1 = &mesh.uvs[size_t(corners[1]) * 2];
        const float* t2 = &mesh.uvs[size_t(corners[2]) * 2];
        for (int i = 0; i < 2; ++i) points.uvs.push_back(w0 * t0[i] + w1 * t1[i] + w2 * t2[i]);
    }

    // Joint numbers are labels and can't be averaged, so the sample takes one corner's whole set,
    // which also keeps each weight with its joint.
    const uint32_t nearest = corners[nearestCorner(w0, w1, w2)];
    if (mesh.colors.size() == vertexCount) points.colors.push_back(mesh.colors[nearest]);
    if (copySkin) {
        for (int i = 0; i < 4; ++i) {
            points.joints.push_back(mesh.joints[size_t(nearest) * 4 + i]);
            points.weights.push_back(mesh.weights[size_t(nearest) * 4 + i]);
        }
    }
}

// validTriangles holds three vertex indices per triangle, and they must lie within mesh.positions:
// nothing here checks them.
void derivePointCloud(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles, double area,
                      double pointArea, const Matrix4& placement, DerivedSets& sets) {
    const uint32_t count = pointCloudSize(area, pointArea);
    const size_t triangleCount = validTriangles.size() / 3;
    if (count == 0 || triangleCount == 0) return;

    // Running placed area, so a binary search turns a uniform draw into a
    // triangle chosen in proportion to its area.
    std::vector<double> cumulative(triangleCount);
    double total = 0.0;
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* tri = &validTriangles[t * 3];
        total += placedArea(place(placement, &mesh.positions[size_t(tri[0]) * 3]),
                            place(placement, &mesh.positions[size_t(tri[1]) * 3]),
                            place(placement, &mesh.positions[size_t(tri[2]) * 3]));
        cumulative[t] = total;
    }
    // Written as a negation so that a NaN total is refused as well as zero.
    if (!(total > 0.0)) return;

    const size_t vertexCount = mesh.positions.size() / 3;
    const bool copySkin = skinComplete(mesh, vertexCount);
    ImportedMesh points;
    points.isPoints = true;
    points.material = mesh.material;
    points.node = mesh.node;
    // Without complete skin data the points are marked unskinned, matching the joints and weights
    // that are then left empty.
    points.skin = copySkin ? mesh.skin : -1;
    points.screen = mesh.screen;
    points.logo = mesh.logo;
    points.positions.reserve(size_t(count) * 3);
    points.normals.reserve(size_t(count) * 3);
    if (mesh.uvs.size() == vertexCount * 2) points.uvs.reserve(size_t(count) * 2);
    if (mesh.colors.size() == vertexCount) points.colors.reserve(count);
    if (copySkin) {
        points.joints.reserve(size_t(count) * 4);
        points.weights.reserve(size_t(count) * 4);
    }

    std::mt19937 random(pointCloudSeed(triangleCount, vertexCount));
    for (uint32_t k = 0; k < count; ++k) {
        // Stratified: sample k falls in the k-th of count equal slices of the area.
        const double u = uniformFromTwoOutputs(random);
        // With count 4, total 8, k = 1 and u = 0.5, s is 3; for running sums 2, 5, 8 the search
        // then returns triangle 1. A triangle without area repeats the sum before it, so the
        // search stops at the earlier one.
        const double s = (double(k) + u) / double(count) * total;
        size_t j = size_t(std::lower_bound(cumulative.begin(), cumulative.end(), s) - cumulative.begin());
        // lower_bound returns the end position if s exceeds the last sum; the clamp keeps j on an
        // existing triangle.
        j = std::min(j, triangleCount - 1);

        double a = uniformFromTwoOutputs(random);
        double b = uniformFromTwoOutputs(random);
        // Folds the far half of the unit square back onto the triangle, keeping the spread even
        // and the first weight from going negative: (0.9, 0.6) becomes (0.1, 0.4), giving weights
        // 0.5, 0.1, 0.4.
        if (a + b > 1.0) {
            a = 1.0 - a;
            b = 1.0 - b;
        }
        appendSurfacePoint(mesh, &validTriangles[j * 3], float(1.0 - a - b), float(a), float(b), copySkin, points);
    }
    // Swapping with an empty vector releases the memory before the vertex build allocates its own;
    // clear() would keep the capacity.
    std::vector<double>().swap(cumulative);

    // Only the vertex arrays are taken from this primitive; the rest is discarded with it.
    BuiltPrimitive scratch;
    uint64_t uncounted = 0;  // points add nothing to the triangle count anyway
    buildVertexSet(points, scratch, uncounted);
    sets.pointVertices = std::move(scratch.vertices);
    sets.pointSkinVertices = std::move(scratch.skinVertices);
}

}  // namespace pl
