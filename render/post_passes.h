// The full-frame passes after the model pass: the Model Fade crossfade,
// trails and keyed feedback, the glow, and the composite into the host's
// framebuffer. Each pass sets the GL state it needs and leaves no program or
// texture bound (unit 0 active), blending off.
//
// [GL thread] Needs the plug-in's context current. Allocates nothing.
#pragma once

#include "ffgl/ffglex/screen_quad.h"
#include "ffgl/ffglex/shader.h"
#include "render/composite_programs.h"
#include "render/render_targets.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace pl {

// The trails program's values for one frame.
struct TrailUniforms {
    float decay = 1.0f, fbDecay = 1.0f, feedback = 0.0f, key = 0.5f, zoom = 1.0f, rot = 0.0f, aspect = 1.0f;
};

// trails and feedback are the frame amounts (already including the beat);
// beat is the beat pulse, the rest are the parameters of the same names.
TrailUniforms trailUniforms(float dt, float trails, float feedback, float feedbackKey, float bassFeedback,
                            float beat, float trailZoom, float trailRotate, int32_t width, int32_t height);

// The composite program's values for one frame.
struct CompositeUniforms {
    int32_t background = 0;  // 0 transparent, 1 opaque black, 2 the input video
    int32_t hasGlow = 0;
    float glowAmount = 0.0f, opacity = 1.0f, flash = 0.0f, rgbSplit = 0.0f, glitch = 0.0f, glitchSeed = 0.0f;
    float res[2] = {1.0f, 1.0f};
    float videoMaxUV[2] = {1.0f, 1.0f};
    int32_t tex = 0;  // screen texture; 0 none
    float texAmount = 0.0f, texScale = 1.0f, texTime = 0.0f;
    int32_t texWhole = 0;
    // Whether glow, chromatic split and glitch may show this frame or on a
    // later beat (their parameters are on): off, the program leaves them out.
    bool glowMayShow = true, splitMayShow = true, glitchMayShow = true;
};

// The shader's background code for the Background choice (0 Video,
// 1 Transparent, 2 Black; clamped): Video without input video is transparent.
int32_t compositeBackground(int backgroundChoice, bool hasVideo);

// Model Fade: when the snapshot's timer runs and its size equals the targets',
// counts the timer down by dt and blends the snapshot over the resolved scene
// with the smoothstep weight of the time left. True when it drew.
bool drawCrossfade(FadeSnapshot& snapshot, const RenderTargets& targets, float dt, ffglex::FFGLShader& copy,
                   const ffglex::FFGLScreenQuad& quad);

// One trails-and-feedback step from sceneTexture into the trail buffer that
// does not hold the history, clearing both first when they are not yet
// cleared. Returns the new scene texture (the updated history), or 0 when the
// trail buffers are unavailable (then they count as not cleared).
GLuint drawTrails(RenderTargets& targets, GLuint sceneTexture, const TrailUniforms& values,
                  ffglex::FFGLShader& trail, const ffglex::FFGLScreenQuad& quad);

// The glow: bright pass of sceneTexture into glow target A, then four blurs
// (A to B and back, twice, the second time at twice the step). The result is
// glow texture A. glowSize is the Glow Size parameter.
void drawGlow(const RenderTargets& targets, GLuint sceneTexture, float glowSize, ffglex::FFGLShader& brightPass,
              ffglex::FFGLShader& blur, const ffglex::FFGLScreenQuad& quad);

// The composite program variant for one frame's values.
CompositeVariant compositeVariant(const CompositeUniforms& values);

// The composite into the host framebuffer over the viewport, replacing what
// is there: blending, depth test and culling off. The program is the frame's
// variant from programs; false, with nothing drawn, when it does not compile.
bool drawComposite(GLuint hostFramebuffer, int32_t x, int32_t y, int32_t width, int32_t height,
                   GLuint sceneTexture, GLuint glowTexture, GLuint videoTexture, const CompositeUniforms& values,
                   CompositePrograms& programs, const ffglex::FFGLScreenQuad& quad);

}  // namespace pl
