// When a closed surface's back faces are out of sight: the camera outside it,
// nothing cut open by the near plane, no squashing; mirroring is fine.
#include "render/hidden_back_faces.h"

#include <gtest/gtest.h>

namespace pl {
namespace {

Matrix4 scaled(float x, float y, float z) {
    Matrix4 m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

TEST(HiddenBackFaces, OnlyAClosedSurfaceWhollyInFrontOfTheCamera) {
    SurfaceClosure closed;
    closed.closedOutward = true;
    closed.radius = 1.0f;  // a unit sphere around the origin

    struct Case {
        const char* name;
        float distance;  // the camera's, from the origin
        Matrix4 placement;
        bool closedOutward;
        bool hidden;
    };
    const Case cases[] = {
        {"default camera", 4.5f, Matrix4{}, true, true},
        {"open surface", 4.5f, Matrix4{}, false, false},
        {"camera inside", 0.5f, Matrix4{}, true, false},
        {"near plane cuts it", 1.01f, Matrix4{}, true, false},
        {"grown around the camera", 4.5f, scaled(5, 5, 5), true, false},
        {"mirrored", 4.5f, scaled(-1, 1, 1), true, true},
        {"squashed flat", 4.5f, scaled(1, 1, 1e-4f), true, false},
    };
    for (const Case& c : cases) {
        SceneParams params;
        params.distance = c.distance;
        params.tilt = 0.0f;
        BuiltModel model;  // the fit of an empty box leaves the placement as given
        const SceneSetup scene = computeScene(model, params, SceneInputs{});
        SurfaceClosure closure = closed;
        closure.closedOutward = c.closedOutward;
        EXPECT_EQ(backFacesOutOfSight(closure, c.placement, scene), c.hidden) << c.name;
    }
}

}  // namespace
}  // namespace pl
