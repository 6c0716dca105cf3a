// The frame's scene from the parameter values and the clocks: the up-axis
// correction and automatic fit, the user matrix, the camera and projection,
// the light, the three picker colours, the render mode and surface in effect,
// and the explode and wobble amounts. Pure CPU code, no GL; the model pass sets
// the result as the model program's per-frame uniforms.
#pragma once

#include "model/built_model.h"

#include <cstdint>

namespace pl {

// The parameter values the scene reads, each in its own range (option values
// as the host sent them; they are rounded here).
struct SceneParams {
    float upAxis = 0.0f;  // 0 Auto, 1 Y Up, 2 Z Up
    float renderMode = 0.0f;
    float surface = 5.0f;
    float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};       // hue (turns), saturation, brightness, alpha
    float color2[4] = {0.83f, 0.85f, 1.0f, 1.0f};
    float wireColor[4] = {0.52f, 0.75f, 1.0f, 1.0f};
    float lightAngle = 35.0f;   // degrees
    float lightHeight = 40.0f;  // degrees
    float scale = 1.0f;
    float rotate[3] = {0.0f, 0.0f, 0.0f};  // Rotate X, Y, Z in degrees
    float distance = 4.5f;
    float fieldOfView = 35.0f;  // vertical, degrees
    float tilt = 10.0f;         // degrees
    float explode = 0.0f;
    float wobble = 0.0f;
    float wobbleScale = 0.35f;
    float wobbleSpeed = 0.3f;
    float bassPulse = 0.0f;
    float bassExplode = 0.0f;
    float audioWobble = 0.0f;
};

// Reads SceneParams out of the plug-in's parameter values (paramValues, one per
// parameter index, kParamCount of them). No allocation.
SceneParams sceneParamsFrom(const float* paramValues);

// Per-frame values the scene takes from the time step, the audio analysis and
// the motion update. The audio values stay 0 while there is no audio analysis.
struct SceneInputs {
    double sceneTime = 0.0;         // seconds
    float viewportWidth = 1.0f;     // pixels, both above 0
    float viewportHeight = 1.0f;
    float spinAngle[3] = {0.0f, 0.0f, 0.0f};  // the model's spin about X, Y, Z (radians)
    float burstEnvelope = 0.0f;     // the Burst envelope e
    float bassEnvelope = 0.0f;      // 0..1 (values above 1 count as 1)
    float beatPulse = 0.0f;
    float spectrumLevel = 0.0f;
};

// Where the input video goes: nowhere, on every part, or on the parts tagged
// with screen number 1 or 2 (BuiltPrimitive::screen).
enum class VideoSurface : int32_t { kNone = 0, kAllParts = 1, kScreen1 = 2, kScreen2 = 3 };

struct SceneSetup {
    Matrix4 userMatrix;             // uUser
    float userNormalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // uUserN, 3x3 column-major
    Matrix4 fitMatrix;
    Matrix4 viewProjection;         // uViewProj
    float nearPlane = 0.01f;        // the projection's near distance
    float cameraPosition[3] = {0.0f, 0.0f, 0.0f};  // uCamPos
    float lightDirection[3] = {0.0f, 1.0f, 0.0f};  // uLightDir, unit length
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};     // uColor, RGBA
    float color2[4] = {1.0f, 1.0f, 1.0f, 1.0f};    // uColor2
    float wireColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // uWireColor
    int32_t renderMode = 0;         // uMode, 0..9
    int32_t surface = 0;            // uSurface base value, 0..3
    VideoSurface videoSurface = VideoSurface::kNone;
    float explode = 0.0f;           // uExplode
    float wobble = 0.0f;            // uWobble
    float wobbleFrequency = 0.4f;   // uWobbleFreq
};

// Advances the wobble noise clock by one frame: clock += (2.5·speed² + 0.05)·flowDt.
// flowDt is 0 while Freeze is on, which stops the wobble motion.
void advanceWobbleClock(float& wobbleClock, float wobbleSpeed, float flowDt);

// The scene of one frame for the current model. The built-in logo mark
// (logoMarkModel()) is fitted 15 % larger, sways instead of spinning about Y
// and shows Shaded + Wire while Render Mode is at 0. Pure; no allocation.
SceneSetup computeScene(const BuiltModel& model, const SceneParams& params, const SceneInputs& inputs);

// Whether the input video is drawn on a primitive with this screen number.
bool videoOnPrimitive(VideoSurface videoSurface, int32_t screen);

// Building blocks, exposed for the model pass and for tests.

// RGB of an HSV colour, hue in turns (any real value; 1 is 0 again).
void hsvToRgb(float hue, float saturation, float brightness, float rgb[3]);

// The up-axis correction for a rounded Up Axis value and the model's own
// axis: the rotation of -90° about X for Z up, the identity otherwise.
Matrix4 upAxisMatrix(int32_t upAxis, int32_t modelUpAxis);

// Scale(fit) · Translate(-centre) · up: the box turned by up, centred on the
// origin and scaled to fill roughly a unit sphere; fitScale multiplies the fit.
Matrix4 fitMatrixFor(const float boundsMin[3], const float boundsMax[3], const Matrix4& up,
                     float fitScale);

// Standard OpenGL perspective (clip depth -1..1), vertical field of view in degrees.
Matrix4 perspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane);

// Right-handed look-at view matrix.
Matrix4 lookAtMatrix(const float eye[3], const float target[3], const float up[3]);

}  // namespace pl
