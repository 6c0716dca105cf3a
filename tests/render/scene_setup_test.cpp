// The frame's scene set-up on small hand-checked cases: fit, up axis, user
// matrix, camera and projection, light, colours, mode and surface rules,
// explode and wobble.
#include "render/scene_setup.h"

#include "model/node_transforms.h"
#include "model/shapes/shapes.h"
#include "params/param_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace pl {
namespace {

// Checks computeScene and its helper functions against small results worked out by hand, without a
// GL context. The geometry tests build a model that has only bounds and an up axis, set the few
// parameters and inputs that matter, and push chosen points through the resulting matrices with
// apply. Other tests compare plain fields such as the render mode, the explode amount or the
// colours. Expected values repeat the formulas and constants of the set-up code, so changing a
// constant there means changing it here too. The tests share no mutable state and can run in any
// order.
constexpr float kTolerance = 1e-5f;
// Double precision, so that the expected values add next to no rounding error of their own before
// they meet the float results.
constexpr double kPi = 3.14159265358979323846;

// Multiplies a column vector by a column-major matrix: row r of column c is m[4c + r], and m[12]
// to m[14] hold the translation, which a point with w = 1 picks up. The result is not divided by
// w; the camera tests do that themselves.
std::array<float, 4> apply(const Matrix4& m, float x, float y, float z, float w = 1.0f) {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[row] = m.m[row] * x + m.m[4 + row] * y + m.m[8 + row] * z + m.m[12 + row] * w;
    return out;
}

// Looks at x, y and z only. The fourth element is ignored, which is why callers may fill it with 1
// or 0 as they like.
void expectVector(const std::array<float, 4>& v, float x, float y, float z, float tolerance = kTolerance) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// Makes a model with bounds and no mesh, enough for the set-up rules tested here. An up axis of 1
// means Y up and 2 means Z up.
BuiltModel boxModel(std::array<float, 3> low, std::array<float, 3> high, int32_t upAxis = 1) {
    BuiltModel model;
    for (int i = 0; i < 3; ++i) {
        model.boundsMin[i] = low[i];
        model.boundsMax[i] = high[i];
    }
    model.upAxis = upAxis;
    return model;
}

// ---- Fit ----

TEST(SceneFit, KnownBoxIsCentredAndScaledByTheLargerOfDiagonalAndExtent) {
    // The radius is the larger of 0.375 times the diagonal and half the longest extent. The fit
    // divides by it, so neither a compact box nor a long thin one gets too large.
    struct Case {
        std::array<float, 3> low, high;
        float radius;
    };
    const Case cases[] = {
        // extents 4, 2, 4: diagonal 6, 0.375·6 = 2.25 beats 0.5·4 = 2
        {{-1, 0, -3}, {3, 2, 1}, 2.25f},
        // a flat square plane: 0.375·2√2 ≈ 1.0607 beats 0.5·2
        {{-1, -1, 0}, {1, 1, 0}, 0.375f * std::sqrt(8.0f)},
        // a flat long strip: half its length (5) beats 0.375·√101 ≈ 3.77
        {{0, 0, 0}, {10, 1, 0}, 5.0f},
    };
    for (const Case& c : cases) {
        // Names the case by its radius in the failure text, as the checks below are the same for
        // every row.
        SCOPED_TRACE(c.radius);
        BuiltModel model = boxModel(c.low, c.high);
        SceneSetup scene = computeScene(model, SceneParams{}, SceneInputs{});
        float centre[3], half[3];
        for (int i = 0; i < 3; ++i) {
            centre[i] = 0.5f * (c.low[i] + c.high[i]);
            half[i] = 0.5f * (c.high[i] - c.low[i]);
        }
        // Centre and high corner together fix both translation and scale. In the first case the
        // centre (1, 1, -1) goes to the origin, and the corner (3, 2, 1), which is (2, 1, 2) away
        // from it, goes to about (0.889, 0.444, 0.889).
        expectVector(apply(scene.fitMatrix, centre[0], centre[1], centre[2]), 0, 0, 0);
        expectVector(apply(scene.fitMatrix, c.high[0], c.high[1], c.high[2]), half[0] / c.radius,
                     half[1] / c.radius, half[2] / c.radius);
    }
}

// All extents are 0, so the radius is 0 as well and dividing by it would give infinities. The
// scale has to fall back to 1 while the centring still applies.
TEST(SceneFit, SinglePointBoxKeepsScaleOneAndIsCentred) {
    BuiltModel model = boxModel({2, 3, 4}, {2, 3, 4});
    SceneSetup scene = computeScene(model, SceneParams{}, SceneInputs{});
    expectVector(apply(scene.fitMatrix, 2, 3, 4), 0, 0, 0);
    expectVector(apply(scene.fitMatrix, 3, 3, 4), 1, 0, 0);  // scale 1
}

TEST(SceneFit, LogoMarkIsFittedLarger) {
    const BuiltModel& logo = *logoMarkModel();
    SceneSetup scene = computeScene(logo, SceneParams{}, SceneInputs{});
    // The baseline is the ordinary fit at factor 1 with the model's own up axis. The scene's
    // matrix must be 1.15 times this in the translation column too, because the scaling comes
    // after the centring.
    Matrix4 plain = fitMatrixFor(logo.boundsMin, logo.boundsMax, upAxisMatrix(0, logo.upAxis), 1.0f);
    for (int i = 0; i < 16; ++i) {
        if (i % 4 == 3) continue;  // bottom row stays 0 0 0 1
        EXPECT_NEAR(scene.fitMatrix.m[i], 1.15f * plain.m[i], 1e-5f) << i;
    }
}

// ---- Up axis ----

TEST(SceneUpAxis, ZUpCorrectionUsesSinglePrecisionCosine) {
    // The first argument is the setting (0 Auto, 1 Y Up, 2 Z Up), the second the axis of the file.
    // The result is a turn of -90° about X, taking z to y and y to -z. The tiny entries are the
    // float cosine of π/2, which is not quite 0, and the exact comparison pins them. A zero of
    // either sign passes, since -0 equals 0.
    Matrix4 up = upAxisMatrix(2, 1);
    const float expected[16] = {1, 0, 0, 0, 0, -4.371139e-08f, -1, 0, 0, 1, -4.371139e-08f, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(up.m[i], expected[i]) << i;
    // Relies on a default-constructed Matrix4 being the identity.
    Matrix4 identity;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(upAxisMatrix(1, 2).m[i], identity.m[i]) << i;  // Y Up overrides a Z-up file
        EXPECT_EQ(upAxisMatrix(0, 1).m[i], identity.m[i]) << i;
    }
}

// Auto follows the axis stored in the model, while the other two settings win over it. The same
// box is used throughout, so only the turn differs.
TEST(SceneUpAxis, ZUpFileStandsUprightAtAutoAndLiesOnItsBackAtYUp) {
    // A Z-up file (as STL files are) 4 tall on a 2 x 2 base.
    BuiltModel model = boxModel({-1, -1, 0}, {1, 1, 4}, 2);
    SceneParams params;
    params.upAxis = 0.0f;  // Auto
    SceneSetup upright = computeScene(model, params, SceneInputs{});
    // The top of the file (z = 4) goes to +y, its front (y = -1) towards the camera (+z).
    // Extents after turning: 2, 4, 2; radius max(0.375·√24, 2) = 2.
    expectVector(apply(upright.fitMatrix, 0, 0, 4), 0, 1, 0);
    // This point is 1 in front of the centre (0, 0, 2) at mid height; over the radius of 2 that
    // gives 0.5.
    expectVector(apply(upright.fitMatrix, 0, -1, 2), 0, 0, 0.5f);

    params.upAxis = 1.0f;  // Y Up: the file's up stays along z, so it lies on its back
    SceneSetup lying = computeScene(model, params, SceneInputs{});
    // Without the turn the top stays 2 away from the centre along z, and 2 / 2 = 1.
    expectVector(apply(lying.fitMatrix, 0, 0, 4), 0, 0, 1);

    params.upAxis = 2.0f;  // Z Up by hand on a Y-up file turns it too
    BuiltModel yUp = boxModel({-1, -1, 0}, {1, 1, 4}, 1);
    SceneSetup turned = computeScene(yUp, params, SceneInputs{});
    expectVector(apply(turned.fitMatrix, 0, 0, 4), 0, 1, 0);
}

// ---- User matrix ----

TEST(SceneUserMatrix, RotatesZThenXThenYAndAddsSpinAngles) {
    // The cube's own fit does not enter into this: userMatrix holds only the user's rotation and
    // size, apart from fitMatrix.
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.rotate[0] = 45.0f;  // plus a spin of π/4: 90° about X
    params.rotate[2] = 90.0f;
    SceneInputs inputs;
    // Spin angles are in radians but the Rotate parameters are in degrees, so the two must be
    // brought to one unit before they are added.
    inputs.spinAngle[0] = static_cast<float>(kPi / 4);
    SceneSetup scene = computeScene(model, params, inputs);
    // Z first: x → y; then X: y → z; Y adds nothing.
    expectVector(apply(scene.userMatrix, 1, 0, 0), 0, 0, 1);
    // Z leaves this point alone, and the quarter turn about X takes z to -y.
    expectVector(apply(scene.userMatrix, 0, 0, 1), 0, -1, 0);

    params.rotate[1] = 90.0f;  // then Y: z → x
    scene = computeScene(model, params, inputs);
    // The point goes x to y to z and back to x. In the reverse order, Y then X then Z, it would
    // end at -1 instead, so this check fixes the order of the turns.
    expectVector(apply(scene.userMatrix, 1, 0, 0), 1, 0, 0);
}

// The normal matrix is 3 x 3 and column-major, hence col * 3 against col * 4 in the full matrix.
// Dividing by the scale of 2.5 leaves the bare rotation. With three unrelated angles the matrix is
// not symmetric, so a transposed result would fail.
TEST(SceneUserMatrix, NormalMatrixIsTheRotationWithoutTheSize) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.rotate[0] = 30.0f;
    params.rotate[1] = -70.0f;
    params.rotate[2] = 110.0f;
    params.scale = 2.5f;
    SceneSetup scene = computeScene(model, params, SceneInputs{});
    // For a pure rotation the inverse transpose is the rotation itself.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(scene.userNormalMatrix[col * 3 + row], scene.userMatrix.m[col * 4 + row] / 2.5f, 1e-5f);
}

