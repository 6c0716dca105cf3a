// Render targets, the Model Fade snapshot and the shared textures in a real
// GL context: what is built and when, what a rebuild logs, the host's
// bindings after each call, and the pixels a snapshot copies.
#include "render/gl_fixture.h"

#include "render/render_targets.h"
#include "render/shared_textures.h"

#include <algorithm>
#include <array>

namespace pl::test {
namespace {

// Leaves renderbuffer 0 bound instead of restoring the earlier one. That agrees with HostBindings,
// which expects 0 there. The value starts at 0, so a query that GL rejects returns 0 and not
// garbage.
GLint renderbufferParameter(GLuint renderbuffer, GLenum name) {
    GLint value = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return value;
}

// Reads the whole of level 0, so `count` must be at least width * height * 4; GL writes through
// the pointer without knowing the vector's size. It also unbinds the active unit's 2D texture, so
// check a texture binding before calling this.
std::vector<uint8_t> textureBytes(GLuint texture, size_t count) {
    std::vector<uint8_t> bytes(count);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return bytes;
}

// Touches just the draw binding and puts it back, so it can be called while HostBindings is
// watching the context.
bool framebufferComplete(GLuint framebuffer) {
    GLint previous = glInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
    return complete;
}

// The renderbuffer or texture name at a framebuffer's colour attachment 0.
GLuint attachedColor(GLuint framebuffer) {
    GLint previous = glInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    GLint name = 0;
    // GL returns a bare number here. Whether it names a renderbuffer or a texture follows from the
    // sample count the caller asked for, and the caller compares it with the name of that kind.
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
    return static_cast<GLuint>(name);
}

// Every framebuffer, renderbuffer and texture name the targets hold, by kind
// (each kind has its own name space).
struct TargetNames {
    std::vector<GLuint> framebuffers, renderbuffers, textures;
    // Compares the lists element by element, so two objects that trade places count as a change,
    // even though the same names are still in use.
    bool operator==(const TargetNames&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print both sides when a
// comparison of TargetNames fails.
void PrintTo(const TargetNames& names, std::ostream* out) {
    for (const auto* list : {&names.framebuffers, &names.renderbuffers, &names.textures}) {
        *out << "[";
        for (GLuint n : *list) *out << " " << n;
        *out << " ]";
    }
}

// The order of the slots is fixed, which lets results from different moments be compared. A slot
// that is not built holds 0, such as the trails before first use or the colour renderbuffer at 0
// samples. The failed-ensure test relies on the lengths 6, 2 and 5.
TargetNames namesOf(const RenderTargets& t) {
    return {{t.sceneFramebuffer(), t.resolveFramebuffer(), t.glowFramebuffer(0), t.glowFramebuffer(1),
             t.trailFramebuffer(0), t.trailFramebuffer(1)},
            {t.colorRenderbuffer(), t.depthRenderbuffer()},
            {t.resolveTexture(), t.glowTexture(0), t.glowTexture(1), t.trailTexture(0), t.trailTexture(1)}};
}

// Names of 0 stand for unbuilt slots and are skipped. Ask straight after a release, before
// generating other objects: GL may hand out a deleted name again, and it would then look live.
bool anyNameLive(const TargetNames& names) {
    auto any = [](const std::vector<GLuint>& list, GLboolean (*isLive)(GLuint)) {
        return std::any_of(list.begin(), list.end(), [&](GLuint n) { return n != 0 && isLive(n); });
    };
    // The small lambdas give the three GL calls one common function pointer type, which `any`
    // needs.
    return any(names.framebuffers, [](GLuint n) { return glIsFramebuffer(n); }) ||
           any(names.renderbuffers, [](GLuint n) { return glIsRenderbuffer(n); }) ||
           any(names.textures, [](GLuint n) { return glIsTexture(n); });
}

// The host's side of the context: its framebuffers bound (a different one for
// reading), a texture of its own on unit 0, and a check that all of it is
// still so after a call into the targets.
class HostBindings {
public:
    HostBindings() {
        std::string error;
        drawTarget = host::RenderTarget::create(8, 8, error);
        readTarget = host::RenderTarget::create(8, 8, error);
        glGenTextures(1, &hostTexture);
        // Draw and read get different framebuffers so that a call which saves one of them and
        // restores it to both is caught.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawTarget->framebuffer());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readTarget->framebuffer());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, hostTexture);
    }
    // This body runs before the two target members are destroyed, so their framebuffers are no
    // longer bound when they go.
    ~HostBindings() {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &hostTexture);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Also expects renderbuffer 0 and texture unit 0. The texture binding is left to each test
    // because the calls differ: ensure and ensureTrailBuffers leave 0 bound, while takeSnapshot
    // keeps the caller's texture.
    void expectFramebuffersKept(const char* after) const {
        SCOPED_TRACE(after);
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_DRAW_FRAMEBUFFER_BINDING)), drawTarget->framebuffer());
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_READ_FRAMEBUFFER_BINDING)), readTarget->framebuffer());
        EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), 0);
        EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    }
    void rebindTexture() const { glBindTexture(GL_TEXTURE_2D, hostTexture); }

    std::unique_ptr<host::RenderTarget> drawTarget, readTarget;
    GLuint hostTexture = 0;
};

