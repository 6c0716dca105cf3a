/*
 * Turns raw parameter values and per-frame inputs into the matrices, vectors and amounts that the
 * model program draws with. Values are first copied by index into SceneParams without checks;
 * computeScene then rounds and clamps the option values and calls the matrix, colour and fit
 * helpers. The matrices act on column vectors, so in a product the rightmost factor applies first.
 * Nothing is kept between frames here: the wobble clock belongs to the caller, who advances it
 * separately.
 */
#include "render/scene_setup.h"

#include "copies/motion_state.h"
#include "model/node_transforms.h"
#include "model/shapes/shapes.h"
#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace pl {

namespace {

// Single-precision cos 90°, kept as the correction has always been built with it.
constexpr float kCos90 = -4.371139e-08f;
constexpr float kLogoFitScale = 1.15f;

// Rounded to the nearest integer, halves away from zero, then clamped; done in
// float first so that out-of-range host values never overflow the conversion.
int32_t nearestClamped(float value, int32_t low, int32_t high) {
    float rounded = std::round(value);
    if (!(rounded >= static_cast<float>(low))) return low;  // also NaN
    if (rounded > static_cast<float>(high)) return high;
    return static_cast<int32_t>(rounded);
}

// Matrix4 is column-major (element = column * 4 + row) and starts as the identity, so these
// builders write just the elements that differ.
Matrix4 scaleMatrix(float s) {
    Matrix4 m;
    m.m[0] = s;
    m.m[5] = s;
    m.m[10] = s;
    return m;
}

Matrix4 translationMatrix(float x, float y, float z) {
    Matrix4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A positive angle turns +Y towards +Z; in rotationY it turns +Z towards +X, and in rotationZ +X
// towards +Y.
Matrix4 rotationX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m;
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
    return m;
}

Matrix4 rotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m;
    m.m[0] = c;
    m.m[2] = -s;
    m.m[8] = s;
    m.m[10] = c;
    return m;
}

Matrix4 rotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m;
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

// Takes p as a point (w = 1) and ignores the bottom row, so it suits affine matrices and not a
// projection. out must not be p, whose components are still read after out[0] is written.
void transformPoint(const Matrix4& m, const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row)
        out[row] = m.m[row] * p[0] + m.m[4 + row] * p[1] + m.m[8 + row] * p[2] + m.m[12 + row];
}

// Unit vector; (0, 1, 0) for a vector of length at most 1e-20.
void normalizeOrUp(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length <= 1e-20f) {
        v[0] = 0.0f;
        v[1] = 1.0f;
        v[2] = 0.0f;
        return;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// out must be a different array from a and b, since they are read again after the first write.
void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Inverse transpose of the upper 3x3 of m (column-major), by cofactors over the
// determinant; the zero matrix when the determinant is at most 1e-30 in size.
void inverseTranspose3(const Matrix4& m, float out[9]) {
    auto a = [&m](int row, int col) { return m.m[col * 4 + row]; };
    float cof[3][3];  // cof[row][col]
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Taking the next two rows and columns cyclically gives each cofactor its sign without
            // a separate factor: cof[0][1] is a(1,2)·a(2,0) - a(1,0)·a(2,2), already the negated
            // minor.
            int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            cof[row][col] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    }
    float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    if (std::fabs(det) <= 1e-30f) {
        std::fill(out, out + 9, 0.0f);
        return;
    }
    // The inverse is the adjugate (transposed cofactors) over det, so its
    // transpose is the cofactor matrix itself over det.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[col * 3 + row] = cof[row][col] / det;
}

}  // namespace