TEST(SceneUserMatrix, ScaleZeroOrNegativeVanishesAndBassPulseOnlyGrows) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneInputs inputs;
    inputs.bassEnvelope = 3.0f;  // counts as 1
    struct Case {
        float scale, bassPulse, size;
    };
    // The size is max(scale, 0) · (1 + 0.75 · pulse · envelope), with the envelope capped at 1: 2
    // · 1.75 = 3.5 and 1 · 1.375 = 1.375. A negative scale ends at 0 and does not mirror the
    // model.
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 3.5f},
                          {1.0f, 0.5f, 1.375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SceneParams params;
        params.scale = c.scale;
        params.bassPulse = c.bassPulse;
        SceneSetup scene = computeScene(model, params, inputs);
        expectVector(apply(scene.userMatrix, 1, 1, 1), c.size, c.size, c.size);
        // At size 0 the user matrix has no inverse, so the normal matrix cannot be derived from
        // it. With no rotation its first element must still be 1.
        EXPECT_NEAR(scene.userNormalMatrix[0], 1.0f, kTolerance);  // lighting stays defined
    }
}

TEST(SceneUserMatrix, LogoMarkSwaysWithSceneTimeInsteadOfSpinningAboutY) {
    SceneInputs inputs;
    inputs.spinAngle[1] = 1.0f;
    inputs.sceneTime = (kPi / 2) / 0.9;  // sin(0.9·t) = 1: a sway of 0.32 rad
    SceneSetup logo = computeScene(*logoMarkModel(), SceneParams{}, inputs);
    // Element 8 is row 0 of the z column, which is sin θ for a turn about Y: about 0.315 here,
    // against 0.841 if the spin had been used.
    EXPECT_NEAR(logo.userMatrix.m[8], std::sin(0.32f), kTolerance);  // Ry: z → sin θ along x

    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneSetup other = computeScene(model, SceneParams{}, inputs);
    EXPECT_NEAR(other.userMatrix.m[8], std::sin(1.0f), kTolerance);
}

