// The copies' view on real layouts: the rings of Hyper Tunnel that lie behind
// and around the camera are left out, and every copy left out has a side of
// the view that all of its vertices lie beyond, so none of its triangles can
// reach a pixel. Also when no sound sphere exists, and what the deformations do.
#include "render/copy_view.h"

#include "copies/update_copies.h"
#include "model/node_transforms.h"
#include "model/shapes/shapes.h"
#include "params/param_table.h"
#include "plugin/presets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pl {
namespace {

// Compares two runs of placeCopies on the same layout, one with the default view and one with the
// view from copyViewFor, to see which copies the culling drops. Presets supply the parameter
// values, computeScene turns them into matrices, and whollyBeyondOneSide is the exact reference,
// going through the model's vertices one by one. A dropped copy must also be rejected by the
// reference, and at least three quarters of those the reference rejects must be dropped. The other
// tests change one input at a time and look at the cull flag, radius and margins of the view.
constexpr float kWidth = 1280.0f, kHeight = 720.0f;

// Starts from every parameter's default and then overwrites just the values the preset lists. The
// first preset in table order whose name begins with namePrefix is taken. With no match the test
// is marked failed, but the defaults are still returned, so the caller runs on.
std::vector<float> presetValues(const char* namePrefix) {
    std::vector<float> values(kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i) values[i] = paramTable[i].defaultValue;
    for (const Preset& preset : presetTable) {
        if (std::strncmp(preset.name, namePrefix, std::strlen(namePrefix)) != 0) continue;
        for (uint32_t k = 0; k < preset.valueCount; ++k) values[preset.values[k].paramIndex] = preset.values[k].value;
        return values;
    }
    ADD_FAILURE() << "no preset " << namePrefix;
    return values;
}

SceneSetup sceneOf(const BuiltModel& model, const std::vector<float>& values) {
    SceneInputs inputs;
    inputs.viewportWidth = kWidth;
    inputs.viewportHeight = kHeight;
    return computeScene(model, sceneParamsFrom(values.data()), inputs);
}

// Whether every vertex of the model, fitted, turned by the user matrix and
// placed, lies beyond one and the same side of the view.
bool whollyBeyondOneSide(const BuiltModel& model, const SceneSetup& scene, const float* placement) {
    // A point goes through the fit first, then the user matrix, the copy's placement and last the
    // view projection, so the product is written in the opposite order.
    Matrix4 place;
    std::copy(placement, placement + 16, place.m);
    const Matrix4 all = multiply(scene.viewProjection, multiply(place, multiply(scene.userMatrix, scene.fitMatrix)));
    // Sides come in pairs: row 0 is x, 1 is y, 2 is z, and the sign picks the end. Side 3 is row 1
    // with sign -1, so it tests w - y: a vertex with w = 2 and y = 3 gives -1 and lies beyond the
    // top.
    for (int side = 0; side < 6; ++side) {
        const int row = side / 2;
        const float sign = side % 2 ? -1.0f : 1.0f;
        bool beyond = true;
        for (const BuiltPrimitive& record : model.primitives) {
            for (const ModelVertex& v : record.vertices) {
                const float* p = v.position;
                float clip[4];
                for (int r = 0; r < 4; ++r)
                    clip[r] = all.m[r] * p[0] + all.m[4 + r] * p[1] + all.m[8 + r] * p[2] + all.m[12 + r];
                // One vertex on or inside the side rules that side out. The vertices must all fail
                // the same side, since a triangle with corners beyond different sides can still
                // cross the picture. Comparing with w, without dividing by it, also holds for
                // points behind the camera.
                if (clip[3] + sign * clip[row] >= 0.0f) {
                    beyond = false;
                    break;
                }
            }
            if (!beyond) break;
        }
        if (beyond) return true;
    }
    return false;
}

TEST(CopyView, TheTunnelDropsOnlyCopiesWhollyOutsideAndKeepsTheRestInOrder) {
    const auto model = buildShape(kShapeTorusKnot);
    ASSERT_TRUE(model);
    for (const char* preset : {"Hyper Tunnel", "Endless Zoom", "Golden Spiral", "Mandala"}) {
        SCOPED_TRACE(preset);
        const std::vector<float> values = presetValues(preset);
        const SceneSetup scene = sceneOf(*model, values);

        CopyFrameInputs inputs;
        inputs.viewportWidth = kWidth;
        inputs.viewportHeight = kHeight;
        inputs.modelLoaded = true;
        inputs.triangleCount = model->triangleCount;
        MotionState motion;
        const MotionSteps steps = motionSteps(motion, 1.0f / 60.0f, false, false);
        // Copied before the first placeCopies call, so both runs start from the same motion state.
        MotionState culledMotion = motion;
        CopyScratch all, culled;
        const int32_t placed = placeCopies(values.data(), motion, steps, inputs, all);
        // Set only after the first run, which therefore placed its copies with the default view.
        inputs.view = copyViewFor(*model, scene, values.data(), {}, kWidth, kHeight);
        ASSERT_TRUE(inputs.view.cull);
        const int32_t kept = placeCopies(values.data(), culledMotion, steps, inputs, culled);
        ASSERT_GT(kept, 0);
        // placedCount still counts the dropped copies; only the return value shrinks.
        EXPECT_EQ(culled.placedCount, placed);

        constexpr size_t kFloats = kInstanceTexelsPerCopy * 4;
        int32_t next = 0;
        // Walks both lists together: next moves on when copy i is found in the culled list, and a
        // copy that does not match counts as left out.
        for (int32_t i = 0; i < placed; ++i) {
            const float* copy = all.texels.data() + i * kFloats;
            const float* candidate = culled.texels.data() + next * kFloats;
            // The first 18 floats, the placement matrix among them, must be identical. Float 18 is
            // left out because culling changes it. Testing next against kept first stops the
            // comparison from reading past the kept copies.
            if (next < kept && std::memcmp(copy, candidate, sizeof(float) * 18) == 0) {
                // Float 18 carries what must be added to the place in the shortened list to get
                // the copy's own index. If copies 0 to 4 are dropped, copy 5 is stored at place 0
                // and holds 5.
                EXPECT_EQ(static_cast<float>(next) + candidate[18], static_cast<float>(i));
                ++next;
                continue;
            }
            EXPECT_TRUE(whollyBeyondOneSide(*model, scene, copy)) << "copy " << i << " was left out but may show";
        }
        EXPECT_EQ(next, kept) << "the kept copies are the placed ones, in their order";
        // The spheres find most of what a test of every vertex would.
        int32_t beyond = 0;
        for (int32_t i = 0; i < placed; ++i) beyond += whollyBeyondOneSide(*model, scene, all.texels.data() + i * kFloats);
        // Whole numbers in place of a fraction: with 40 copies beyond a side, at least 30 must
        // have been dropped.
        EXPECT_GE(4 * (placed - kept), 3 * beyond) << beyond << " copies lie wholly beyond a side";
        if (std::strcmp(preset, "Hyper Tunnel") == 0) {
            EXPECT_GT(beyond, 20) << "rings behind the camera";
        }
    }
}

TEST(CopyView, CullsOnlyWithASoundSphere) {
    const auto shape = buildShape(kShapeCube);
    ASSERT_TRUE(shape);
    const std::vector<float> values = presetValues("Hyper Tunnel");
    const SceneSetup scene = sceneOf(*shape, values);
    EXPECT_TRUE(copyViewFor(*shape, scene, values.data(), {}, kWidth, kHeight).cull);

    BuiltModel points;
    points.primitives.emplace_back().isPoints = true;
    points.primitives.back().vertices.resize(3);
    EXPECT_FALSE(copyViewFor(points, scene, values.data(), {}, kWidth, kHeight).cull) << "no sphere measured";

    BuiltModel skinned = *shape;
    // A skin index alone turns culling off; the Cube's vertices and its sphere are unchanged.
    skinned.primitives[0].skin = 0;
    EXPECT_FALSE(copyViewFor(skinned, scene, values.data(), {}, kWidth, kHeight).cull) << "a pose moves it anywhere";

    // The variable belongs to the whole process, so it is removed again below; left set, it would
    // turn culling off for later tests too.
    setenv("PL_DRAW_EVERY_COPY", "1", 1);
    EXPECT_FALSE(copyViewFor(*shape, scene, values.data(), {}, kWidth, kHeight).cull);
    unsetenv("PL_DRAW_EVERY_COPY");
}

TEST(CopyView, DeformationsWidenTheSphereAndPointsWidenTheEdges) {
    const auto shape = buildShape(kShapeTorusKnot);
    ASSERT_TRUE(shape);
    std::vector<float> values = presetValues("Hyper Tunnel");
    const SceneSetup plainScene = sceneOf(*shape, values);
    const CopyView plain = copyViewFor(*shape, plainScene, values.data(), {}, kWidth, kHeight);
    ASSERT_TRUE(plain.cull);
    EXPECT_EQ(plain.marginX, 0.0f);

    SceneSetup scene = plainScene;
    scene.explode = 0.5f;
    EXPECT_GT(copyViewFor(*shape, scene, values.data(), {}, kWidth, kHeight).radius, 3.0f * plain.radius + 0.55f);
    scene = plainScene;
    scene.wobble = 1.0f;
    EXPECT_GT(copyViewFor(*shape, scene, values.data(), {}, kWidth, kHeight).radius, plain.radius + 0.3f);
    // Twist is read from the parameter values, not from the scene, so the plain scene is passed
    // with one value changed.
    values[kTwist] = 0.5f;
    EXPECT_GT(copyViewFor(*shape, plainScene, values.data(), {}, kWidth, kHeight).radius, plain.radius * 1.3f);
    values[kTwist] = 0.0f;

    scene = plainScene;
    scene.renderMode = 5;
    const CopyView points = copyViewFor(*shape, scene, values.data(), {}, kWidth, kHeight);
    // Clip space is 2 wide across the viewport, so 129 pixels are 258 / 1280, about 0.202, in x
    // and 258 / 720, about 0.358, in y.
    EXPECT_NEAR(points.marginX, 2.0f * 129.0f / kWidth, 1e-6f);
    EXPECT_NEAR(points.marginY, 2.0f * 129.0f / kHeight, 1e-6f);
}

}  // namespace
}  // namespace pl