SceneParams sceneParamsFrom(const float* v) {
    SceneParams p;
    p.upAxis = v[kUpAxis];
    p.renderMode = v[kRenderMode];
    p.surface = v[kSurface];
    // Each colour takes four consecutive parameter indices: hue, saturation, brightness, alpha.
    for (int i = 0; i < 4; ++i) {
        p.color[i] = v[kColor + i];
        p.color2[i] = v[kColor2 + i];
        p.wireColor[i] = v[kWireColor + i];
    }
    p.lightAngle = v[kLightAngle];
    p.lightHeight = v[kLightHeight];
    p.scale = v[kScale];
    p.rotate[0] = v[kRotateX];
    p.rotate[1] = v[kRotateY];
    p.rotate[2] = v[kRotateZ];
    p.distance = v[kDistance];
    p.fieldOfView = v[kFieldOfView];
    p.tilt = v[kTilt];
    p.explode = v[kExplode];
    p.wobble = v[kWobble];
    p.wobbleScale = v[kWobbleScale];
    p.wobbleSpeed = v[kWobbleSpeed];
    p.bassPulse = v[kBassPulse];
    p.bassExplode = v[pl::kBassExplode];
    p.audioWobble = v[pl::kAudioWobble];
    return p;
}

void advanceWobbleClock(float& wobbleClock, float wobbleSpeed, float flowDt) {
    // The constant keeps the noise drifting at speed 0. Per unit of flowDt the clock gains 0.05 at
    // speed 0, 0.275 at 0.3 and 2.55 at 1.
    wobbleClock += (2.5f * wobbleSpeed * wobbleSpeed + 0.05f) * flowDt;
}

void hsvToRgb(float hue, float saturation, float brightness, float rgb[3]) {
    // k is the position on the colour wheel in sixths, c the spread between the largest and
    // smallest channel, x the middle channel and m the smallest. Hue 0.83, saturation 0.85,
    // brightness 1 give k = 4.98, c = 0.85, x = 0.833, m = 0.15, so RGB is about (0.983, 0.15, 1).
    float k = 6.0f * (hue - std::floor(hue));
    float c = saturation * brightness;
    float x = c * (1.0f - std::fabs(std::fmod(k, 2.0f) - 1.0f));
    float m = brightness - c;
    float r, g, b;
    if (k < 1.0f) {
        r = c, g = x, b = 0.0f;
    } else if (k < 2.0f) {
        r = x, g = c, b = 0.0f;
    } else if (k < 3.0f) {
        r = 0.0f, g = c, b = x;
    } else if (k < 4.0f) {
        r = 0.0f, g = x, b = c;
    } else if (k < 5.0f) {
        r = x, g = 0.0f, b = c;
    } else {
        // Also catches k = 6, which a tiny negative hue can reach by rounding; x is 0 there, so
        // the result matches hue 0.
        r = c, g = 0.0f, b = x;
    }
    rgb[0] = r + m;
    rgb[1] = g + m;
    rgb[2] = b + m;
}

Matrix4 upAxisMatrix(int32_t upAxis, int32_t modelUpAxis) {
    int32_t axis = upAxis == 0 ? modelUpAxis : upAxis;
    Matrix4 up;
    if (axis != 2) return up;
    // x' = x, y' = c·y + z, z' = -y + c·z
    up.m[5] = kCos90;
    // Model +Z becomes +Y and model +Y becomes -Z.
    up.m[6] = -1.0f;
    up.m[9] = 1.0f;
    up.m[10] = kCos90;
    return up;
}

Matrix4 fitMatrixFor(const float boundsMin[3], const float boundsMax[3], const Matrix4& up,
                     float fitScale) {
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
    // The bits of corner choose min or max per axis, which visits all eight corners. The box is
    // measured again after the turn because up can swap its height and depth.
    for (int corner = 0; corner < 8; ++corner) {
        float p[3] = {(corner & 1) ? boundsMax[0] : boundsMin[0], (corner & 2) ? boundsMax[1] : boundsMin[1],
                      (corner & 4) ? boundsMax[2] : boundsMin[2]};
        float q[3];
        transformPoint(up, p, q);
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], q[i]);
            high[i] = std::max(high[i], q[i]);
        }
    }
    float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    float diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    // 0.75 of the half diagonal keeps long thin models from shrinking too far;
    // the half largest extent keeps flat ones from overflowing.
    float radius = std::max(0.5f * 0.75f * diagonal, 0.5f * std::max({dx, dy, dz}));
    // A 2 x 2 x 2 cube has diagonal 3.464, so radius = max(1.299, 1) and fit is about 0.77; a line
    // of length 2 gets max(0.75, 1) = 1. A box shrunk to a point would divide by zero and keeps a
    // fit of 1 instead.
    float fit = radius > 1e-12f ? 1.0f / radius : 1.0f;
    fit *= fitScale;
    Matrix4 centre = translationMatrix(-0.5f * (low[0] + high[0]), -0.5f * (low[1] + high[1]),
                                       -0.5f * (low[2] + high[2]));
    // The centre was measured on the turned box, so up must apply before the translation, and the
    // scale comes last so that it works about the origin.
    return multiply(scaleMatrix(fit), multiply(centre, up));
}