// ---- Camera and projection ----

TEST(SceneCamera, PerspectiveForKnownFieldOfView) {
    // The field of view is vertical: tan 45° = 1 gives 1 for y, and the aspect of 2 halves it for
    // x. The depth terms are (3 + 1) / (1 - 3) = -2 and 2 · 3 · 1 / (1 - 3) = -3, and the -1
    // copies -z into w.
    Matrix4 p = perspectiveMatrix(90.0f, 2.0f, 1.0f, 3.0f);
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.m[i], expected[i], 1e-6f) << i;
    // Near and far planes land on clip depth -1 and 1.
    auto nearPoint = apply(p, 0, 0, -1);
    auto farPoint = apply(p, 0, 0, -3);
    // At the near plane z is 2 - 3 = -1 over a w of 1; at the far plane it is 6 - 3 = 3 over a w
    // of 3.
    EXPECT_NEAR(nearPoint[2] / nearPoint[3], -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint[2] / farPoint[3], 1.0f, 1e-6f);
}

TEST(SceneCamera, ViewProjectionPutsTheOriginInTheCentreAtTheRightDepth) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.distance = 4.5f;
    params.fieldOfView = 35.0f;
    params.tilt = 0.0f;
    SceneInputs inputs;
    inputs.viewportWidth = 1920.0f;
    inputs.viewportHeight = 1080.0f;
    SceneSetup scene = computeScene(model, params, inputs);
    expectVector({scene.cameraPosition[0], scene.cameraPosition[1], scene.cameraPosition[2], 1}, 0, 0, 4.5f);

    // These are the clip planes expected at a distance of 4.5. They must match the set-up code,
    // because the depth below is computed from them.
    double nearPlane = 0.09, farPlane = 64.5, d = 4.5;
    double f = 1.0 / std::tan(17.5 * kPi / 180.0);
    auto origin = apply(scene.viewProjection, 0, 0, 0);
    EXPECT_NEAR(origin[0], 0.0f, kTolerance);
    EXPECT_NEAR(origin[1], 0.0f, kTolerance);
    // With this projection w is the distance in front of the camera, so for the origin it equals
    // the camera distance.
    EXPECT_NEAR(origin[3], d, 1e-5);
    // The origin lies at z = -d in view space. The usual depth row is applied to that and divided
    // by w, which gives about 0.963.
    double depth = ((farPlane + nearPlane) / (nearPlane - farPlane) * -d + 2 * farPlane * nearPlane / (nearPlane - farPlane)) / d;
    EXPECT_NEAR(origin[2] / origin[3], depth, 1e-5);
    // A point one unit right of the origin: x scaled by f / aspect over the depth.
    auto right = apply(scene.viewProjection, 1, 0, 0);
    // With f about 3.17 this is 0.396 across, and the upward check below gives 0.705. Only x is
    // divided by the aspect, so a square stays square on a wide viewport.
    EXPECT_NEAR(right[0] / right[3], f / (1920.0 / 1080.0) / d, 1e-5);
    auto top = apply(scene.viewProjection, 0, 1, 0);
    EXPECT_NEAR(top[1] / top[3], f / d, 1e-5);
}

