// Render targets: building, rebuilding and releasing the frame's offscreen
// targets, the trail pair on first use, and the Model Fade snapshot.
#include "render/render_targets.h"

#include "ffgl/ffglex/gl_errors.h"
#include "ffgl/ffglex/scoped_bindings.h"
#include "ffgl/ffglex/textures.h"
#include "ffgl/log.h"

#include <algorithm>
#include <cstdio>

namespace pl {
namespace {

// Zeroing the handle makes a second release do nothing and lets the ensure methods see that the
// target is gone.
void deleteFramebuffer(GLuint& framebuffer) {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
}

void deleteRenderbuffer(GLuint& renderbuffer) {
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = 0;
}

// An empty colour texture, linear and clamped.
GLuint createColorTexture(int32_t width, int32_t height, GLenum internalFormat, GLenum type) {
    return ffglex::CreateClampedTexture(width, height, internalFormat, type, GL_LINEAR);
}

// A framebuffer with texture as colour attachment 0, left bound to
// GL_FRAMEBUFFER (the caller restores the bindings).
GLuint createTextureFramebuffer(GLuint texture) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
}

bool boundFramebufferComplete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

// A sample count of 0 gives plain storage. Colour and depth must be made with the same count, or
// the framebuffer that holds both is incomplete. The scoped binding ends with the function.
GLuint createRenderbuffer(GLenum internalFormat, int32_t width, int32_t height, int32_t samples) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    ffglex::ScopedRenderBufferBinding binding(renderbuffer);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    return renderbuffer;
}

}  // namespace

void FadeSnapshot::release() {
    deleteFramebuffer(framebuffer);
    ffglex::DeleteTexture(texture);
    width = height = 0;
    // A zero timer makes drawCrossfade skip this snapshot.
    fadeTimer = 0.0f;
}

int32_t sceneSampleCount(int antialiasChoice, int32_t maxSamples) {
    static constexpr int32_t kSamplesOfChoice[4] = {0, 2, 4, 8};
    // Choice 3 asks for 8 samples but gives 4 when maxSamples is 4. Choices outside 0 to 3 are
    // clamped, and a negative maxSamples gives 0.
    return std::max(0, std::min(maxSamples, kSamplesOfChoice[std::clamp(antialiasChoice, 0, 3)]));
}

// A change of size or sample count rebuilds everything, and release() also drops the trail pair,
// so the trail history starts afresh.
bool RenderTargets::ensure(int32_t width, int32_t height, int32_t samples) {
    // The handle is tested as well because the sizes alone don't prove that a framebuffer exists.
    if (width == width_ && height == height_ && samples == samples_ && sceneFramebuffer_) return true;

    release();
    ++rebuildCount_;
    // Logs the third build and every 500th, so a host that keeps resizing doesn't flood the log.
    // release() leaves the counter alone.
    if (rebuildCount_ == 3 || rebuildCount_ % 500 == 0) {
        char line[128];
        std::snprintf(line, sizeof line, "Prismaloom: render targets rebuilt %d times (now %dx%d)",
                      static_cast<int>(rebuildCount_), static_cast<int>(width), static_cast<int>(height));
        ffgl::log(line);
    }

    width_ = width;
    height_ = height;
    samples_ = samples;
    // A quarter of the size per side, at least 1: a 3 x 2 target gets a 1 x 1 glow instead of an
    // invalid 0 x 0.
    glowWidth_ = std::max(width / 4, 1);
    glowHeight_ = std::max(height / 4, 1);
    // Single-sampled, the model pass draws straight into the resolve texture:
    // a resolve would only copy it.
    if (samples > 0) colorRenderbuffer_ = createRenderbuffer(GL_RGBA8, width, height, samples);
    depthRenderbuffer_ = createRenderbuffer(GL_DEPTH_COMPONENT24, width, height, samples);

    bool complete = false;
    {
        ffglex::ScopedFBOBinding restoreBindings(0);
        glActiveTexture(GL_TEXTURE0);
        struct TextureTarget {
            // References, so the loop stores the new handles straight into the members, where
            // release() finds them even if the set-up fails partway.
            GLuint& framebuffer;
            GLuint& texture;
            int32_t width, height;
        };
        const TextureTarget targets[] = {
            {resolveFramebuffer_, resolveTexture_, width_, height_},
            {glowFramebuffers_[0], glowTextures_[0], glowWidth_, glowHeight_},
            {glowFramebuffers_[1], glowTextures_[1], glowWidth_, glowHeight_},
        };
        complete = true;
        for (const TextureTarget& target : targets) {
            target.texture = createColorTexture(target.width, target.height, GL_RGBA8, GL_UNSIGNED_BYTE);
            target.framebuffer = createTextureFramebuffer(target.texture);
            // After a failure the loop goes on creating but stops checking, so one bad target is
            // enough to fail the whole build.
            if (complete) complete = boundFramebufferComplete();
        }

        // Must come after the loop: without a colour renderbuffer this framebuffer draws into
        // resolveTexture_, which the loop has just created.
        glGenFramebuffers(1, &sceneFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
        if (colorRenderbuffer_) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_, 0);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer_);
        if (complete) complete = boundFramebufferComplete();
    }

    if (complete) return true;
    ffgl::log("Prismaloom: framebuffer setup failed");
    // Resets the sizes and handles too, so the next ensure() tries again from the start.
    release();
    // Our failed storage calls must not read as the host's errors.
    ffglex::DrainGlErrors();
    return false;
}

