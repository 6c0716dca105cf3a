#include "render/hidden_back_faces.h"

#include <cmath>

namespace pl {

bool backFacesOutOfSight(const SurfaceClosure& closure, const Matrix4& userFitNode, const SceneSetup& scene) {
    if (!closure.closedOutward || !(closure.radius > 0.0f)) return false;
    const float* m = userFitNode.m;

    // The Frobenius norm bounds how far the 3 x 3 part stretches any direction.
    double frobenius2 = 0.0;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) frobenius2 += double(m[column * 4 + row]) * m[column * 4 + row];
    const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                       double(m[4]) * (double(m[1]) * m[10] - double(m[2]) * m[9]) +
                       double(m[8]) * (double(m[1]) * m[6] - double(m[2]) * m[5]);
    // Squashed towards a sheet, front and back lie too close to tell apart in
    // depth. |det| / (|M|F / sqrt 3)^3 is 1 for a uniform scale.
    const double meanScale3 = std::pow(frobenius2 / 3.0, 1.5);
    if (!(std::fabs(det) > 1e-3 * meanScale3)) return false;

    // The sphere's centre in the world, and its nearest depth: clip w is the
    // depth in front of the camera, linear in the world position.
    double world[3];
    for (int row = 0; row < 3; ++row)
        world[row] = double(m[row]) * closure.center[0] + double(m[4 + row]) * closure.center[1] +
                     double(m[8 + row]) * closure.center[2] + m[12 + row];
    const float* vp = scene.viewProjection.m;
    const double depth = double(vp[3]) * world[0] + double(vp[7]) * world[1] + double(vp[11]) * world[2] + vp[15];
    const double depthSlope = std::sqrt(double(vp[3]) * vp[3] + double(vp[7]) * vp[7] + double(vp[11]) * vp[11]);
    const double worldRadius = double(closure.radius) * std::sqrt(frobenius2);
    return depth - worldRadius * depthSlope > double(scene.nearPlane);
}

}  // namespace pl
