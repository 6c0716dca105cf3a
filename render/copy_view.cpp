#include "render/copy_view.h"

#include "model/node_transforms.h"
#include "params/param_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pl {
namespace {

constexpr int32_t kModePoints = 5;
// Half the largest point the vertex stage makes (256 pixels), and one more.
constexpr float kPointReachPixels = 129.0f;
// The simplex noise of the wobble stays well inside +-1; four leaves room.
constexpr double kNoiseBound = 4.0;

struct Sphere {
    double centre[3] = {0.0, 0.0, 0.0};
    double radius = 0.0;
};

// How far the 3 x 3 part of m can stretch any direction at most (Gershgorin
// on M^T M), exact for a rotation times a uniform scale.
double stretchBound(const Matrix4& m) {
    double largest = 0.0;
    for (int a = 0; a < 3; ++a) {
        double sum = 0.0;
        for (int b = 0; b < 3; ++b)
            sum += std::fabs(double(m.m[a * 4]) * m.m[b * 4] + double(m.m[a * 4 + 1]) * m.m[b * 4 + 1] +
                             double(m.m[a * 4 + 2]) * m.m[b * 4 + 2]);
        largest = std::max(largest, sum);
    }
    return std::sqrt(largest);
}

Sphere transformed(const Matrix4& m, const Sphere& s) {
    Sphere out;
    for (int row = 0; row < 3; ++row)
        out.centre[row] = m.m[row] * s.centre[0] + m.m[4 + row] * s.centre[1] + m.m[8 + row] * s.centre[2] +
                          m.m[12 + row];
    out.radius = s.radius * stretchBound(m);
    return out;
}

// The deformations of the vertex stage, in the order it applies them, each
// widening the sphere of the fitted record to hold what it can move.
Sphere deformed(Sphere s, const SceneSetup& scene, const float* v) {
    // Explode: a shard's centre lies within the sphere and its corners within
    // two radii of it; the shard turns about its centre and moves by at most
    // its push and, crumbling, its fall.
    const float stagger = v[kStagger];
    const double amount = stagger > 0.0f ? std::clamp(double(scene.explode) * (1.0 + 1.5 * stagger), 0.0, 2.0)
                                          : std::max(double(scene.explode), 0.0);
    if (amount > 0.0) {
        const double push = 1.1 * amount * (1.0 + 0.75 * std::fabs(double(v[kScatter])));
        s.radius = 3.0 * s.radius + push + 2.8 * amount * amount;
    }
    // Twist turns each point about the Y axis: its height and its distance from
    // the axis stay.
    // (sqrt rather than hypot: the plug-in must load with glibc 2.34, and
    // hypot's current symbol is 2.35's.)
    if (v[kTwist] != 0.0f) {
        const double outward = std::sqrt(s.centre[0] * s.centre[0] + s.centre[2] * s.centre[2]) + s.radius;
        s.radius = std::sqrt(outward * outward + s.radius * s.radius);
        s.centre[0] = s.centre[2] = 0.0;
    }
    // Wobble pushes along the unit normal by the noise times 0.3 x the amount.
    if (scene.wobble > 0.0f) s.radius += double(scene.wobble) * 0.3 * kNoiseBound;
    return s;
}

}  // namespace

CopyView copyViewFor(const BuiltModel& model, const SceneSetup& scene, const float* paramValues,
                     std::span<const Matrix4> nodeWorld, float viewportWidth, float viewportHeight) {
    CopyView view;
    // Read each frame, so that one process can hold the culled picture against
    // the full one; unset, every frame culls.
    if (model.primitives.empty() || std::getenv("PL_DRAW_EVERY_COPY")) return view;

    // The user-space sphere of every record, gathered into one: first the box
    // around them all, then the sphere about its centre that holds each.
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (int pass = 0; pass < 2; ++pass) {
        double centre[3], radius = 0.0;
        for (int k = 0; k < 3; ++k) centre[k] = 0.5 * (low[k] + high[k]);
        for (size_t r = 0; r < model.primitives.size(); ++r) {
            const BuiltPrimitive& record = model.primitives[r];
            const DerivedSets* derived = model.derivedSetsOf(r);
            if (record.skin >= 0 || !derived || !(derived->closure.radius > 0.0f)) return view;
            Matrix4 fitNode = scene.fitMatrix;
            if (record.node >= 0 && static_cast<size_t>(record.node) < nodeWorld.size())
                fitNode = multiply(scene.fitMatrix, nodeWorld[record.node]);
            Sphere s;
            for (int k = 0; k < 3; ++k) s.centre[k] = derived->closure.center[k];
            s.radius = derived->closure.radius;
            s = transformed(scene.userMatrix, deformed(transformed(fitNode, s), scene, paramValues));
            if (pass == 0) {
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], s.centre[k] - s.radius);
                    high[k] = std::max(high[k], s.centre[k] + s.radius);
                }
            } else {
                const double d = std::sqrt((s.centre[0] - centre[0]) * (s.centre[0] - centre[0]) +
                                           (s.centre[1] - centre[1]) * (s.centre[1] - centre[1]) +
                                           (s.centre[2] - centre[2]) * (s.centre[2] - centre[2]));
                radius = std::max(radius, d + s.radius);
            }
        }
        if (pass == 1) {
            for (int k = 0; k < 3; ++k) view.center[k] = static_cast<float>(centre[k]);
            // Rounded up, so the float sphere still holds the double one.
            view.radius = static_cast<float>(radius * (1.0 + 1e-6) + 1e-6);
        }
    }
    if (!std::isfinite(view.center[0]) || !std::isfinite(view.center[1]) || !std::isfinite(view.center[2]) ||
        !std::isfinite(view.radius))
        return view;

    std::copy(scene.viewProjection.m, scene.viewProjection.m + 16, view.viewProjection);
    if (scene.renderMode == kModePoints) {
        view.marginX = 2.0f * kPointReachPixels / std::max(viewportWidth, 1.0f);
        view.marginY = 2.0f * kPointReachPixels / std::max(viewportHeight, 1.0f);
    }
    view.cull = true;
    return view;
}

}  // namespace pl