// Needs the size set by ensure(). Success leaves the pair in place for later calls, while a
// failure removes only the trail pair and keeps the other targets usable.
bool RenderTargets::ensureTrailBuffers() {
    if (trailFramebuffers_[0] && trailFramebuffers_[1]) return true;
    if (width_ <= 0 || height_ <= 0) return false;

    bool complete = true;
    {
        ffglex::ScopedFBOBinding restoreBindings(0);
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < 2; ++i) {
            // Half float: repeated decay by small factors neither bands nor stalls above 0.
            trailTextures_[i] = createColorTexture(width_, height_, GL_RGBA16F, GL_HALF_FLOAT);
            trailFramebuffers_[i] = createTextureFramebuffer(trailTextures_[i]);
            complete = boundFramebufferComplete() && complete;
        }
    }
    // New textures have undefined contents; this makes drawTrails clear both before it reads the
    // history.
    trailsCleared_ = false;

    if (complete) return true;
    ffgl::log("Prismaloom: trail buffers unavailable");
    for (int i = 0; i < 2; ++i) {
        deleteFramebuffer(trailFramebuffers_[i]);
        ffglex::DeleteTexture(trailTextures_[i]);
    }
    ffglex::DrainGlErrors();
    return false;
}

// Framebuffers go before their attachments, since a texture or renderbuffer still attached to
// another framebuffer keeps its storage until it is detached. The trail index can stay as it is,
// because both buffers are cleared before their next use.
void RenderTargets::release() {
    deleteFramebuffer(sceneFramebuffer_);
    deleteFramebuffer(resolveFramebuffer_);
    for (int i = 0; i < 2; ++i) {
        deleteFramebuffer(glowFramebuffers_[i]);
        deleteFramebuffer(trailFramebuffers_[i]);
    }
    deleteRenderbuffer(colorRenderbuffer_);
    deleteRenderbuffer(depthRenderbuffer_);
    ffglex::DeleteTexture(resolveTexture_);
    for (int i = 0; i < 2; ++i) {
        ffglex::DeleteTexture(glowTextures_[i]);
        ffglex::DeleteTexture(trailTextures_[i]);
    }
    width_ = height_ = 0;
    // Minus one rather than 0, because 0 is a valid choice meaning single-sampled.
    samples_ = -1;
    glowWidth_ = glowHeight_ = 0;
    trailsCleared_ = false;
}

// Copies the resolved scene into the snapshot and starts its fade. The snapshot has its own
// texture, so later frames can overwrite the targets while drawCrossfade still blends the old
// picture.
bool RenderTargets::takeSnapshot(FadeSnapshot& snapshot, float fadeSeconds) const {
    if (!resolveFramebuffer_) return false;

    ffglex::ScopedFBOBinding restoreBindings(0);
    // Storage of the right size is reused, so repeated snapshots allocate only after a size
    // change.
    if (!snapshot.framebuffer || snapshot.width != width_ || snapshot.height != height_) {
        deleteFramebuffer(snapshot.framebuffer);
        ffglex::DeleteTexture(snapshot.texture);
        // The scoped binding above is for framebuffers, so the caller's texture on the active unit
        // is saved and put back by hand.
        GLint callerTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &callerTexture);
        snapshot.texture = createColorTexture(width_, height_, GL_RGBA8, GL_UNSIGNED_BYTE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(callerTexture));
        snapshot.framebuffer = createTextureFramebuffer(snapshot.texture);
        snapshot.width = width_;
        snapshot.height = height_;
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, snapshot.framebuffer);
    // Source and destination have the same size, so nearest filtering copies pixel for pixel.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    // Timer and duration start equal, which is full weight before the first countdown. With
    // fadeSeconds 0 the timer is already over and drawCrossfade draws nothing.
    snapshot.fadeTimer = fadeSeconds;
    snapshot.fadeDuration = fadeSeconds;
    return true;
}

}  // namespace pl
