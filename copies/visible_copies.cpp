#include "copies/visible_copies.h"

#include "copies/copy_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pl {
namespace {

constexpr int32_t kFloatsPerCopy = kInstanceTexelsPerCopy * 4;

// A hair more than the sphere, so that rounding in the vertex stage can never
// put a drawn vertex where the test saw none.
constexpr double kRelativeSlack = 1e-4;
constexpr double kAbsoluteSlack = 1e-5;

// How far the 3 x 3 part of m can stretch any direction at most: the square
// root of the largest row sum of |M^T M| (Gershgorin), exact for a rotation
// times a uniform scale.
double stretchBound(const float* m) {
    double gram[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            gram[a][b] = double(m[a * 4]) * m[b * 4] + double(m[a * 4 + 1]) * m[b * 4 + 1] +
                         double(m[a * 4 + 2]) * m[b * 4 + 2];
    double largest = 0.0;
    for (int a = 0; a < 3; ++a)
        largest = std::max(largest, std::fabs(gram[a][0]) + std::fabs(gram[a][1]) + std::fabs(gram[a][2]));
    return std::sqrt(largest);
}

}  // namespace

bool copyMayShow(const CopyView& view, const float* p) {
    if (p[3] != 0.0f || p[7] != 0.0f || p[11] != 0.0f || p[15] != 1.0f) return true;
    double centre[3];
    for (int row = 0; row < 3; ++row)
        centre[row] = double(p[row]) * view.center[0] + double(p[4 + row]) * view.center[1] +
                      double(p[8 + row]) * view.center[2] + p[12 + row];
    const double radius = double(view.radius) * stretchBound(p) * (1.0 + kRelativeSlack) + kAbsoluteSlack;
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2]) || !std::isfinite(radius))
        return true;

    // Clip coordinates of the centre, and of each axis step, row by row.
    const float* vp = view.viewProjection;
    double clip[4], axis[4][3];
    for (int row = 0; row < 4; ++row) {
        clip[row] = vp[row] * centre[0] + vp[4 + row] * centre[1] + vp[8 + row] * centre[2] + vp[12 + row];
        for (int k = 0; k < 3; ++k) axis[row][k] = vp[k * 4 + row];
    }
    // Planes w (1 + margin) +- row >= 0 for x and y, w +- z >= 0 for depth.
    const double widen[3] = {1.0 + view.marginX, 1.0 + view.marginY, 1.0};
    for (int row = 0; row < 3; ++row) {
        for (const double sign : {1.0, -1.0}) {
            double normal[3];
            for (int k = 0; k < 3; ++k) normal[k] = widen[row] * axis[3][k] + sign * axis[row][k];
            const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            const double distance = widen[row] * clip[3] + sign * clip[row];
            if (distance < -radius * length) return false;
        }
    }
    return true;
}

int32_t keepVisibleCopies(const CopyView& view, float* texels, int32_t count, float* leftOut) {
    if (!view.cull) return count;
    int32_t kept = 0, dropped = 0;
    for (int32_t i = 0; i < count; ++i) {
        float* copy = texels + static_cast<size_t>(i) * kFloatsPerCopy;
        if (!copyMayShow(view, copy)) {
            std::memcpy(leftOut + static_cast<size_t>(dropped++) * kFloatsPerCopy, copy, sizeof(float) * kFloatsPerCopy);
            continue;
        }
        float* to = texels + static_cast<size_t>(kept) * kFloatsPerCopy;
        if (to != copy) std::memmove(to, copy, sizeof(float) * kFloatsPerCopy);
        to[kFloatsPerCopy - 2] = static_cast<float>(i - kept);
        ++kept;
    }
    if (dropped > 0)
        std::memcpy(texels + static_cast<size_t>(kept) * kFloatsPerCopy, leftOut,
                    sizeof(float) * kFloatsPerCopy * static_cast<size_t>(dropped));
    return kept;
}

}  // namespace pl