TEST(SceneCamera, TiltEightyLooksDownFromAboveWithUpStayingUp) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.distance = 5.0f;
    params.tilt = 80.0f;
    SceneSetup scene = computeScene(model, params, SceneInputs{});
    // The factor is π / 180 in single precision. At 80° and a distance of 5 the camera stands at
    // about (0, 4.92, 0.87), still slightly in front of the model.
    float t = 80.0f * 0.017453292f;
    expectVector({scene.cameraPosition[0], scene.cameraPosition[1], scene.cameraPosition[2], 1}, 0,
                 5.0f * std::sin(t), 5.0f * std::cos(t));
    // Divides by w to get screen coordinates from -1 to 1. The points used are within 1 of the
    // origin and the camera is 5 away, so w stays positive.
    auto ndc = [&](float x, float y, float z) {
        auto c = apply(scene.viewProjection, x, y, z);
        return std::array<float, 4>{c[0] / c[3], c[1] / c[3], c[2] / c[3], 1};
    };
    // The depth is given as its own expected value, so only x and y are tested here.
    expectVector(ndc(0, 0, 0), 0, 0, ndc(0, 0, 0)[2]);
    EXPECT_GT(ndc(1, 0, 0)[0], 0.0f);   // +x on the right: not mirrored
    EXPECT_GT(ndc(0, 0, -1)[1], 0.0f);  // seen from above, the far side is higher on screen
    EXPECT_GT(ndc(0, 1, 0)[1], 0.0f);   // world up still points up on screen
    // An x of 0 for a point straight above the origin means that the camera does not roll.
    EXPECT_NEAR(ndc(0, 1, 0)[0], 0.0f, kTolerance);
    EXPECT_LT(ndc(0, 1, 0)[2], ndc(0, 0, 0)[2]);  // the top is nearer the camera
}

