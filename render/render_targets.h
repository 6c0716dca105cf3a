// The offscreen targets of the frame: the multisampled scene target, its
// resolve, the quarter-size glow pair and the half-float trail pair, rebuilt
// only when the output size or the sample count changes. Also the Model Fade
// snapshot that keeps the outgoing model's last picture.
//
// [GL thread] Every call except the accessors needs the context the targets
// were made in to be current. Construction and destruction make no GL calls:
// the owner calls release() at DeInitGL.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace pl {

// The Model Fade snapshot: an RGBA8 copy of the resolved scene at the size the
// targets had when it was taken, and the fade's timer and duration in seconds.
struct FadeSnapshot {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    float fadeTimer = 0.0f;
    float fadeDuration = 0.0f;

    // Deletes the framebuffer and the texture, zeroes the size and the fade timer.
    void release();
};

// The scene target's sample count for an Antialias choice (0 Off, 1 2x, 2 4x,
// 3 8x; clamped to 0..3) on a driver whose maximum is maxSamples: never above
// the maximum, 0 (single-sampled) when the driver offers none.
int32_t sceneSampleCount(int antialiasChoice, int32_t maxSamples);

class RenderTargets {
public:
    RenderTargets() = default;
    ~RenderTargets() = default;  // no GL here; see release()
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // Makes the targets match width x height with samples samples (0 =
    // single-sampled scene target); true when they are usable. Does nothing
    // while size and samples stay the same. Otherwise releases and rebuilds,
    // counting the rebuild: the 3rd and every 500th logs "Prismaloom: render
    // targets rebuilt N times (now WxH)". An incomplete framebuffer logs
    // "Prismaloom: framebuffer setup failed", releases everything and returns
    // false (the next call rebuilds again). Samples above the driver's maximum
    // fail that way: pass sceneSampleCount(). Restores the draw and read
    // framebuffer bindings; leaves unit 0 active and no texture or
    // renderbuffer bound. [GL thread] Creates GL objects only on a rebuild.
    bool ensure(int32_t width, int32_t height, int32_t samples);

    // Creates the two RGBA16F trail targets at the current size on first use;
    // true when both exist. False without a message while no size is set; an
    // incomplete one logs "Prismaloom: trail buffers unavailable", deletes both
    // and returns false. Restores the framebuffer bindings; leaves unit 0
    // active and no texture bound. New trail targets start not cleared.
    bool ensureTrailBuffers();

    // Deletes every framebuffer, renderbuffer and texture of the targets (not
    // the snapshot), zeroes the sizes, sets samples to -1 and marks the trails
    // not cleared. The rebuild count and the trail index survive. Safe when empty.
    void release();

    // Copies the resolved scene into snapshot (re-creating its texture and
    // framebuffer when its size differs from the targets') and starts its fade:
    // timer and duration = fadeSeconds. Keeps the caller's framebuffer bindings
    // and the texture bound on the active unit. Returns false and does nothing
    // when there is no resolve target. [GL thread] Creates GL objects only
    // when the size changed.
    bool takeSnapshot(FadeSnapshot& snapshot, float fadeSeconds) const;

    // The scene target the model pass draws into. Single-sampled, its colour
    // is the resolve texture itself and there is no colour renderbuffer (0).
    GLuint sceneFramebuffer() const { return sceneFramebuffer_; }
    GLuint colorRenderbuffer() const { return colorRenderbuffer_; }
    // Whether the scene must be resolved (blitted) into the resolve texture.
    bool needsResolve() const { return colorRenderbuffer_ != 0; }
    GLuint depthRenderbuffer() const { return depthRenderbuffer_; }
    // The resolved scene: the frame's scene texture after the resolve blit (if any).
    GLuint resolveFramebuffer() const { return resolveFramebuffer_; }
    GLuint resolveTexture() const { return resolveTexture_; }
    // Glow targets A (0) and B (1), glowWidth() x glowHeight().
    GLuint glowFramebuffer(int which) const { return glowFramebuffers_[which & 1]; }
    GLuint glowTexture(int which) const { return glowTextures_[which & 1]; }
    // Trail targets A (0) and B (1); 0 until ensureTrailBuffers() succeeds.
    GLuint trailFramebuffer(int which) const { return trailFramebuffers_[which & 1]; }
    GLuint trailTexture(int which) const { return trailTextures_[which & 1]; }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t samples() const { return samples_; }  // -1 while released
    int32_t glowWidth() const { return glowWidth_; }
    int32_t glowHeight() const { return glowHeight_; }
    // Rebuilds since this object was made; never reset.
    int32_t rebuildCount() const { return rebuildCount_; }

    // Trail history state of the frame pipeline: whether both trail targets
    // were cleared since they were made, and which one holds the last frame.
    bool trailsCleared() const { return trailsCleared_; }
    void setTrailsCleared(bool cleared) { trailsCleared_ = cleared; }
    int trailIndex() const { return trailIndex_; }
    void setTrailIndex(int index) { trailIndex_ = index & 1; }

private:
    GLuint sceneFramebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;
    GLuint resolveFramebuffer_ = 0;
    GLuint resolveTexture_ = 0;
    GLuint glowFramebuffers_[2] = {0, 0};
    GLuint glowTextures_[2] = {0, 0};
    GLuint trailFramebuffers_[2] = {0, 0};
    GLuint trailTextures_[2] = {0, 0};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t samples_ = -1;
    int32_t glowWidth_ = 0;
    int32_t glowHeight_ = 0;
    int32_t rebuildCount_ = 0;
    bool trailsCleared_ = false;
    int trailIndex_ = 0;
};

}  // namespace pl
