// The model pass: every draw record of the current model, with all its
// copies, drawn into the multisampled scene target with the model program.
// Decides per record whether it is drawn, in which pass, with which vertex
// set, what it shows (video, logo, material or the picked surface) and how it
// is culled.
//
// [GL thread] Needs the plug-in's context current. Allocates nothing.
#pragma once

#include "model/built_model.h"
#include "model/gpu_model.h"
#include "render/scene_setup.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <span>

namespace pl {

// Uniform locations of the model program, looked up once after it links
// (-1 for a uniform the program does not use).
struct ModelUniforms {
    // Per frame.
    GLint viewProj = -1, user = -1, userN = -1, jointTex = -1, instTex = -1, hueShift = -1;
    GLint baseTex = -1, emissiveTex = -1, video = -1, normalTex = -1, mrTex = -1, occlusionTex = -1, logo = -1;
    GLint logoTexAspect = -1, logoSize = -1, explode = -1, explodeMode = -1, scatter = -1, shardSpin = -1;
    GLint shrink = -1, stagger = -1, staggerBy = -1, twist = -1, wobble = -1, wobbleFreq = -1, wobbleTime = -1;
    GLint pointSize = -1, resScale = -1, camDist = -1, mode = -1, viewport = -1, color = -1, color2 = -1;
    GLint wireColor = -1, wireWidth = -1, cycle = -1, time = -1, camPos = -1, lightDir = -1, ambient = -1;
    GLint gloss = -1, rim = -1, phase = -1, tintHue = -1, videoMaxUV = -1;
    // Per record.
    GLint fitNode = -1, fitNodeN = -1, skinned = -1, faceBase = -1, points = -1, pointPrim = -1;
    GLint videoOn = -1, matte = -1, videoGlow = -1, surface = -1, videoMap = -1;
    GLint logoOn = -1, logoRect = -1, logoAspect = -1, logoMargin = -1;
    GLint baseColor = -1, hasBaseTex = -1, emissive = -1, hasEmissiveTex = -1, metallic = -1, roughness = -1;
    GLint hasNormalTex = -1, normalScale = -1, hasMRTex = -1, hasOcclusionTex = -1, occlusionStrength = -1;
    GLint alphaCutoff = -1, tint = -1, uvXform = -1, uvRot = -1;

    // Looks every location up in program (linked). [GL thread, InitGL]
    void lookUp(GLuint program);
};

// What the model pass needs besides the model and the scene: targets, shared
// textures, the frame's choices and the per-frame uniform values that are not
// part of the scene set-up.
struct ModelPassFrame {
    GLuint framebuffer = 0;  // the multisampled scene target
    int32_t width = 1, height = 1;
    int32_t copyCount = 1;   // instances per draw (at least 1 is drawn)

    GLuint videoTexture = 0;  // 0 without input video
    float videoMaxUV[2] = {1.0f, 1.0f};
    GLuint logoTexture = 0;   // 0 while no logo is loaded
    float logoAspect = 1.0f;
    GLuint whiteTexture = 0, flatNormalTexture = 0, instanceTexture = 0;

    int32_t surfaceChoice = 0;   // nearest(Surface)
    int32_t videoMapChoice = 0;  // nearest(Video Map)
    bool doubleSided = false;    // Double Sided above 0.5

    // Node world matrices of this frame (may be empty).
    std::span<const Matrix4> nodeWorld;

    float hueShift = 0.0f, logoSize = 1.0f;
    int32_t explodeMode = 0, staggerBy = 0;
    float scatter = 0.0f, shardSpin = 0.0f, shrink = 0.0f, stagger = 0.0f, twist = 0.0f;
    float wobbleTime = 0.0f, pointSize = 4.0f, resScale = 1.0f, camDist = 4.5f, wireWidth = 1.0f;
    float cycle = 0.0f, time = 0.0f, ambient = 0.3f, gloss = 0.5f, rim = 0.0f, phase = 0.0f, tintHue = 0.0f;
};

// Draws model (uploaded in gpu) into frame.framebuffer: clears colour to
// transparent black and depth, then draws the depth pre-pass (Hidden Wire
// only), the opaque records and the transparent records with
// program (the model program, uniforms at u). Premultiplied blending; X-Ray
// adds. Leaves no program, vertex array or texture bound (unit 0 active),
// depth writes on, culling and depth test off, front face counter-clockwise,
// blending off, colour writes on. The caller restores framebuffer and viewport.
void drawModelPass(const BuiltModel& model, const GpuModel& gpu, const SceneSetup& scene,
                   const ModelPassFrame& frame, GLuint program, const ModelUniforms& u);

// The inverse transpose of the upper 3x3 of m (column-major out), by cofactors
// over the determinant; the zero matrix when |determinant| <= 1e-30.
void normalMatrixOf(const Matrix4& m, float out[9]);

// Determinant of the upper 3x3 of m.
float determinant3(const Matrix4& m);

}  // namespace pl
