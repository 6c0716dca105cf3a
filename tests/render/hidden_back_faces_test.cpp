// When a closed surface's back faces are out of sight: the camera outside it,
// nothing cut open by the near plane, no squashing, and no copy that mirrors.
#include "render/hidden_back_faces.h"

#include "model/node_transforms.h"

#include <gtest/gtest.h>

#include <vector>

namespace pl {
namespace {

constexpr float kNoTurn[4] = {0, 0, 0, 1}, kNoMove[3] = {0, 0, 0}, kUnit[3] = {1, 1, 1};

Matrix4 scaled(float x, float y, float z) {
    const float scale[3] = {x, y, z};
    return composeTRS(kNoMove, kNoTurn, scale);
}

Matrix4 moved(float x, float y, float z) {
    const float translation[3] = {x, y, z};
    return composeTRS(translation, kNoTurn, kUnit);
}

TEST(HiddenBackFaces, OnlyAClosedSurfaceWhollyInFrontOfTheCameraInEveryCopy) {
    SurfaceClosure closed;
    closed.closedOutward = true;
    closed.radius = 1.0f;  // a unit sphere around the origin

    struct Case {
        const char* name;
        float distance;  // the camera's, from the origin, on +Z
        Matrix4 userFitNode;
        std::vector<Matrix4> copies;
        bool closedOutward;
        bool hidden;
    };
    // The sphere has radius 1, so a camera at 4.5 has 3.5 to spare, and several rows use that up.
    // At 1.01 only 0.01 is left, scale 5 carries the surface past the camera, and the copy moved
    // to z = 4 reaches from 3 to 5 with the camera in between. A mirror in the user's node keeps
    // the answer true, while one mirrored copy among others makes it false.
    const Case cases[] = {
        {"default camera", 4.5f, {}, {Matrix4{}}, true, true},
        {"open surface", 4.5f, {}, {Matrix4{}}, false, false},
        {"no copy", 4.5f, {}, {}, true, false},
        {"camera inside", 0.5f, {}, {Matrix4{}}, true, false},
        {"near plane cuts it", 1.01f, {}, {Matrix4{}}, true, false},
        {"grown around the camera", 4.5f, scaled(5, 5, 5), {Matrix4{}}, true, false},
        {"mirrored by the user", 4.5f, scaled(-1, 1, 1), {Matrix4{}}, true, true},
        {"squashed flat", 4.5f, scaled(1, 1, 1e-4f), {Matrix4{}}, true, false},
        {"copies in front", 4.5f, {}, {moved(-2, 0, 0), moved(2, 0, -3), scaled(0.5f, 0.5f, 0.5f)}, true, true},
        {"one copy at the camera", 4.5f, {}, {moved(-2, 0, 0), moved(0, 0, 4)}, true, false},
        {"one copy mirrored", 4.5f, {}, {Matrix4{}, scaled(1, -1, 1)}, true, false},
        {"one copy shrunk to nothing", 4.5f, {}, {Matrix4{}, scaled(0, 0, 0)}, true, false},
    };
    for (const Case& c : cases) {
        SceneParams params;
        params.distance = c.distance;
        // Tilt 0 keeps the camera straight ahead on +Z, the axis the table's distances are
        // measured along.
        params.tilt = 0.0f;
        const SceneSetup scene = computeScene(BuiltModel{}, params, SceneInputs{});
        std::vector<float> placements;
        // The placements lie end to end, 16 floats per copy, which is the stride passed below:
        // copy 1 begins at float 16. Both vectors are declared before depths, so the memory handed
        // to it outlives it. The row without copies passes a count of 0.
        for (const Matrix4& copy : c.copies) placements.insert(placements.end(), copy.m, copy.m + 16);
        std::vector<CopyDepth> copies(c.copies.size());
        const CopyDepthsOnDemand depths(placements.data(), 16, copies.size(), copies);
        SurfaceClosure closure = closed;
        closure.closedOutward = c.closedOutward;
        EXPECT_EQ(backFacesOutOfSight(closure, c.userFitNode, scene, depths), c.hidden) << c.name;
    }
}

}  // namespace
}  // namespace pl
