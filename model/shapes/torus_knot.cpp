// Torus knot: a tube of radius 0.16 around the (2, 3) knot curve.
//
// The curve's frame comes from central differences with a step of 0.001; in
// float their second difference is mostly rounding (the frame swings by up to
// 18 degrees from one column to the next), so the curve and its frame are
// evaluated in double and only the results are stored as float.
#include "model/shapes/shape_mesh.h"

#include <cmath>

namespace pl::shapes {
namespace {

struct DVec3 {
    double x, y, z;
};

DVec3 knotPoint(double tau) {
    const double r = 0.55 + 0.25 * std::cos(3.0 * tau);
    return {r * std::cos(2.0 * tau), 0.35 * std::sin(3.0 * tau), r * std::sin(2.0 * tau)};
}

DVec3 normalizedOrUp(DVec3 a) {
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (length <= 1e-20) return {0.0, 1.0, 0.0};
    return {a.x / length, a.y / length, a.z / length};
}

DVec3 crossD(DVec3 a, DVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

ImportedMesh torusKnotMesh() {
    constexpr uint32_t kRows = 17, kColumns = 201;
    ImportedMesh mesh;
    for (uint32_t i = 0; i < kRows; ++i) {
        const float f = static_cast<float>(i) / 16.0f;
        const double alpha = f * kTwoPi;  // around the tube
        const double cosAlpha = std::cos(alpha), sinAlpha = std::sin(alpha);
        for (uint32_t j = 0; j < kColumns; ++j) {
            const float g = static_cast<float>(j) / 200.0f;
            const double tau = g * kTwoPi;  // along the curve
            const DVec3 p = knotPoint(tau), ahead = knotPoint(tau + 0.001), behind = knotPoint(tau - 0.001);
            const DVec3 tangent = normalizedOrUp({ahead.x - behind.x, ahead.y - behind.y, ahead.z - behind.z});
            const DVec3 bend = normalizedOrUp(
                {ahead.x + behind.x - 2.0 * p.x, ahead.y + behind.y - 2.0 * p.y, ahead.z + behind.z - 2.0 * p.z});
            const DVec3 binormal = normalizedOrUp(crossD(tangent, bend));
            const DVec3 side = crossD(binormal, tangent);
            const DVec3 d = normalizedOrUp({cosAlpha * side.x + sinAlpha * binormal.x,
                                            cosAlpha * side.y + sinAlpha * binormal.y,
                                            cosAlpha * side.z + sinAlpha * binormal.z});
            const Vec3 normal{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
            const Vec3 position{static_cast<float>(p.x + 0.16 * d.x), static_cast<float>(p.y + 0.16 * d.y),
                                static_cast<float>(p.z + 0.16 * d.z)};
            addVertex(mesh, position, normal, g, 1.0f - f);
        }
    }
    closeGridSeams(mesh, 0, kRows, kColumns, true);
    addGridQuads(mesh, 0, kRows, kColumns);
    return mesh;
}

}  // namespace pl::shapes
