// The post passes: crossfade, trails and feedback, glow, composite.
#include "render/post_passes.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

// Leaves the given unit active, which is why the passes unbind their units from the highest down
// to 0.
void bindUnit(GLenum unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Draws the quad into framebuffer over (0, 0, width, height) with the bound program.
void drawInto(GLuint framebuffer, int32_t width, int32_t height, const ffglex::FFGLScreenQuad& quad) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    quad.Draw();
}

}  // namespace

// Every rate is scaled by dt, so the look over a second hardly depends on the frame rate.
TrailUniforms trailUniforms(float dt, float trails, float feedback, float feedbackKey, float bassFeedback,
                            float beat, float trailZoom, float trailRotate, int32_t width, int32_t height) {
    TrailUniforms v;
    // The time constant runs from 0.03 s at trails 0 to 1.83 s at trails 1. At 60 frames per
    // second that keeps about 0.57 or 0.99 of the history per frame. The added 0.03 also keeps the
    // divisor above zero.
    v.decay = std::exp(-dt / (1.8f * trails * trails + 0.03f));
    v.fbDecay = std::exp(-dt / (1.6f * feedback + 0.1f));
    // Full strength is reached at a feedback of 0.25; above that only fbDecay and the zoom still
    // change.
    v.feedback = std::min(4.0f * feedback, 1.0f);
    v.key = feedbackKey;
    // With dt 1/60, trailZoom 1, feedback 0.4 and no beat this is 1 + 1.6 / 60, about 1.027. The
    // floor catches a negative rate over a long frame: trailZoom -1 with dt 0.5 and no other terms
    // gives 0.25, raised to 0.5.
    v.zoom = std::max(1.0f + dt * (1.5f * bassFeedback * beat + 1.5f * trailZoom + 0.25f * feedback), 0.5f);
    v.rot = dt * trailRotate * 1.6f;
    v.aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    return v;
}

int32_t compositeBackground(int backgroundChoice, bool hasVideo) {
    const int k = std::clamp(backgroundChoice, 0, 2);
    if (k == 0) return hasVideo ? 2 : 0;  // Video; transparent without input
    return k == 1 ? 0 : 1;                // Transparent, Black
}

