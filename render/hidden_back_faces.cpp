#include "render/hidden_back_faces.h"

#include <cmath>

namespace pl {
namespace {

// Whether the 3 x 3 part of m is not squashed towards a sheet, where front and
// back lie too close to tell apart in depth (|det| / (|M|F / sqrt 3)^3 is 1 for
// a uniform scale), and unless mirrorAllowed, keeps its volume's orientation.
// Also gives the Frobenius norm, which bounds how far m stretches any direction.
bool upright(const float* m, bool mirrorAllowed, double& frobenius) {
    double frobenius2 = 0.0;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) frobenius2 += double(m[column * 4 + row]) * m[column * 4 + row];
    frobenius = std::sqrt(frobenius2);
    const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                       double(m[4]) * (double(m[1]) * m[10] - double(m[2]) * m[9]) +
                       double(m[8]) * (double(m[1]) * m[6] - double(m[2]) * m[5]);
    const double meanSquare = frobenius2 / 3.0;  // its power 1.5, without a call to pow for every copy
    return (mirrorAllowed ? std::fabs(det) : det) > 1e-3 * meanSquare * std::sqrt(meanSquare);
}

}  // namespace

void measureCopyDepths(const float* placements, size_t floatsPerCopy, size_t count, const SceneSetup& scene,
                       CopyDepth* out) {
    const float* vp = scene.viewProjection.m;
    const double w[4] = {vp[3], vp[7], vp[11], vp[15]};  // clip w = depth in front of the camera
    for (size_t i = 0; i < count; ++i) {
        const float* p = placements + i * floatsPerCopy;
        CopyDepth& d = out[i];
        for (int column = 0; column < 4; ++column)
            d.row[column] = w[0] * p[column * 4] + w[1] * p[column * 4 + 1] + w[2] * p[column * 4 + 2] +
                            w[3] * p[column * 4 + 3];
        double frobenius;
        // The model pass turns the front face for a mirroring user or node
        // matrix, not for a copy's placement.
        d.slope = upright(p, false, frobenius)
                      ? std::sqrt(d.row[0] * d.row[0] + d.row[1] * d.row[1] + d.row[2] * d.row[2])
                      : -1.0;
    }
}

bool backFacesOutOfSight(const SurfaceClosure& closure, const Matrix4& userFitNode, const SceneSetup& scene,
                         const CopyDepthsOnDemand& copies) {
    if (!closure.closedOutward || !(closure.radius > 0.0f) || copies.size() == 0) return false;
    const float* m = userFitNode.m;
    double frobenius;
    if (!upright(m, true, frobenius)) return false;

    // The sphere before the copies' placement: its centre, and a radius the
    // matrix cannot stretch it beyond.
    double centre[3];
    for (int row = 0; row < 3; ++row)
        centre[row] = double(m[row]) * closure.center[0] + double(m[4 + row]) * closure.center[1] +
                      double(m[8 + row]) * closure.center[2] + m[12 + row];
    const double radius = double(closure.radius) * frobenius;

    for (size_t i = 0; i < copies.size(); ++i) {
        const CopyDepth& copy = copies.at(i, scene);
        if (copy.slope < 0.0) return false;
        const double depth =
            copy.row[0] * centre[0] + copy.row[1] * centre[1] + copy.row[2] * centre[2] + copy.row[3];
        if (!(depth - radius * copy.slope > double(scene.nearPlane))) return false;
    }
    return true;
}

}  // namespace pl