using RenderTargetsTest = GlFixture;

TEST_F(RenderTargetsTest, BuildsOncePerSizeAndSampleCount) {
    const int32_t samples = sceneSampleCount(2, glInteger(GL_MAX_SAMPLES));  // 4x where offered
    struct Step {
        int32_t width, height, samples;
        // A running total over the steps, not the number of rebuilds in this step.
        int32_t rebuildsAfter;
    } steps[] = {
        {64, 48, 0, 1},       {64, 48, 0, 1},  // same request: nothing happens
        {64, 48, samples, 2}, {64, 48, samples, 2},
        {80, 48, samples, 3},  // a resize rebuilds once
        {80, 48, samples, 3}, {80, 48, 0, 4},
    };
    RenderTargets targets;
    // -1 means nothing is built. It differs from 0, which is a valid single-sampled request, so
    // the first step with 0 samples still has to build.
    EXPECT_EQ(targets.samples(), -1);
    TargetNames names;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " samples " +
                     std::to_string(s.samples));
        // Has to be worked out before ensure changes the count. In step one 0 differs from 1, so a
        // rebuild is due; in step two 1 equals 1, so the names must stay as they were.
        const bool rebuilds = targets.rebuildCount() != s.rebuildsAfter;
        ASSERT_TRUE(targets.ensure(s.width, s.height, s.samples));
        EXPECT_EQ(targets.rebuildCount(), s.rebuildsAfter);
        EXPECT_EQ(targets.width(), s.width);
        EXPECT_EQ(targets.height(), s.height);
        EXPECT_EQ(targets.samples(), s.samples);
        if (!rebuilds) {
            EXPECT_EQ(namesOf(targets), names) << "same request keeps every object";
        }
        names = namesOf(targets);
    }
    targets.release();
    EXPECT_FALSE(anyNameLive(names));
}

