// The frame: the hand-over from the parameter side, time step, audio
// analysis, model source, logo, motion and animation, scene, copies, render
// targets, model pass, resolve, crossfade, trails, glow and the composite into
// the host's framebuffer, with the host's GL state saved and given back. Past
// the hand-over it reads the frame's snapshot of the values, not the live ones,
// and it never waits for a parameter call.
#include "plugin/prismaloom.h"

#include "copies/update_copies.h"
#include "model/animation.h"
#include "render/copy_view.h"
#include "render/post_passes.h"
#include "render/scene_setup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Step for a frame with no usable earlier time: the first one, and offline also a frame whose host
// time lies before the previous one.
constexpr float kFirstFrameDt = 1.0f / 60.0f;
// Longest step a frame may take. After a 2 second stall the scene moves on by 0.1 s instead of
// jumping, so sceneTime can fall behind the real clock. It is a double because std::min needs both
// arguments to have one type.
constexpr double kMaxDt = 0.1;

// The host's GL state that the frame changes and gives back.
struct SavedHostState {
    GLboolean blend, depthTest, cullFace, depthMask;
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    GLint depthFunc, frontFace, drawFramebuffer, readFramebuffer;
    GLint viewport[4];
    GLfloat clearColor[4], blendColor[4];

    // processFrame() calls this after its last early return, so once the state is read there is a
    // single way out, and it passes restore(). A field added here needs its counterpart there.
    static SavedHostState read() {
        // Zeroed first, because a GL query that fails writes nothing and would leave its field
        // undefined.
        SavedHostState s{};
        s.blend = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqAlpha);
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
        glGetFloatv(GL_BLEND_COLOR, s.blendColor);
        return s;
    }

    void restore() const {
        auto enable = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        enable(GL_BLEND, blend);
        enable(GL_DEPTH_TEST, depthTest);
        enable(GL_CULL_FACE, cullFace);
        // Colour and alpha are kept apart because a host may blend them differently, for example
        // source alpha for colour and one for alpha; glBlendFunc would force one pair of factors
        // on both.
        glBlendFuncSeparate(blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha);
        glBlendEquationSeparate(blendEqRgb, blendEqAlpha);
        glBlendColor(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
        glDepthFunc(depthFunc);
        glDepthMask(depthMask);
        glFrontFace(frontFace);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        // The draw and read bindings can differ, and step 16 changes both, so each gets its own
        // framebuffer name back.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // read() does not record the active texture unit; the host gets unit 0, which is GL's
        // initial value.
        glActiveTexture(GL_TEXTURE0);
    }
};

// Whether the frame has one copy standing in place: the identity placement,
// hue and seed 0 (the copy's five texels).
bool oneCopyInPlace(const pl::CopyScratch& copies, int32_t copyCount) {
    // Floats 0 to 15 are the four texels of an identity matrix, 16 is the hue that anyCopyHue()
    // also reads, and 17 is the seed. The last two floats of the fifth texel are not compared.
    static constexpr float kInPlace[18] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    // The size test keeps std::equal from reading past the end of the texels. The match is exact,
    // so a placement off by a rounding error counts as moved and takes the general path.
    if (copyCount > 1 || copies.texels.size() < std::size(kInPlace)) return false;
    return std::equal(std::begin(kInPlace), std::end(kInPlace), copies.texels.begin());
}

// Whether any of the frame's copies turns its colour (the hue texel of each).
bool anyCopyHue(const pl::CopyScratch& copies, int32_t copyCount) {
    // At least one copy is looked at, but no more than the texels hold: with copyCount 0 and 60
    // floats, at 20 floats a copy, this is min(1, 3) = 1. Taking the maximum before the cast keeps
    // a negative count from becoming a huge size_t.
    const size_t count = std::min(static_cast<size_t>(std::max(copyCount, 1)),
                                  copies.texels.size() / (4 * pl::kInstanceTexelsPerCopy));
    // The hue is the first float of a copy's fifth texel: for the third copy, i = 2, that is index
    // (2 × 5 + 4) × 4 = 56.
    for (size_t i = 0; i < count; ++i)
        if (copies.texels[(i * pl::kInstanceTexelsPerCopy + 4) * 4] != 0.0f) return true;
    return false;
}

}  // namespace