Matrix4 perspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    // f is the cotangent of half the field of view, about 3.17 at 35 degrees. The angle must lie
    // strictly between 0 and 180, and the near plane must be above 0.
    float f = 1.0f / std::tan(0.5f * fovYDegrees * kDegreesToRadians);
    Matrix4 m;
    m.m[0] = f / aspect;
    m.m[5] = f;
    m.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m.m[11] = -1.0f;
    m.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    // Clears the identity's 1, so that clip w is exactly -z, the distance in front of the camera.
    m.m[15] = 0.0f;
    return m;
}

Matrix4 lookAtMatrix(const float eye[3], const float target[3], const float up[3]) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    normalizeOrUp(f);
    float s[3];
    cross(f, up, s);
    normalizeOrUp(s);
    float u[3];
    // Needs no normalising: s and f are perpendicular unit vectors.
    cross(s, f, u);
    Matrix4 m;
    for (int col = 0; col < 3; ++col) {
        m.m[col * 4 + 0] = s[col];
        m.m[col * 4 + 1] = u[col];
        // The camera looks down its own -Z, hence the negated forward row and the opposite sign of
        // the third translation term below. With the eye at (0, 0, 4.5) looking at the origin, the
        // origin lands at z = -4.5.
        m.m[col * 4 + 2] = -f[col];
    }
    m.m[12] = -dot(s, eye);
    m.m[13] = -dot(u, eye);
    m.m[14] = dot(f, eye);
    return m;
}

bool videoOnPrimitive(VideoSurface videoSurface, int32_t screen) {
    switch (videoSurface) {
        case VideoSurface::kAllParts: return true;
        case VideoSurface::kScreen1: return screen == 1;
        case VideoSurface::kScreen2: return screen == 2;
        case VideoSurface::kNone: break;
    }
    return false;
}