TEST_F(RenderTargetsTest, TargetsHaveTheirFormatsAndSizes) {
    const int32_t maxSamples = glInteger(GL_MAX_SAMPLES);
    // Glow targets are a quarter of the size, rounded down but at least 1: 9 / 4 gives 2, while 3
    // / 4 would give 0 and becomes 1.
    struct Case {
        int32_t width, height, samples;
        int32_t glowWidth, glowHeight;
    } cases[] = {
        {1, 1, 0, 1, 1}, {3, 3, 0, 1, 1}, {7, 9, 0, 1, 2}, {64, 48, sceneSampleCount(2, maxSamples), 16, 12},
    };
    RenderTargets targets;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(targets.ensure(c.width, c.height, c.samples));
        EXPECT_EQ(targets.glowWidth(), c.glowWidth);
        EXPECT_EQ(targets.glowHeight(), c.glowHeight);

        EXPECT_TRUE(framebufferComplete(targets.sceneFramebuffer()));
        // Single-sampled, the scene draws straight into the resolve texture.
        EXPECT_EQ(targets.needsResolve(), c.samples > 0);
        EXPECT_EQ(attachedColor(targets.sceneFramebuffer()),
                  c.samples > 0 ? targets.colorRenderbuffer() : targets.resolveTexture());
        // The colour renderbuffer joins the list just when multisampled; otherwise its name is 0
        // and there is nothing to query.
        std::vector<GLuint> renderbuffers = {targets.depthRenderbuffer()};
        if (c.samples > 0) {
            EXPECT_EQ(renderbufferParameter(targets.colorRenderbuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8);
            renderbuffers.push_back(targets.colorRenderbuffer());
        } else {
            EXPECT_EQ(targets.colorRenderbuffer(), 0u);
        }
        EXPECT_EQ(renderbufferParameter(targets.depthRenderbuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                  GL_DEPTH_COMPONENT24);
        for (GLuint rb : renderbuffers) {
            EXPECT_EQ(renderbufferParameter(rb, GL_RENDERBUFFER_WIDTH), c.width);
            EXPECT_EQ(renderbufferParameter(rb, GL_RENDERBUFFER_HEIGHT), c.height);
            // The driver may give more samples than asked, never fewer, and none for 0.
            const GLint built = renderbufferParameter(rb, GL_RENDERBUFFER_SAMPLES);
            if (c.samples == 0) {
                EXPECT_EQ(built, 0);
            } else {
                EXPECT_GE(built, c.samples);
            }
        }

        struct Texture {
            GLuint framebuffer, texture;
            int32_t width, height;
        } textures[] = {
            {targets.resolveFramebuffer(), targets.resolveTexture(), c.width, c.height},
            {targets.glowFramebuffer(0), targets.glowTexture(0), c.glowWidth, c.glowHeight},
            {targets.glowFramebuffer(1), targets.glowTexture(1), c.glowWidth, c.glowHeight},
        };
        for (const Texture& t : textures) {
            EXPECT_TRUE(framebufferComplete(t.framebuffer));
            EXPECT_EQ(textureLevel(t.texture, 0, GL_TEXTURE_WIDTH), t.width);
            EXPECT_EQ(textureLevel(t.texture, 0, GL_TEXTURE_HEIGHT), t.height);
            EXPECT_EQ(textureLevel(t.texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
            // GL's default minifying filter expects mipmaps, and a larger texture holding just
            // level 0 would count as incomplete when sampled, so the filter has to be set
            // explicitly.
            EXPECT_EQ(textureParameter(t.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
            EXPECT_EQ(textureParameter(t.texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
            EXPECT_EQ(textureParameter(t.texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
            EXPECT_EQ(textureParameter(t.texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        }
    }
    targets.release();
}

TEST_F(RenderTargetsTest, AntialiasNeverAsksForMoreSamplesThanTheDriverHas) {
    // Choices 0 to 3 ask for 0, 2, 4 and 8 samples. Choices outside that range are clamped first,
    // -1 to 0 and 9 to 3, and then the driver's maximum caps the result: choice 3 with a maximum
    // of 4 gives 4.
    struct Case {
        int choice;
        int32_t maxSamples, samples;
    } cases[] = {
        {0, 8, 0}, {1, 8, 2}, {2, 8, 4}, {3, 8, 8}, {3, 4, 4}, {2, 2, 2}, {3, 0, 0},
        {1, 0, 0}, {-1, 8, 0}, {9, 8, 8}, {9, 16, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sceneSampleCount(c.choice, c.maxSamples), c.samples)
            << "choice " << c.choice << " max " << c.maxSamples;

    // Antialias 8x on this machine builds with the driver's maximum (or 8 when it offers more).
    const int32_t maxSamples = glInteger(GL_MAX_SAMPLES);
    const int32_t samples = sceneSampleCount(3, maxSamples);
    EXPECT_EQ(samples, std::min(8, maxSamples));
    RenderTargets targets;
    EXPECT_TRUE(targets.ensure(32, 32, samples));
    // An empty log shows that the build neither failed nor reached the third rebuild, which would
    // be logged.
    EXPECT_TRUE(logLines().empty());
    targets.release();
}

TEST_F(RenderTargetsTest, RebuildsAreCountedAndTheThirdAndEvery500thAreLogged) {
    RenderTargets targets;
    std::vector<std::string> expected;
    for (int n = 1; n <= 1000; ++n) {
        // Odd calls ask for width 5 and even calls for 4, so no request equals the one before it.
        // The expected lines therefore end in 5x4 for the third rebuild and 4x4 for the 500th and
        // 1000th.
        const int32_t width = 4 + (n % 2);  // every call is a rebuild
        ASSERT_TRUE(targets.ensure(width, 4, 0));
        if (n == 3 || n % 500 == 0)
            expected.push_back("Prismaloom: render targets rebuilt " + std::to_string(n) + " times (now " +
                               std::to_string(width) + "x4)");
    }
    EXPECT_EQ(targets.rebuildCount(), 1000);
    EXPECT_EQ(logLines(), expected);
    // A release does not reset the count.
    targets.release();
    EXPECT_EQ(targets.rebuildCount(), 1000);
    // The 1000th call also asked for 4 x 4, so this shows that a release forgets the size: the
    // same request has to build again.
    ASSERT_TRUE(targets.ensure(4, 4, 0));
    EXPECT_EQ(targets.rebuildCount(), 1001);
    targets.release();
}

TEST_F(RenderTargetsTest, AnIncompleteSceneTargetFailsReleasesAndTriesAgainNextTime) {
    // One sample more than the maximum makes GL refuse the renderbuffer storage, which leaves the
    // scene framebuffer incomplete.
    const int32_t tooMany = glInteger(GL_MAX_SAMPLES) + 1;
    HostBindings host;
    RenderTargets targets;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        EXPECT_FALSE(targets.ensure(16, 16, tooMany));
        // A failed attempt counts as a rebuild too. Samples then return to -1 and the width to 0,
        // so the next identical request is not mistaken for one already met.
        EXPECT_EQ(targets.rebuildCount(), attempt);
        EXPECT_EQ(targets.samples(), -1);
        EXPECT_EQ(targets.width(), 0);
        EXPECT_EQ(namesOf(targets), (TargetNames{std::vector<GLuint>(6, 0), {0, 0}, std::vector<GLuint>(5, 0)}));
        host.expectFramebuffersKept("failed ensure");
    }
    // On the third attempt the rebuild line comes before the failure line, so the count is logged
    // before the outcome is known. It shows the requested 16x16, although the stored width is 0
    // after the failure.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Prismaloom: framebuffer setup failed",
                              "Prismaloom: framebuffer setup failed",
                              "Prismaloom: render targets rebuilt 3 times (now 16x16)",
                              "Prismaloom: framebuffer setup failed",
                          }));
    // The failed storage request is not left in the error queue for the host.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    takeGlErrors();  // the driver reported it through debug output as it happened
    // The same object recovers once the request is one the driver can meet.
    EXPECT_TRUE(targets.ensure(16, 16, 0));
}

TEST_F(RenderTargetsTest, TrailTargetsComeOnFirstUseAndGoWithEveryRelease) {
    RenderTargets targets;
    EXPECT_FALSE(targets.ensureTrailBuffers()) << "no size yet";
    EXPECT_EQ(targets.trailFramebuffer(0), 0u);

    ASSERT_TRUE(targets.ensure(40, 20, 0));
    EXPECT_EQ(targets.trailFramebuffer(0), 0u) << "not before first use";
    HostBindings host;
    ASSERT_TRUE(targets.ensureTrailBuffers());
    host.expectFramebuffersKept("trail buffers");
    // HostBindings had its own texture bound on this unit, so 0 shows that the call unbinds the
    // texture and does not restore it.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    // Newly built trail buffers start as not cleared; here the flag turns true when the caller
    // sets it further down.
    EXPECT_FALSE(targets.trailsCleared());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(framebufferComplete(targets.trailFramebuffer(i)));
        EXPECT_EQ(textureLevel(targets.trailTexture(i), 0, GL_TEXTURE_WIDTH), 40);
        EXPECT_EQ(textureLevel(targets.trailTexture(i), 0, GL_TEXTURE_HEIGHT), 20);
        EXPECT_EQ(textureLevel(targets.trailTexture(i), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
        EXPECT_EQ(textureParameter(targets.trailTexture(i), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(targets.trailTexture(i), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
    EXPECT_NE(targets.trailTexture(0), targets.trailTexture(1));

    // Later calls keep them, and the pipeline's cleared flag with them.
    const TargetNames names = namesOf(targets);
    // The flag and the index are both moved off their starting values, so that the checks below
    // can tell a kept value from a reset one.
    targets.setTrailsCleared(true);
    targets.setTrailIndex(1);
    ASSERT_TRUE(targets.ensureTrailBuffers());
    ASSERT_TRUE(targets.ensure(40, 20, 0));
    EXPECT_EQ(namesOf(targets), names);
    EXPECT_TRUE(targets.trailsCleared());

    // A size change drops the history; the trail index survives.
    ASSERT_TRUE(targets.ensure(40, 24, 0));
    EXPECT_EQ(targets.trailFramebuffer(0), 0u);
    EXPECT_EQ(targets.trailTexture(1), 0u);
    EXPECT_FALSE(targets.trailsCleared());
    EXPECT_EQ(targets.trailIndex(), 1);
    EXPECT_TRUE(logLines().empty());
    targets.release();
    // These names belong to the 40 x 20 targets. The trails among them already went with the size
    // change, before this release.
    EXPECT_FALSE(anyNameLive(names));
}

TEST_F(RenderTargetsTest, SnapshotCopiesTheResolvedSceneAndStartsTheFade) {
    const int32_t samples = sceneSampleCount(2, glInteger(GL_MAX_SAMPLES));
    RenderTargets targets;
    ASSERT_TRUE(targets.ensure(16, 8, samples));
    FadeSnapshot snapshot;
    // A temporary that was never sized has nothing to copy from, so the call must refuse and
    // return false.
    EXPECT_FALSE(RenderTargets().takeSnapshot(snapshot, 0.5f)) << "no resolve target";

    // Draw the scene as the frame does: clear the multisampled target, resolve it.
    auto drawScene = [&](std::array<float, 4> colour) {
        // Binds the scene for drawing and reading at once. The next bind moves just the draw side
        // to the resolve target, which leaves the scene as the source of the blit.
        glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer());
        glClearColor(colour[0], colour[1], colour[2], colour[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets.resolveFramebuffer());
        // Both rectangles are identical because GL does not allow a multisampled blit to scale.
        glBlitFramebuffer(0, 0, targets.width(), targets.height(), 0, 0, targets.width(), targets.height(),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 0);
    };
    // An ASSERT inside this lambda leaves the lambda, not the test. The size checks come first
    // because the byte count below depends on them: 16 x 8 pixels need 512 bytes.
    auto expectSnapshotIs = [&](std::array<uint8_t, 4> rgba, int32_t w, int32_t h) {
        ASSERT_EQ(snapshot.width, w);
        ASSERT_EQ(snapshot.height, h);
        ASSERT_TRUE(framebufferComplete(snapshot.framebuffer));
        EXPECT_EQ(textureLevel(snapshot.texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(textureParameter(snapshot.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(snapshot.texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        const std::vector<uint8_t> bytes = textureBytes(snapshot.texture, size_t(w) * h * 4);
        for (size_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ((std::array<uint8_t, 4>{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}), rgba)
                << "pixel " << i / 4;
    };

    drawScene({1.0f, 0.0f, 0.0f, 1.0f});
    {
        // The inner scope ends the host's bindings before the pixel check, which binds and unbinds
        // textures itself.
        HostBindings host;
        ASSERT_TRUE(targets.takeSnapshot(snapshot, 0.75f));
        host.expectFramebuffersKept("snapshot");
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)), host.hostTexture)
            << "the caller's texture binding is kept";
    }
    expectSnapshotIs({255, 0, 0, 255}, 16, 8);
    // The timer and the duration both start at the requested length, so the fade begins with its
    // full time remaining.
    EXPECT_FLOAT_EQ(snapshot.fadeTimer, 0.75f);
    EXPECT_FLOAT_EQ(snapshot.fadeDuration, 0.75f);

    // Same size: the same objects take the new picture.
    const GLuint texture = snapshot.texture;
    // The alpha of 0.5 is 127.5 in eight bits and is expected back as 128. The changed colour
    // proves that the kept texture was really rewritten.
    drawScene({0.0f, 0.0f, 1.0f, 0.5f});
    ASSERT_TRUE(targets.takeSnapshot(snapshot, 0.25f));
    EXPECT_EQ(snapshot.texture, texture);
    expectSnapshotIs({0, 0, 255, 128}, 16, 8);
    EXPECT_FLOAT_EQ(snapshot.fadeTimer, 0.25f);

    // A resize between snapshots makes one of the new size.
    ASSERT_TRUE(targets.ensure(10, 6, 0));
    drawScene({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_TRUE(targets.takeSnapshot(snapshot, 1.0f));
    expectSnapshotIs({0, 255, 0, 255}, 10, 6);

    // The snapshot outlives the targets' release; its own release empties it.
    targets.release();
    EXPECT_TRUE(glIsTexture(snapshot.texture));
    // The names are copied first because release sets the snapshot's own fields to 0, which would
    // leave nothing to ask GL about.
    const GLuint framebuffer = snapshot.framebuffer, snapshotTexture = snapshot.texture;
    snapshot.release();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(snapshotTexture));
    EXPECT_EQ(snapshot.framebuffer, 0u);
    EXPECT_EQ(snapshot.width, 0);
    EXPECT_EQ(snapshot.fadeTimer, 0.0f);
}

TEST_F(RenderTargetsTest, EnsureKeepsTheHostsFramebuffersAndLeavesNoTextureBound) {
    RenderTargets targets;
    HostBindings host;
    // Starts on another unit on purpose: ensure is expected to end on unit 0, not to return to the
    // caller's unit.
    glActiveTexture(GL_TEXTURE2);
    ASSERT_TRUE(targets.ensure(24, 24, 0));
    host.expectFramebuffersKept("ensure");
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    targets.release();
}

TEST_F(RenderTargetsTest, SharedTexturesHoldTheirDefaults) {
    // As with ensure, create must finish on unit 0 whatever unit was active, so the test starts
    // from unit 5.
    glActiveTexture(GL_TEXTURE5);
    SharedTextures shared;
    shared.create();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(shared.maxSamples, glInteger(GL_MAX_SAMPLES));

    struct Case {
        GLuint texture;
        GLint width;
        GLenum format;
        // The normal texture's 128, 128, 255 maps through 2 * v / 255 - 1 to about 0, 0, 1, a
        // normal pointing straight out of the surface.
        std::vector<uint8_t> content;  // empty: not checked
    } cases[] = {
        {shared.defaultWhiteTexture, 1, GL_RGBA8, {255, 255, 255, 255}},
        {shared.defaultNormalTexture, 1, GL_RGBA8, {128, 128, 255, 255}},
        {shared.instanceTexture, 5120, GL_RGBA32F, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, 0u);
        EXPECT_EQ(textureLevel(c.texture, 0, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(textureLevel(c.texture, 0, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(textureLevel(c.texture, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.format));
        EXPECT_EQ(textureParameter(c.texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(c.texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        if (!c.content.empty()) {
            // Four bytes are the whole of a 1 x 1 texture. The instance row has 5120 texels and
            // would overrun such a buffer, so its content stays empty and is not read.
            EXPECT_EQ(textureBytes(c.texture, 4), c.content);
        }
    }

    // Taken before release, which sets the three members to 0. The framebuffer and renderbuffer
    // lists stay empty because just textures are checked here.
    const TargetNames names{{}, {}, {shared.defaultWhiteTexture, shared.defaultNormalTexture, shared.instanceTexture}};
    shared.release();
    EXPECT_FALSE(anyNameLive(names));
    EXPECT_EQ(shared.defaultWhiteTexture, 0u);
    EXPECT_EQ(shared.defaultNormalTexture, 0u);
    EXPECT_EQ(shared.instanceTexture, 0u);
}

}  // namespace
}  // namespace pl::test
