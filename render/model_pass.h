// The model pass: every draw record of the current model, with all its
// copies, drawn into the multisampled scene target with the model program.
// Decides per record whether it is drawn, in which pass, with which vertex
// set, what it shows (video, logo, material or the picked surface) and how it
// is culled.
//
// [GL thread] Needs the plug-in's context current. Allocates nothing once
// the programs in use are compiled.
#pragma once

#include "model/built_model.h"
#include "model/gpu_model.h"
#include "render/hidden_back_faces.h"
#include "render/model_programs.h"
#include "render/scene_setup.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <span>

namespace pl {

// What the model pass needs besides the model and the scene: targets, shared
// textures, the frame's choices and the per-frame uniform values that are not
// part of the scene set-up.
struct ModelPassFrame {
    GLuint framebuffer = 0;  // the multisampled scene target
    int32_t width = 1, height = 1;
    int32_t copyCount = 1;   // instances per draw; 0 when every copy was left out, and nothing is drawn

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
    // The copies' placements as the back-face test reads them (measured when
    // a record first asks), one per copy placed, those left out as outside
    // the view included, so that leaving them out never changes which faces
    // are drawn (none: no back faces are culled with Double Sided).
    CopyDepthsOnDemand copyDepths;

    float hueShift = 0.0f, logoSize = 1.0f;
    int32_t explodeMode = 0, staggerBy = 0;
    float scatter = 0.0f, shardSpin = 0.0f, shrink = 0.0f, stagger = 0.0f, twist = 0.0f;
    float wobbleTime = 0.0f, pointSize = 4.0f, resScale = 1.0f, camDist = 4.5f, wireWidth = 1.0f;
    float cycle = 0.0f, time = 0.0f, ambient = 0.3f, gloss = 0.5f, rim = 0.0f, phase = 0.0f, tintHue = 0.0f;

    // Whether the copies' hue turn, the explode and the wobble may be non-zero
    // this frame or soon (their parameters are on): off, the programs leave
    // them out.
    bool hueOn = true, explodeOn = true, wobbleOn = true;
    // The single copy stands in place: identity placement, hue and seed 0.
    bool oneCopy = false;
};

// Draws model (uploaded in gpu) into frame.framebuffer: clears colour to
// transparent black and depth, then draws the depth pre-pass (Hidden Wire
// only), the opaque records and the transparent records, each with the
// program of its variant from programs (compiled on first use; a record whose
// program does not compile is left out). Premultiplied blending; X-Ray adds. Leaves no program, vertex array or texture bound (unit 0 active),
// depth writes on, culling and depth test off, front face counter-clockwise,
// blending off, colour writes on. The caller restores framebuffer and viewport.
void drawModelPass(const BuiltModel& model, const GpuModel& gpu, const SceneSetup& scene,
                   const ModelPassFrame& frame, ModelPrograms& programs);

// The inverse transpose of the upper 3x3 of m (column-major out), by cofactors
// over the determinant; the zero matrix when |determinant| <= 1e-30.
void normalMatrixOf(const Matrix4& m, float out[9]);

// Determinant of the upper 3x3 of m.
float determinant3(const Matrix4& m);

}  // namespace pl