TEST(SceneCamera, LookAtIsRightHanded) {
    const float eye[3] = {0, 0, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix4 view = lookAtMatrix(eye, target, up);
    // The camera looks along -z in view space, so a target 3 ahead is at -3. The next check keeps
    // x = 1 positive, which a left-handed view would mirror.
    expectVector(apply(view, 0, 0, 0), 0, 0, -3);
    expectVector(apply(view, 1, 2, 0), 1, 2, -3);
}

// ---- Light ----

TEST(SceneLight, DirectionFromAngleAndHeight) {
    // The direction has unit length. Height lifts it towards +y, and the angle turns the rest
    // about Y from +z towards +x.
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.lightAngle = 35.0f;
    params.lightHeight = 40.0f;
    SceneSetup scene = computeScene(model, params, SceneInputs{});
    // (sin 35°·cos 40°, sin 40°, cos 35°·cos 40°)
    expectVector({scene.lightDirection[0], scene.lightDirection[1], scene.lightDirection[2], 0}, 0.4393851f,
                 0.6427876f, 0.6275069f);

    // At height 0 the light is level, and a quarter turn the other way leaves -x alone.
    params.lightAngle = -90.0f;
    params.lightHeight = 0.0f;
    scene = computeScene(model, params, SceneInputs{});
    expectVector({scene.lightDirection[0], scene.lightDirection[1], scene.lightDirection[2], 0}, -1, 0, 0);
}

// ---- Colours ----

TEST(SceneColours, HsvToRgb) {
    struct Case {
        float h, s, v;
        float r, g, b;
    };
    // Hue is a fraction of the circle and wraps both ways. For the row 0.5, 0.5, 0.8 the chroma is
    // 0.8 · 0.5 = 0.4 and the base 0.8 - 0.4 = 0.4, so red stays at 0.4 while green and blue reach
    // 0.8. For the wrapped 0.75, six times the hue is 4.5, halfway between blue and magenta, hence
    // red 0.5.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},  // hue 1 is hue 0
        {2.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {1.0f / 3.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {2.0f / 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {1.0f / 6.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {0.5f, 0.5f, 0.8f, 0.4f, 0.8f, 0.8f},
        {-0.25f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},   // wraps to 0.75
        {0.9f, 1.0f, 0.5f, 0.5f, 0.0f, 0.3f},   // k = 5.4: X = 0.5·0.6
        {0.3f, 0.0f, 0.6f, 0.6f, 0.6f, 0.6f},     // no saturation: grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hue " << c.h << " sat " << c.s << " bri " << c.v);
        float rgb[3];
        hsvToRgb(c.h, c.s, c.v, rgb);
        EXPECT_NEAR(rgb[0], c.r, kTolerance);
        EXPECT_NEAR(rgb[1], c.g, kTolerance);
        EXPECT_NEAR(rgb[2], c.b, kTolerance);
    }
}

// A picker holds hue, saturation, brightness and alpha in that order. The first three are
// converted and alpha passes through unchanged. The three alphas differ, so two swapped pickers
// would be noticed even if their colours agreed.
TEST(SceneColours, EachPickerGivesItsOwnColourAndAlpha) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    const float color[4] = {0.0f, 1.0f, 1.0f, 0.25f}, color2[4] = {1.0f / 3.0f, 1.0f, 0.5f, 0.5f},
                wire[4] = {2.0f / 3.0f, 0.0f, 1.0f, 0.75f};
    std::copy(color, color + 4, params.color);
    std::copy(color2, color2 + 4, params.color2);
    std::copy(wire, wire + 4, params.wireColor);
    SceneSetup scene = computeScene(model, params, SceneInputs{});
    // Color 2 is pure green at half brightness. The wire colour has no saturation, so its hue of
    // 2/3 has no effect and the result is white.
    const float expected[3][4] = {{1, 0, 0, 0.25f}, {0, 0.5f, 0, 0.5f}, {1, 1, 1, 0.75f}};
    const float* got[3] = {scene.color, scene.color2, scene.wireColor};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[p][i], expected[p][i], kTolerance) << p << " " << i;
}

// ---- Render mode and surface ----

TEST(SceneRules, RenderModeIsRoundedAndClampedAndTheLogoMarkShowsShadedWire) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    const BuiltModel& logo = *logoMarkModel();
    struct Case {
        float value;
        int32_t mode, logoMode;
    };
    // Halves round up: 4.5 gives 5, where rounding to even would give 4. The result is kept within
    // 0 to 9. For the logo mark only mode 0 is replaced, by 4, and this comes after rounding and
    // clamping, as -2 and 0.4 show.
    const Case cases[] = {{-2.0f, 0, 4}, {0.0f, 0, 4}, {0.4f, 0, 4},  {0.5f, 1, 1},
                          {3.0f, 3, 3},  {4.5f, 5, 5}, {9.0f, 9, 9},  {12.0f, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SceneParams params;
        params.renderMode = c.value;
        EXPECT_EQ(computeScene(model, params, SceneInputs{}).renderMode, c.mode);
        EXPECT_EQ(computeScene(logo, params, SceneInputs{}).renderMode, c.logoMode);
    }
}

TEST(SceneRules, SurfaceBaseValueAndVideoSelection) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    struct Case {
        float value;
        int32_t surface;
        VideoSurface video;
    };
    // The value is rounded and then split. 0 to 3 is a plain surface with no video, while 4, 5 and
    // 6 choose where the video goes and leave the surface at 0. So 3.5 rounds to 4 and becomes
    // video on all parts, and 9 is clamped to 6.
    const Case cases[] = {
        {-1.0f, 0, VideoSurface::kNone},    {0.0f, 0, VideoSurface::kNone},
        {2.5f, 3, VideoSurface::kNone},     {3.0f, 3, VideoSurface::kNone},
        {3.5f, 0, VideoSurface::kAllParts}, {4.0f, 0, VideoSurface::kAllParts},
        {5.0f, 0, VideoSurface::kScreen1},  {6.0f, 0, VideoSurface::kScreen2},
        {9.0f, 0, VideoSurface::kScreen2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SceneParams params;
        params.surface = c.value;
        SceneSetup scene = computeScene(model, params, SceneInputs{});
        EXPECT_EQ(scene.surface, c.surface);
        EXPECT_EQ(scene.videoSurface, c.video);
    }
}

TEST(SceneRules, VideoGoesOnThePartsOfTheChosenScreen) {
    struct Case {
        VideoSurface video;
        bool screen0, screen1, screen2;
    };
    // The second argument of videoOnPrimitive is the part's screen number, with 0 for a part that
    // is no screen. Such a part gets video only with kAllParts.
    const Case cases[] = {{VideoSurface::kNone, false, false, false},
                          {VideoSurface::kAllParts, true, true, true},
                          {VideoSurface::kScreen1, false, true, false},
                          {VideoSurface::kScreen2, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.video));
        EXPECT_EQ(videoOnPrimitive(c.video, 0), c.screen0);
        EXPECT_EQ(videoOnPrimitive(c.video, 1), c.screen1);
        EXPECT_EQ(videoOnPrimitive(c.video, 2), c.screen2);
    }
}

// ---- Explode and wobble ----

TEST(SceneExplode, ExplodePlusEnvelopePlusBassExplodeOnTheBeat) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    SceneParams params;
    params.explode = 0.3f;
    params.bassExplode = 0.5f;
    SceneInputs inputs;
    inputs.burstEnvelope = 0.2f;
    inputs.beatPulse = 0.75f;
    // The sum is 0.3 + 0.2 + 0.6 = 1.1. The beat pulse scales only the bass term, so at a pulse of
    // 0 the other two remain.
    EXPECT_NEAR(computeScene(model, params, inputs).explode, 0.3f + 0.2f + 1.6f * 0.5f * 0.75f, kTolerance);
    inputs.beatPulse = 0.0f;  // no audio yet: Explode and the Burst alone
    EXPECT_NEAR(computeScene(model, params, inputs).explode, 0.5f, kTolerance);
}

