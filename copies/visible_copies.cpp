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
    // Symmetric: each product off the diagonal is made once (the same sum either way round).
    double gram[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b)
            gram[a][b] = gram[b][a] = double(m[a * 4]) * m[b * 4] + double(m[a * 4 + 1]) * m[b * 4 + 1] +
                                      double(m[a * 4 + 2]) * m[b * 4 + 2];
    double largest = 0.0;
    for (int a = 0; a < 3; ++a)
        largest = std::max(largest, std::fabs(gram[a][0]) + std::fabs(gram[a][1]) + std::fabs(gram[a][2]));
    return std::sqrt(largest);
}

// The view's six planes as the copies are held against them: for x and y
// w (1 + margin) +- row >= 0, for depth w +- z >= 0, each as the clip rows
// make it from a point (normal . point + offset) and the normal's length.
struct ViewPlanes {
    double normal[6][3];
    double offset[6];
    double length[6];
};

ViewPlanes planesOf(const CopyView& view) {
    const float* vp = view.viewProjection;
    const double widen[3] = {1.0 + view.marginX, 1.0 + view.marginY, 1.0};
    ViewPlanes planes;
    int plane = 0;
    for (int row = 0; row < 3; ++row)
        for (const double sign : {1.0, -1.0}) {
            double* normal = planes.normal[plane];
            for (int k = 0; k < 3; ++k) normal[k] = widen[row] * vp[k * 4 + 3] + sign * vp[k * 4 + row];
            planes.offset[plane] = widen[row] * vp[15] + sign * vp[12 + row];
            planes.length[plane] = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            ++plane;
        }
    return planes;
}

bool mayShow(const CopyView& view, const ViewPlanes& planes, const float* p) {
    if (p[3] != 0.0f || p[7] != 0.0f || p[11] != 0.0f || p[15] != 1.0f) return true;
    double centre[3];
    for (int row = 0; row < 3; ++row)
        centre[row] = double(p[row]) * view.center[0] + double(p[4 + row]) * view.center[1] +
                      double(p[8 + row]) * view.center[2] + p[12 + row];
    const double radius = double(view.radius) * stretchBound(p) * (1.0 + kRelativeSlack) + kAbsoluteSlack;
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2]) || !std::isfinite(radius))
        return true;
    for (int plane = 0; plane < 6; ++plane) {
        const double* normal = planes.normal[plane];
        const double distance =
            normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2] + planes.offset[plane];
        if (distance < -radius * planes.length[plane]) return false;
    }
    return true;
}

}  // namespace

bool copyMayShow(const CopyView& view, const float* p) { return mayShow(view, planesOf(view), p); }

int32_t keepVisibleCopies(const CopyView& view, float* texels, int32_t count, float* leftOut) {
    if (!view.cull) return count;
    const ViewPlanes planes = planesOf(view);  // once a frame, not once a copy
    int32_t kept = 0, dropped = 0;
    for (int32_t i = 0; i < count; ++i) {
        float* copy = texels + static_cast<size_t>(i) * kFloatsPerCopy;
        if (!mayShow(view, planes, copy)) {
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
