/*
 * Checks which copies of a model are kept for drawing, by testing each copy's bounding sphere
 * against the sides of a camera's view. One fixed camera serves all the tests, and the placements
 * are computed from the same field of view, aspect and distances, so each lands a known fraction
 * of a radius inside or outside an edge. The first two tests ask copyMayShow about single
 * placements; the last runs whole texel buffers through keepVisibleCopies and checks their new
 * order.
 */
#include "copies/visible_copies.h"

#include "copies/copy_layout.h"
#include "model/node_transforms.h"
#include "render/scene_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace pl {
namespace {

constexpr float kDistance = 5.0f, kNear = 0.1f, kFar = 100.0f, kFov = 40.0f, kAspect = 16.0f / 9.0f;

// A camera at (0, 0, 5) looking down -z at a unit sphere about the origin.
CopyView unitSphereView() {
    // The view matrix applies first and the projection second, so the product takes world
    // positions straight to clip space.
    const float eye[3] = {0.0f, 0.0f, kDistance}, target[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    const Matrix4 vp = multiply(perspectiveMatrix(kFov, kAspect, kNear, kFar), lookAtMatrix(eye, target, up));
    CopyView view;
    view.cull = true;
    std::copy(vp.m, vp.m + 16, view.viewProjection);
    view.radius = 1.0f;
    return view;
}

using Placement = std::array<float, 16>;

Placement placed(float x, float y, float z, float scale = 1.0f) {
    // Stored column by column, with the scale on the diagonal and the position in the last four
    // floats.
    return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
}

// How far along x (or y) a centre at depth 0 sits when the sphere is `reach`
// radii beyond the edge plane of that half-angle (measured square to the plane).
float pastEdge(float halfTan, float reach) {
    // The edge plane leans by the half-angle, so a distance square to it grows by 1 / cos along
    // the axis. For the 20 degree vertical half-angle the edge is at 1.82, and 1.05 radii beyond
    // it is 1.82 + 1.12 = 2.94.
    return kDistance * halfTan + reach / std::cos(std::atan(halfTan));
}

TEST(VisibleCopies, HoldsEachCopysSphereAgainstEverySideOfTheView) {
    const CopyView view = unitSphereView();
    const float tanY = std::tan(kFov * 0.5f * 3.14159265f / 180.0f), tanX = tanY * kAspect;
    const float far = kDistance - kFar;  // the far plane's z
    struct Case {
        const char* name;
        Placement placement;
        bool shows;
    };
    // Centres 1.05 and 0.95 radii beyond an edge bracket the unit sphere closely, so a test that
    // is slightly too strict or too loose fails. The scaled cases need the radius to follow the
    // matrix: 1.2 reaches over a gap of 1.05, 0.4 falls short of 0.5. The turned case has zeros on
    // part of its diagonal, so its size has to come from the column lengths.
    const Case cases[] = {
        {"in the middle", placed(0, 0, 0), true},
        {"past the right edge", placed(pastEdge(tanX, 1.05f), 0, 0), false},
        {"over the right edge", placed(pastEdge(tanX, 0.95f), 0, 0), true},
        {"past the left edge", placed(-pastEdge(tanX, 1.05f), 0, 0), false},
        {"past the top edge", placed(0, pastEdge(tanY, 1.05f), 0), false},
        {"over the top edge", placed(0, pastEdge(tanY, 0.95f), 0), true},
        {"past the bottom edge", placed(0, -pastEdge(tanY, 1.05f), 0), false},
        {"beyond the far plane", placed(0, 0, far - 1.05f), false},
        {"over the far plane", placed(0, 0, far - 0.95f), true},
        {"behind the camera", placed(0, 0, kDistance + 1.2f), false},
        {"round the camera", placed(0, 0, kDistance + 0.5f), true},
        {"grown over the right edge", placed(pastEdge(tanX, 1.05f), 0, 0, 1.2f), true},
        {"shrunk past the right edge", placed(pastEdge(tanX, 0.5f), 0, 0, 0.4f), false},
        {"turned and grown over the edge", {0, 1.2f, 0, 0, -1.2f, 0, 0, 0, 0, 0, 1.2f, 0, pastEdge(tanX, 1.05f), 0, 0, 1},
         true},
        {"not affine", {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, kDistance + 5.0f, 1}, true},
        {"not finite", placed(std::numeric_limits<float>::quiet_NaN(), 0, kDistance + 5.0f), true},
    };
    // The last two placements lie 5 units behind the camera and would be culled if plain, but a
    // matrix whose sphere cannot be worked out must count as showing: drawing a copy too many
    // costs time, dropping one leaves a hole.
    for (const Case& c : cases) EXPECT_EQ(copyMayShow(view, c.placement.data()), c.shows) << c.name;
}

TEST(VisibleCopies, WidePointsReachOverTheEdgeByTheirMargin) {
    CopyView view = unitSphereView();
    const float tanY = std::tan(kFov * 0.5f * 3.14159265f / 180.0f), tanX = tanY * kAspect;
    const Placement justOutside = placed(pastEdge(tanX, 1.05f), 0, 0);
    EXPECT_FALSE(copyMayShow(view, justOutside.data()));
    // The sphere misses the right edge by just 0.05 of its radius, so widening the X margin alone
    // is enough to bring it back.
    view.marginX = 0.2f;
    EXPECT_TRUE(copyMayShow(view, justOutside.data()));
}

TEST(VisibleCopies, PutsTheCopiesThatShowFirstInOrderAndRecordsHowFarEachMoved) {
    const Placement in = placed(0, 0, 0), out = placed(0, 0, kDistance + 3.0f);
    const Placement copies[] = {out, in, out, in, in, out};
    std::vector<float> texels;
    for (size_t i = 0; i < std::size(copies); ++i) {
        texels.insert(texels.end(), copies[i].begin(), copies[i].end());
        // The fifth texel follows the 16 matrix floats: hue at 16, seed at 17 and the shift at 18,
        // which starts at 0.
        texels.insert(texels.end(), {static_cast<float>(i), 0.5f, 0.0f, 0.0f});  // hue = index
    }
    CopyView view = unitSphereView();
    view.cull = false;
    // The spare buffer has room for every copy, since any number of them may be left out.
    std::vector<float> untouched = texels, leftOut(texels.size());
    EXPECT_EQ(keepVisibleCopies(view, texels.data(), 6, leftOut.data()), 6);
    EXPECT_EQ(texels, untouched) << "without culling nothing moves";

    view.cull = true;
    // Copies 1, 3 and 4 move to slots 0, 1 and 2, so their shifts are 1, 2 and 2. The draw needs
    // these to find a copy's original index from its instance number.
    ASSERT_EQ(keepVisibleCopies(view, texels.data(), 6, leftOut.data()), 3);
    const float hues[] = {1.0f, 3.0f, 4.0f, 0.0f, 2.0f, 5.0f};  // then those left out, in order
    for (int at = 3; at < 6; ++at) EXPECT_EQ(texels[at * kInstanceTexelsPerCopy * 4 + 16], hues[at]);
    for (int kept = 0; kept < 3; ++kept) {
        const float* copy = texels.data() + kept * kInstanceTexelsPerCopy * 4;
        EXPECT_EQ(copy[16], hues[kept]);
        EXPECT_EQ(copy[17], 0.5f);
        // Instance number plus this shift is the copy's own index again.
        EXPECT_EQ(static_cast<float>(kept) + copy[18], hues[kept]);
        // The matrix has to travel with its hue: a copy left out would have 8 at float 14.
        EXPECT_EQ(copy[0], 1.0f);
        EXPECT_EQ(copy[14], 0.0f);
    }

    // All outside: nothing is kept.
    std::vector<float> allOut;
    for (int i = 0; i < 2; ++i) {
        allOut.insert(allOut.end(), out.begin(), out.end());
        allOut.insert(allOut.end(), {0.0f, 0.0f, 0.0f, 0.0f});
    }
    // A count of 0 is a valid result.
    EXPECT_EQ(keepVisibleCopies(view, allOut.data(), 2, leftOut.data()), 0);
}

}  // namespace
}  // namespace pl