TEST(SceneWobble, AmountIsCappedAndFrequencyFollowsWobbleScale) {
    BuiltModel model = boxModel({-1, -1, -1}, {1, 1, 1});
    struct Case {
        float wobble, audioWobble, spectrum, amount;
    };
    // The amount is wobble + 1.5 · audioWobble · spectrum, at most 1.5. The first row gives 0.2 +
    // 0.3 = 0.5, the second would be 2.5 and is capped, and the third has no audio share, so a
    // full spectrum adds nothing.
    const Case cases[] = {{0.2f, 0.5f, 0.4f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.5f}, {0.7f, 0.0f, 1.0f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wobble);
        SceneParams params;
        params.wobble = c.wobble;
        params.audioWobble = c.audioWobble;
        params.wobbleScale = 0.5f;
        SceneInputs inputs;
        inputs.spectrumLevel = c.spectrum;
        SceneSetup scene = computeScene(model, params, inputs);
        EXPECT_NEAR(scene.wobble, c.amount, kTolerance);
        // The Wobble Scale enters squared: 0.5 gives 0.25, so the frequency is 1.5 + 0.4 = 1.9.
        EXPECT_NEAR(scene.wobbleFrequency, 6.0f * 0.25f + 0.4f, kTolerance);
    }
}

TEST(SceneWobble, ClockFollowsWobbleSpeedAndStopsWhenFrozen) {
    float clock = 1.0f;
    // The clock is passed by reference and moved on in place by (2.5 · speed² + 0.05) · dt. Here
    // the rate is 0.275, so 0.1 s adds 0.0275.
    advanceWobbleClock(clock, 0.3f, 0.1f);
    EXPECT_NEAR(clock, 1.0f + (2.5f * 0.09f + 0.05f) * 0.1f, 1e-6f);
    advanceWobbleClock(clock, 0.0f, 1.0f);  // the slowest speed still moves
    EXPECT_NEAR(clock, 1.0275f + 0.05f, 1e-6f);
    float frozen = clock;
    advanceWobbleClock(clock, 1.0f, 0.0f);  // Freeze: flowDt is 0
    // Compared exactly: a step of 0 must not change the clock by even one rounding error, whatever
    // the speed.
    EXPECT_EQ(clock, frozen);
    // ...but the wobble amount does not depend on the clock.
    SceneParams params;
    // A frozen wobble therefore holds its shape and does not fall back to the undistorted model.
    params.wobble = 0.6f;
    EXPECT_NEAR(computeScene(boxModel({-1, -1, -1}, {1, 1, 1}), params, SceneInputs{}).wobble, 0.6f, kTolerance);
}