bool drawCrossfade(FadeSnapshot& snapshot, const RenderTargets& targets, float dt, ffglex::FFGLShader& copy,
                   const ffglex::FFGLScreenQuad& quad) {
    // Returning here leaves the timer as it was, so a snapshot of another size doesn't count down.
    if (snapshot.fadeTimer <= 0.0f || snapshot.texture == 0 || snapshot.width != targets.width() ||
        snapshot.height != targets.height())
        return false;
    // Counting down before drawing means the last frame has timer 0 and weight 0, which shows the
    // scene alone.
    snapshot.fadeTimer = std::max(snapshot.fadeTimer - dt, 0.0f);
    // Keeps the division below away from zero.
    snapshot.fadeDuration = std::max(snapshot.fadeDuration, 0.001f);
    const float t = 1.0f - snapshot.fadeTimer / snapshot.fadeDuration;
    // With 0.75 s left of 1 s, t is 0.25 and the weight is 1 - 0.0625 * 2.5, about 0.84.
    const float weight = 1.0f - t * t * (3.0f - 2.0f * t);

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendColor(0.0f, 0.0f, 0.0f, weight);
    // Gives snapshot * weight + scene * (1 - weight) for colour and alpha alike, so the snapshot's
    // own alpha does not affect the mix.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    copy.Use();
    copy.Set("uTex", 0);
    bindUnit(0, snapshot.texture);
    drawInto(targets.resolveFramebuffer(), targets.width(), targets.height(), quad);
    bindUnit(0, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    return true;
}

// The two buffers swap roles on each call: one is read as history while the other is written,
// because sampling a texture that is also the render target is undefined.
GLuint drawTrails(RenderTargets& targets, GLuint sceneTexture, const TrailUniforms& values,
                  ffglex::FFGLShader& trail, const ffglex::FFGLScreenQuad& quad) {
    if (!targets.ensureTrailBuffers()) {
        // Forces a clear once the buffers become available, so old or undefined contents never
        // enter the history.
        targets.setTrailsCleared(false);
        return 0;
    }
    if (!targets.trailsCleared()) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        for (int which = 0; which < 2; ++which) {
            glBindFramebuffer(GL_FRAMEBUFFER, targets.trailFramebuffer(which));
            glClear(GL_COLOR_BUFFER_BIT);
        }
        targets.setTrailsCleared(true);
    }
    const int i = targets.trailIndex();
    glDisable(GL_BLEND);
    trail.Use();
    trail.Set("uCur", 0);
    trail.Set("uPrev", 1);
    trail.Set("uDecay", values.decay);
    trail.Set("uFbDecay", values.fbDecay);
    trail.Set("uFeedback", values.feedback);
    trail.Set("uKey", values.key);
    trail.Set("uZoom", values.zoom);
    trail.Set("uRot", values.rot);
    trail.Set("uAspect", values.aspect);
    bindUnit(0, sceneTexture);
    bindUnit(1, targets.trailTexture(i));
    drawInto(targets.trailFramebuffer(1 - i), targets.width(), targets.height(), quad);
    bindUnit(1, 0);
    bindUnit(0, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // What was just written becomes the history of the next call. The local i still holds the old
    // index, so 1 - i below names the new one.
    targets.setTrailIndex(1 - i);
    return targets.trailTexture(1 - i);
}

void drawGlow(const RenderTargets& targets, GLuint sceneTexture, float glowSize, ffglex::FFGLShader& brightPass,
              ffglex::FFGLShader& blur, const ffglex::FFGLScreenQuad& quad) {
    const int32_t gw = targets.glowWidth(), gh = targets.glowHeight();
    glDisable(GL_BLEND);
    brightPass.Use();
    brightPass.Set("uScene", 0);
    // The texel size is that of the full-size scene being read, not of the smaller glow target
    // being written.
    brightPass.Set("uTexel", 1.0f / static_cast<float>(targets.width()), 1.0f / static_cast<float>(targets.height()));
    bindUnit(0, sceneTexture);
    drawInto(targets.glowFramebuffer(0), gw, gh, quad);

    // The blur step is 0.6 glow texels at glowSize 0 and 3 at glowSize 1.
    const float step = glowSize * 2.4f + 0.6f;
    const float fw = static_cast<float>(gw), fh = static_cast<float>(gh);
    struct BlurStep { int from; float x, y; };
    // Each step reads one target and writes the other, horizontal then vertical. The count must
    // stay even for the result to end in target 0. At glowSize 0.5 and a glow width of 480 the
    // horizontal steps are 1.8 / 480 = 0.00375 and then 0.0075.
    const BlurStep steps[4] = {{0, step / fw, 0.0f}, {1, 0.0f, step / fh}, {0, 2.0f * step / fw, 0.0f},
                               {1, 0.0f, 2.0f * step / fh}};
    blur.Use();
    blur.Set("uTex", 0);
    for (const BlurStep& b : steps) {
        blur.Set("uStep", b.x, b.y);
        bindUnit(0, targets.glowTexture(b.from));
        drawInto(targets.glowFramebuffer(1 - b.from), gw, gh, quad);
    }
    bindUnit(0, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

CompositeVariant compositeVariant(const CompositeUniforms& values) {
    CompositeVariant v;
    v.background = values.background;
    v.tex = values.tex;
    // Without a screen texture texWhole changes nothing, so it is dropped to avoid a second
    // program for the same look.
    v.texWhole = values.tex != 0 && values.texWhole != 0;
    // The MayShow flags keep an effect compiled in while its value is 0. With rgbSplit at 0
    // between beats and splitMayShow set, splitOn stays true and the next beat needs no other
    // program.
    v.glowOn = values.hasGlow != 0 || values.glowMayShow;
    v.splitOn = values.rgbSplit > 0.0f || values.splitMayShow;
    v.glitchOn = values.glitch > 0.0f || values.glitchMayShow;
    return v;
}

bool drawComposite(GLuint hostFramebuffer, int32_t x, int32_t y, int32_t width, int32_t height,
                   GLuint sceneTexture, GLuint glowTexture, GLuint videoTexture, const CompositeUniforms& values,
                   CompositePrograms& programs, const ffglex::FFGLScreenQuad& quad) {
    // Fetched before any state is set here, so a failure returns without binding the host
    // framebuffer or changing the viewport.
    ffglex::FFGLShader* program = programs.get(compositeVariant(values));
    if (!program) return false;
    ffglex::FFGLShader& composite = *program;
    // Stays bound on return, whereas the other passes end with framebuffer 0 bound.
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer);
    glViewport(x, y, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    composite.Use();
    composite.Set("uScene", 0);
    composite.Set("uGlow", 1);
    composite.Set("uVideo", 2);
    composite.Set("uVideoMaxUV", values.videoMaxUV[0], values.videoMaxUV[1]);
    composite.Set("uBackground", values.background);
    composite.Set("uHasGlow", values.hasGlow);
    composite.Set("uGlowAmount", values.glowAmount);
    composite.Set("uOpacity", values.opacity);
    composite.Set("uFlash", values.flash);
    composite.Set("uRGBSplit", values.rgbSplit);
    composite.Set("uGlitch", values.glitch);
    composite.Set("uGlitchSeed", values.glitchSeed);
    composite.Set("uRes", values.res[0], values.res[1]);
    composite.Set("uTex", values.tex);
    composite.Set("uTexAmt", values.texAmount);
    composite.Set("uTexScale", values.texScale);
    composite.Set("uTexTime", values.texTime);
    composite.Set("uTexWhole", values.texWhole);
    bindUnit(0, sceneTexture);
    bindUnit(1, glowTexture);
    bindUnit(2, videoTexture);
    quad.Draw();
    bindUnit(2, 0);
    bindUnit(1, 0);
    bindUnit(0, 0);
    glUseProgram(0);
    return true;
}

}  // namespace pl