void Prismaloom::animateModel(const pl::BuiltModel& model, float flowDt) {
    pl::poseModel(model, frameNearest(pl::kAnimation), frameValue(pl::kAnimSpeed), frameValue(pl::kAnimOffset), flowDt,
                  timing.animClock, scratch.pose);
    if (!gpu) return;
    // scratch.pose.joints is one buffer shared by the skins, so a skin's matrices are uploaded
    // before the next pass of the loop overwrites them.
    for (size_t skin = 0; skin < model.skins.size(); ++skin) {
        pl::jointMatrices(model.skins[skin], scratch.pose.world, scratch.pose.joints);
        gpu->uploadJoints(static_cast<int>(skin), scratch.pose.joints);
    }
}

// The steps feed one another and cannot be reordered freely: dt drives the audio analysis, the
// beat drives spin and copies, the pose and scene drive copies and model pass, and sceneTexture is
// handed from resolve through trails to glow and composite. A frame that fails after step 5 has
// still moved the clocks on.
FFResult Prismaloom::processFrame(const ProcessOpenGLStruct& frame) {
    // 1-3. Ready, input video, viewport.
    if (!graphics.glReady) return FF_FAIL;
    const FFGLTextureStruct* input =
        (frame.numInputTextures > 0 && frame.inputTextures) ? frame.inputTextures[0] : nullptr;
    const bool hasVideo = input && input->Handle != 0;
    const GLuint videoTexture = hasVideo ? input->Handle : 0;
    float videoMaxUV[2] = {1.0f, 1.0f};
    if (hasVideo && input->HardwareWidth > 0 && input->HardwareHeight > 0) {
        // The picture may fill only part of its texture: 1920 × 1080 inside 2048 × 2048 gives
        // 0.9375 and about 0.527. A hardware size of 0 skips the division and leaves 1.
        videoMaxUV[0] = static_cast<float>(input->Width) / static_cast<float>(input->HardwareWidth);
        videoMaxUV[1] = static_cast<float>(input->Height) / static_cast<float>(input->HardwareHeight);
    }
    // Runs before the viewport test, so a button press is used up even if the frame then fails on
    // its size. A burst starts at the sceneTime of the previous frame, so its envelope is already
    // one dt old when step 11 reads it.
    takeFrameInputs();
    const FFGLViewportStruct view = frameInputs.viewport;
    if (view.width < 1 || view.height < 1) return FF_FAIL;
    ++timing.frameCounter;
    const int32_t width = static_cast<int32_t>(view.width), height = static_cast<int32_t>(view.height);

    // 4-5. Time: offline frames follow the host's clock, live frames the wall clock.
    static const bool offline = std::getenv("PL_OFFLINE") != nullptr;
    // Written as not greater than zero so that NaN is replaced too, along with zero and negative
    // times. The substitute counts 60 frames a second: frame 1 gives 0 and frame 61 gives 1
    // second.
    double h = frameInputs.hostTime;
    if (!(h > 0.0)) h = (timing.frameCounter.load() - 1) / 60.0;
    float dt = kFirstFrameDt;
    if (offline) {
        // A negative lastHostTime counts as no earlier frame. A jump back in host time takes the
        // 1/60 step, a repeated time gives dt 0, and a jump ahead is cut to kMaxDt.
        if (timing.lastHostTime >= 0.0 && h >= timing.lastHostTime)
            dt = static_cast<float>(std::min(h - timing.lastHostTime, kMaxDt));
    } else {
        const double now = std::chrono::duration<double>(
                               std::chrono::steady_clock::now().time_since_epoch()).count();
        if (timing.lastWallTime >= 0.0) dt = static_cast<float>(std::min(std::max(now - timing.lastWallTime, 0.0), kMaxDt));
        timing.lastWallTime = now;
    }
    // Stored after a jump back as well, so the next difference is measured from the new position.
    timing.lastHostTime = h;
    timing.sceneTime += dt;
    timing.lastDt = dt;

    // 6. Audio: the host's spectrum into beat, bass, level, hue and glitch seed.
    timing.audio.update(frameInputs.spectrum, dt, timing.sceneTime, frameValue(pl::kAudioGain), frameValue(pl::kBassColor));
    const pl::AudioAnalysis& audio = timing.audio;

    // 7. Model source: may make a new model current, snapshot the old picture and upload.
    updateModelSource();

    // 8. Logo: a finished decode becomes the logo texture.
    updateLogo(offline);

    // 9. Nothing to draw without a model (or without its GPU side).
    const std::shared_ptr<const pl::BuiltModel>& model = currentModel();
    // Tested only after updateModelSource(), which is what can make a model current; returning
    // earlier would keep the first model from ever arriving.
    if (!model || !gpu) return FF_FAIL;

    // 10. Motion: the model's spin and the Face Front return, the wobble clock, the animation.
    const pl::MotionSteps steps = pl::motionSteps(timing.motion, dt, frameValue(pl::kFreeze) > 0.5f,
                                                  frameValue(pl::kFreezeSpin) > 0.5f);
    const float spinTurns[3] = {frameValue(pl::kSpinX), frameValue(pl::kSpinY), frameValue(pl::kSpinZ)};
    pl::advanceModelSpin(timing.motion, spinTurns, frameValue(pl::kBassSpin), audio.beatPulse, steps, dt);
    // The wobble clock and the animation advance by flowDt, which motionSteps() derives from dt
    // and the freeze switches. Audio, crossfade and trails take the plain dt, so they carry on
    // while the model is frozen.
    pl::advanceWobbleClock(timing.wobbleClock, frameValue(pl::kWobbleSpeed), steps.flowDt);
    animateModel(*model, steps.flowDt);

    // 11. Scene.
    pl::SceneInputs sceneInputs;
    sceneInputs.sceneTime = timing.sceneTime;
    sceneInputs.viewportWidth = static_cast<float>(width);
    sceneInputs.viewportHeight = static_cast<float>(height);
    for (int axis = 0; axis < 3; ++axis) sceneInputs.spinAngle[axis] = timing.motion.spinAngle[axis];
    sceneInputs.burstEnvelope =
        pl::burstEnvelope(timing.sceneTime, timing.motion.burstStart, frameValue(pl::kBurstTime));
    sceneInputs.bassEnvelope = audio.bassEnvelope;
    sceneInputs.beatPulse = audio.beatPulse;
    sceneInputs.spectrumLevel = audio.spectrumLevel;
    const pl::SceneSetup scene =
        pl::computeScene(*model, pl::sceneParamsFrom(frameInputs.values.data()), sceneInputs);

    // 12. Copies: placements into the instance texture, those wholly outside the view left out.
    pl::CopyFrameInputs copyInputs;
    copyInputs.viewportWidth = static_cast<float>(width);
    copyInputs.viewportHeight = static_cast<float>(height);
    copyInputs.bassEnvelope = audio.bassEnvelope;
    copyInputs.beatPulse = audio.beatPulse;
    copyInputs.modelLoaded = true;
    copyInputs.triangleCount = model->triangleCount;
    copyInputs.pointCount = model->pointCount;
    // Built from this frame's scene and pose; values from an earlier frame could leave out copies
    // that have just come into view.
    copyInputs.view = pl::copyViewFor(*model, scene, frameInputs.values.data(), scratch.pose.world,
                                      copyInputs.viewportWidth, copyInputs.viewportHeight);
    const int32_t copyCount = pl::updateCopies(frameInputs.values.data(), timing.motion, steps, copyInputs,
                                               scratch.copies, graphics.shared.instanceTexture);

    // 13. Render targets.
    const int32_t samples = pl::sceneSampleCount(frameNearest(pl::kAntialias), graphics.shared.maxSamples);
    if (!graphics.targets.ensure(width, height, samples)) return FF_FAIL;

    // 14. The host's state, given back at the end.
    const SavedHostState saved = SavedHostState::read();

    // 15. Model pass.
    pl::ModelPassFrame pass;
    pass.framebuffer = graphics.targets.sceneFramebuffer();
    pass.width = width;
    pass.height = height;
    pass.copyCount = copyCount;
    pass.videoTexture = videoTexture;
    pass.videoMaxUV[0] = videoMaxUV[0];
    pass.videoMaxUV[1] = videoMaxUV[1];
    pass.logoTexture = logo.logoTexture;
    pass.logoAspect = logo.logoAspect;
    pass.whiteTexture = graphics.shared.defaultWhiteTexture;
    pass.flatNormalTexture = graphics.shared.defaultNormalTexture;
    pass.instanceTexture = graphics.shared.instanceTexture;
    pass.surfaceChoice = frameNearest(pl::kSurface);
    pass.videoMapChoice = frameNearest(pl::kVideoMap);
    pass.doubleSided = frameValue(pl::kDoubleSided) > 0.5f;
    pass.nodeWorld = scratch.pose.world;
    // Takes a raw pointer into scratch.copies.texels with a stride of 20 floats, so those texels
    // must not be resized or refilled before drawModelPass() has finished.
    pass.copyDepths = pl::CopyDepthsOnDemand(scratch.copies.texels.data(), 4 * pl::kInstanceTexelsPerCopy,
                                             static_cast<size_t>(scratch.copies.placedCount), scratch.copyDepths);
    // Keeps the fraction, so the hue stays within one turn for negative offsets too: 2.3 becomes
    // 0.3 and -0.25 becomes 0.75.
    pass.hueShift = audio.hueOffset - std::floor(audio.hueOffset);
    pass.logoSize = frameValue(pl::kLogoSize);
    pass.explodeMode = frameNearest(pl::kExplodeMode);
    pass.scatter = frameValue(pl::kScatter);
    pass.shardSpin = frameValue(pl::kShardSpin);
    pass.shrink = frameValue(pl::kShrink);
    pass.stagger = frameValue(pl::kStagger);
    pass.staggerBy = frameNearest(pl::kStaggerBy);
    pass.twist = frameValue(pl::kTwist);
    pass.wobbleTime = timing.wobbleClock;
    pass.pointSize = frameValue(pl::kPointSize);
    pass.resScale = static_cast<float>(height) / 1080.0f;
    pass.camDist = frameValue(pl::kDistance);
    pass.wireWidth = frameValue(pl::kWireWidth);
    pass.cycle = frameValue(pl::kRainbowSpeed);
    // Wrapped while still a double: near 10000 a float resolves about 0.001 s, and the steps would
    // grow coarser if the time ran on.
    pass.time = static_cast<float>(std::fmod(timing.sceneTime, 10000.0));
    pass.ambient = frameValue(pl::kAmbient);
    pass.gloss = frameValue(pl::kGloss);
    pass.rim = frameValue(pl::kRim);
    pass.phase = frameInputs.moonPhaseShown ? frameValue(pl::kMoonPhase) : 0.0f;
    pass.tintHue = frameValue(pl::kIrisColor);
    // What may be on stays on between beats, so a look keeps one program.
    pass.hueOn = pass.hueShift != 0.0f || frameValue(pl::kBassColor) > 0.0f || frameValue(pl::kHueSpread) > 0.0f ||
                 anyCopyHue(scratch.copies, copyCount);
    // Explode is compared with zero for inequality, so a negative amount counts as on, whereas
    // wobble has to be above zero.
    pass.explodeOn = scene.explode != 0.0f || frameValue(pl::kBassExplode) > 0.0f;
    pass.wobbleOn = scene.wobble > 0.0f || frameValue(pl::kAudioWobble) > 0.0f;
    pass.oneCopy = oneCopyInPlace(scratch.copies, copyCount);
    pl::drawModelPass(*model, *gpu, scene, pass, graphics.modelPrograms);

    // 16. Resolve: the resolve texture is the frame's scene texture from here
    // (single-sampled, the model pass drew into it already).
    if (graphics.targets.needsResolve()) {
        // Colour alone is resolved, as the mask leaves depth out. Source and target rectangles are
        // equal because GL does not allow a multisampled blit to scale.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, graphics.targets.sceneFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, graphics.targets.resolveFramebuffer());
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // From here on this variable names the latest picture. Trails may replace it, so glow and
    // composite have to read it rather than ask the targets again.
    GLuint sceneTexture = graphics.targets.resolveTexture();

    // 17. Model crossfade.
    pl::drawCrossfade(graphics.fade, graphics.targets, dt, graphics.copyShader, graphics.screenQuad);

    // 18. Trails and feedback.
    const float b = audio.beatPulse;
    const float trails = std::min(frameValue(pl::kTrails) + b * frameValue(pl::kBassTrails), 1.0f);
    const float feedback = std::min(frameValue(pl::kFeedback) + b * frameValue(pl::kBassFeedback), 1.0f);
    // Keeps the trail pass running for one second of scene time after feedback last exceeded the
    // threshold: feedback that ends at 12.0 holds it until 13.0. Feedback driven by the bass thus
    // keeps its history between beats.
    if (feedback > 0.001f) timing.trailKeepAlive = timing.sceneTime + 1.0;
    if (trails > 0.001f || timing.trailKeepAlive > timing.sceneTime) {
        const pl::TrailUniforms trailValues =
            pl::trailUniforms(dt, trails, feedback, frameValue(pl::kFeedbackKey), frameValue(pl::kBassFeedback), b,
                              frameValue(pl::kTrailZoom), frameValue(pl::kTrailRotate), width, height);
        // A result of 0 means there is no history picture to use, and the frame goes on with the
        // plain scene texture.
        if (GLuint history = pl::drawTrails(graphics.targets, sceneTexture, trailValues, graphics.trailShader,
                                            graphics.screenQuad))
            sceneTexture = history;
    } else {
        graphics.targets.setTrailsCleared(false);
    }

    // 19. Glow.
    const float glow = std::min(audio.bassEnvelope, 1.0f) * frameValue(pl::kBassGlow) * 1.3f + frameValue(pl::kGlow);
    // For a bass envelope of 0.5, Bass Glow 0.4 and Glow 0.1, glow is 0.5 × 0.4 × 1.3 + 0.1 =
    // 0.36, and the composite gets 1.6 × 0.36 = 0.576. At or below the threshold the blur passes
    // are skipped and a white texture takes the glow's place.
    const bool glowOn = glow > 0.001f;
    if (glowOn)
        pl::drawGlow(graphics.targets, sceneTexture, frameValue(pl::kGlowSize), graphics.brightPassShader,
                     graphics.blurShader, graphics.screenQuad);

    // 20. Composite into the host's framebuffer.
    pl::CompositeUniforms composite;
    composite.background = pl::compositeBackground(frameNearest(pl::kBackground), hasVideo);
    composite.hasGlow = glowOn ? 1 : 0;
    composite.glowAmount = 1.6f * glow;
    composite.opacity = frameValue(pl::kModelOpacity);
    composite.flash = std::min(frameValue(pl::kBassFlash) * b, 1.0f);
    // The split may reach 1.5, while flash, glitch and texture amount stop at 1: with both sliders
    // at 1 and a beat of 1, the sum 2 is cut to 1.5.
    composite.rgbSplit = std::min(frameValue(pl::kBassRgbSplit) * b + frameValue(pl::kRgbSplit), 1.5f);
    composite.glitch = std::min(frameValue(pl::kBassGlitch) * b + frameValue(pl::kGlitch), 1.0f);
    composite.glitchSeed = audio.glitchSeed;
    composite.res[0] = width < 2 ? 1.0f : static_cast<float>(width);
    composite.res[1] = height < 2 ? 1.0f : static_cast<float>(height);
    composite.videoMaxUV[0] = videoMaxUV[0];
    composite.videoMaxUV[1] = videoMaxUV[1];
    // Screen texture: Off has no amount, so the shader skips the look entirely.
    const int textureChoice = frameNearest(pl::kTexture);
    // The upper limit is the last position in kTextureElements, so it has to follow the length of
    // that list.
    composite.tex = std::clamp(textureChoice, 0, 12);
    composite.texAmount =
        textureChoice < 1 ? 0.0f : std::min(frameValue(pl::kBassTexture) * b + frameValue(pl::kTextureAmount), 1.0f);
    composite.texScale = frameValue(pl::kTextureScale);
    // Wrapped in double so the looks' clock keeps its precision in long sessions.
    composite.texTime = static_cast<float>(
        std::fmod(static_cast<double>(frameValue(pl::kTextureSpeed)) * timing.sceneTime, 4096.0));
    composite.texWhole = std::clamp(frameNearest(pl::kTextureOn), 0, 1);
    // These three flags look at the sliders, not at the current beat. With Bass Glow at 0.5 and
    // silence, glow is 0 but glowMayShow stays true, so the choice does not flip with the music.
    composite.glowMayShow = frameValue(pl::kGlow) > 0.0f || frameValue(pl::kBassGlow) > 0.0f;
    composite.splitMayShow = frameValue(pl::kRgbSplit) > 0.0f || frameValue(pl::kBassRgbSplit) > 0.0f;
    composite.glitchMayShow = frameValue(pl::kGlitch) > 0.0f || frameValue(pl::kBassGlitch) > 0.0f;
    const GLuint white = graphics.shared.defaultWhiteTexture;
    // The result is held rather than returned at once, so the host's state is restored after a
    // failed composite too.
    const bool drawn =
        pl::drawComposite(frame.HostFBO, static_cast<int32_t>(view.x), static_cast<int32_t>(view.y), width, height,
                          sceneTexture, glowOn ? graphics.targets.glowTexture(0) : white,
                          hasVideo ? videoTexture : white, composite, graphics.compositePrograms, graphics.screenQuad);

    // 21. The host's state back.
    saved.restore();
    return drawn ? FF_SUCCESS : FF_FAIL;
}