// ---- Parameter values ----

TEST(SceneParamsFrom, ReadsEachFieldFromItsNamedParameter) {
    std::array<float, kParamCount> values{};
    // Each value is its own index, and small whole numbers are exact in a float. A field read by
    // sceneParamsFrom thus tells which parameter it came from.
    for (uint32_t i = 0; i < kParamCount; ++i) values[i] = static_cast<float>(i);
    SceneParams p = sceneParamsFrom(values.data());
    // Turns a field back into an index and looks up the parameter's name. The checks compare
    // names, so they stay valid when the table and its indices are reordered together.
    auto nameOf = [](float value) { return std::string(paramTable[static_cast<uint32_t>(value)].name); };
    EXPECT_EQ(nameOf(p.upAxis), "Up Axis");
    EXPECT_EQ(nameOf(p.renderMode), "Render Mode");
    EXPECT_EQ(nameOf(p.surface), "Surface");
    EXPECT_EQ(nameOf(p.color[0]), "Color");
    // The colour checks take different places in the four-value groups, so a wrong offset within a
    // group shows up as another parameter's name.
    EXPECT_EQ(nameOf(p.color[3]), "Color Alpha");
    EXPECT_EQ(nameOf(p.color2[1]), "Color 2 Sat");
    EXPECT_EQ(nameOf(p.wireColor[2]), "Wire Color Bri");
    EXPECT_EQ(nameOf(p.lightAngle), "Light Angle");
    EXPECT_EQ(nameOf(p.lightHeight), "Light Height");
    EXPECT_EQ(nameOf(p.scale), "Scale");
    EXPECT_EQ(nameOf(p.rotate[0]), "Rotate X");
    EXPECT_EQ(nameOf(p.rotate[2]), "Rotate Z");
    EXPECT_EQ(nameOf(p.distance), "Distance");
    EXPECT_EQ(nameOf(p.fieldOfView), "Field Of View");
    EXPECT_EQ(nameOf(p.tilt), "Tilt");
    EXPECT_EQ(nameOf(p.explode), "Explode");
    EXPECT_EQ(nameOf(p.wobble), "Wobble");
    EXPECT_EQ(nameOf(p.wobbleScale), "Wobble Scale");
    EXPECT_EQ(nameOf(p.wobbleSpeed), "Wobble Speed");
    EXPECT_EQ(nameOf(p.bassPulse), "Bass Pulse");
    EXPECT_EQ(nameOf(p.bassExplode), "Bass Explode");
    EXPECT_EQ(nameOf(p.audioWobble), "Audio Wobble");
}

}  // namespace
}  // namespace pl