SceneSetup computeScene(const BuiltModel& model, const SceneParams& params, const SceneInputs& inputs) {
    SceneSetup scene;
    // Compared by address, so a copy with the same contents is not treated as the logo mark.
    const bool logoMark = &model == logoMarkModel().get();

    // Up axis and fit.
    int32_t upAxis = nearestClamped(params.upAxis, -1, 3);  // 0 is Auto; only 2 turns the model
    Matrix4 up = upAxisMatrix(upAxis, model.upAxis);
    scene.fitMatrix = fitMatrixFor(model.boundsMin, model.boundsMax, up, logoMark ? kLogoFitScale : 1.0f);

    // User matrix: Z rotation first, then X, then Y, then the size.
    float sway = logoMark ? static_cast<float>(0.32 * std::sin(0.9 * inputs.sceneTime)) : inputs.spinAngle[1];
    float thetaX = params.rotate[0] * kDegreesToRadians + inputs.spinAngle[0];
    // The logo mark's sway stays within 0.32 radians (about 18 degrees) either side of Rotate Y,
    // one swing taking about 7 seconds of sceneTime. The spin angles are already in radians; the
    // Rotate values are converted.
    float thetaY = params.rotate[1] * kDegreesToRadians + sway;
    float thetaZ = params.rotate[2] * kDegreesToRadians + inputs.spinAngle[2];
    // A negative Scale counts as 0. At full bass and a Bass Pulse of 1 the model grows to 1.75
    // times its size.
    float size = std::max(params.scale, 0.0f) *
                 (1.0f + 0.75f * std::min(inputs.bassEnvelope, 1.0f) * params.bassPulse);
    Matrix4 rotation = multiply(rotationY(thetaY), multiply(rotationX(thetaX), rotationZ(thetaZ)));
    scene.userMatrix = multiply(rotation, scaleMatrix(size));
    // Built from the rotation without the size: normals keep their length, and a Scale of 0 does
    // not make the determinant 0 and wipe them out.
    inverseTranspose3(rotation, scene.userNormalMatrix);

    // Camera on a circle in the Y-Z plane, tilted up by Tilt, looking at the origin.
    float distance = params.distance;
    float tilt = params.tilt * kDegreesToRadians;
    // Distance 4.5 and Tilt 10 put the eye at about (0, 0.78, 4.43).
    float eye[3] = {0.0f, distance * std::sin(tilt), distance * std::cos(tilt)};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    Matrix4 view = lookAtMatrix(eye, target, worldUp);
    float aspect = inputs.viewportWidth / inputs.viewportHeight;
    // The near plane moves with the camera, 0.09 at distance 4.5, and its floor keeps it above 0
    // when the distance is 0.
    scene.nearPlane = std::max(0.02f * distance, 0.01f);
    Matrix4 projection = perspectiveMatrix(params.fieldOfView, aspect, scene.nearPlane, distance + 60.0f);
    scene.viewProjection = multiply(projection, view);
    std::copy(eye, eye + 3, scene.cameraPosition);

    // Light.
    float lightAngle = params.lightAngle * kDegreesToRadians;
    float lightHeight = params.lightHeight * kDegreesToRadians;
    // Both angles at 0 point to +Z, the camera's side; Light Angle 90 points to +X and Light
    // Height 90 to +Y.
    scene.lightDirection[0] = std::sin(lightAngle) * std::cos(lightHeight);
    scene.lightDirection[1] = std::sin(lightHeight);
    scene.lightDirection[2] = std::cos(lightAngle) * std::cos(lightHeight);
    normalizeOrUp(scene.lightDirection);

    // Colours.
    hsvToRgb(params.color[0], params.color[1], params.color[2], scene.color);
    scene.color[3] = params.color[3];
    hsvToRgb(params.color2[0], params.color2[1], params.color2[2], scene.color2);
    scene.color2[3] = params.color2[3];
    hsvToRgb(params.wireColor[0], params.wireColor[1], params.wireColor[2], scene.wireColor);
    scene.wireColor[3] = params.wireColor[3];

    // Render mode: the logo mark shows Shaded + Wire while the mode is at its first entry.
    int32_t mode = nearestClamped(params.renderMode, -1, 10);
    // For the logo mark, 0 and anything below it give 4; otherwise the mode is held to 0..9, so a
    // 10 from the line above ends as 9.
    scene.renderMode = logoMark && mode <= 0 ? 4 : std::clamp(mode, 0, 9);

    // Surface: 4 and up are the video surfaces, whose base value is Material (0).
    int32_t surface = nearestClamped(params.surface, -1, 7);
    // The default choice 5 gives base value 0 with the video on screen 1; 7 counts as 6.
    scene.surface = surface < 4 ? std::max(surface, 0) : 0;
    scene.videoSurface = surface == 4   ? VideoSurface::kAllParts
                         : surface == 5 ? VideoSurface::kScreen1
                         : surface >= 6 ? VideoSurface::kScreen2
                                        : VideoSurface::kNone;

    // Explode and wobble.
    scene.explode = params.bassExplode * inputs.beatPulse * 1.6f + params.explode + inputs.burstEnvelope;
    // The cap covers the sum: 0.75 from the audio plus a Wobble of 0.9 gives 1.5, not 1.65.
    // Explode above has no cap.
    scene.wobble = std::min(params.audioWobble * inputs.spectrumLevel * 1.5f + params.wobble, 1.5f);
    // The squared term gives finer steps at small scales, and the 0.4 keeps the frequency above 0;
    // a Wobble Scale of 0.35 gives about 1.135.
    scene.wobbleFrequency = 6.0f * params.wobbleScale * params.wobbleScale + 0.4f;
    return scene;
}

}  // namespace pl
