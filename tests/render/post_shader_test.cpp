// The composite and trail programs on flat one-texel inputs: what the output
// pixel holds for a given scene, glow, background and history.

#include "render/shader_sources.h"

#include "ffgl/ffglex/screen_quad.h"
#include "ffgl/ffglex/shader.h"
#include "host/gl/egl_context.h"
#include "render/gl_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace pl::test {
namespace {

using Rgba = std::array<int, 4>;

// Runs the composite and trail programs on 1 x 1 textures, so that a fetch returns the same colour
// wherever it lands, and compares one read-back pixel with a hand-worked value. A test compiles
// its fragment shader into the shared program, then for each table row fills the texture units
// with setTexel and draws through drawCentre, which sets the uniforms once the program is in use.
// Colours are 0 to 255 per channel and expected results are premultiplied by alpha. The program
// must be compiled before the first draw; nothing else has to carry over between rows.
class PostShaderTest : public GlFixture {
protected:
    // The base fixture goes first because the calls below need its GL context. A failed assertion
    // here skips the test body, but TearDown still runs.
    void SetUp() override {
        GlFixture::SetUp();
        std::string error;
        target = host::RenderTarget::create(8, 8, error);
        ASSERT_TRUE(target) << error;
        ASSERT_TRUE(quad.Initialise());
        for (GLuint& texture : textures) glGenTextures(1, &texture);
    }

    void TearDown() override {
        // Everything made in SetUp is released before the base fixture's own TearDown, while the
        // GL calls still have their context.
        glDeleteTextures(3, textures);
        quad.Release();
        program.FreeGLResources();
        target.reset();
        GlFixture::TearDown();
    }

    // Unit `unit` holds a 1 x 1 texture of this colour.
    void setTexel(int unit, Rgba colour) {
        // The casts keep the low eight bits only, so a channel must lie in 0 to 255; 256 would
        // turn into 0.
        const uint8_t bytes[4] = {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), uint8_t(colour[3])};
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        // Nearest filtering returns the stored texel as it is: a byte of 128 reaches the shader as
        // 128/255, about 0.502.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Unit 0 is GL's default, so later texture calls that pick no unit start from there.
        glActiveTexture(GL_TEXTURE0);
    }

    // Draws the program over the whole target after `setUniforms`, returns the centre pixel.
    Rgba drawCentre(const std::function<void()>& setUniforms) {
        target->bind();
        // As bytes this is 51, 102, 153, 204, which no case expects, so a pass that missed the
        // pixel would show.
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);  // replaced everywhere by the pass
        glClear(GL_COLOR_BUFFER_BIT);
        program.Use();
        // Uniform values go to the program in use, so this has to come after Use and before the
        // draw.
        setUniforms();
        quad.Draw();
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<uint8_t> pixels = target->readPixels();
        // Row 4, column 4 of an 8 pixel wide image at four bytes each: the pixel starts at byte
        // 144.
        const uint8_t* p = &pixels[(4 * 8 + 4) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    ffglex::FFGLShader program;
    ffglex::FFGLScreenQuad quad;
    std::unique_ptr<host::RenderTarget> target;
    // Zeroed so that TearDown can run after a SetUp that stopped early: glDeleteTextures ignores
    // the name 0.
    GLuint textures[3] = {};
};

// One level of slack absorbs rounding to 8 bits, as when half of 255 is 127.5; a tolerance of 0
// asks for the exact byte.
void expectNear(const Rgba& got, const Rgba& want, const char* what, int tolerance = 1) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", channel " << i;
}

TEST_F(PostShaderTest, compositeLaysTheModelOverTheBackgroundWithGlowFlashAndOpacity) {
    ASSERT_EQ(program.Compile(shaders::kFullscreenVertex, shaders::kCompositeFragment), FF_SUCCESS)
        << program.GetLog();
    // Background 0 is transparent, 1 black and 2 the video texture. In the glow row the expected
    // alpha is 128 although the glow texel's alpha is 255, so coverage follows the glow's colour.
    // In the flash row green rises from 0 to 217, about 0.85 of the coverage, while red would
    // reach 317 and stops at the alpha of 255.
    const struct {
        const char* what;
        Rgba scene, glow, video;
        int background;
        int hasGlow;
        float opacity, flash;
        Rgba want;
    } cases[] = {
        {"black background is opaque", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0, 1.0f, 0.0f, {0, 0, 0, 255}},
        {"transparent background stays transparent", {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 255}, 0, 0, 1.0f, 0.0f,
         {0, 0, 0, 0}},
        {"video background", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 255}, 2, 0, 1.0f, 0.0f, {0, 0, 255, 255}},
        {"model over video", {255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}, 2, 0, 1.0f, 0.0f, {255, 0, 0, 255}},
        {"glow makes its own coverage", {0, 0, 0, 0}, {128, 0, 0, 255}, {0, 0, 0, 0}, 0, 1, 1.0f, 0.0f,
         {128, 0, 0, 128}},
        {"glow off ignores the glow texture", {0, 0, 0, 0}, {128, 0, 0, 255}, {0, 0, 0, 0}, 0, 0, 1.0f, 0.0f,
         {0, 0, 0, 0}},
        {"opacity halves the premultiplied model", {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0.5f, 0.0f,
         {128, 128, 128, 128}},
        {"flash brightens by coverage, clamped to alpha", {100, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 1.0f,
         1.0f, {255, 217, 217, 255}},
    };
    for (const auto& c : cases) {
        setTexel(0, c.scene);
        setTexel(1, c.glow);
        setTexel(2, c.video);
        Rgba got = drawCentre([&] {
            program.Set("uScene", 0);
            program.Set("uGlow", 1);
            program.Set("uVideo", 2);
            program.Set("uVideoMaxUV", 1.0f, 1.0f);
            program.Set("uBackground", c.background);
            program.Set("uHasGlow", c.hasGlow);
            // An amount of 1 keeps the glow texel at its own level, so 128 in gives 128 out.
            program.Set("uGlowAmount", 1.0f);
            program.Set("uOpacity", c.opacity);
            program.Set("uFlash", c.flash);
            program.Set("uRes", 8.0f, 8.0f);
        });
        expectNear(got, c.want, c.what);
    }
}

TEST_F(PostShaderTest, trailsFadeTheHistoryUnderTheFrameAndFeedbackEchoesPastTheKey) {
    ASSERT_EQ(program.Compile(shaders::kFullscreenVertex, shaders::kTrailFragment), FF_SUCCESS) << program.GetLog();
    // The floor takes 1/512 of full scale, about 0.498 of a level: 127.5 becomes 127.002 and is
    // stored as 127, and 0.6 becomes 0.102 and is stored as 0. Rows use either decay or feedback,
    // with the other at 0, so each path is seen alone. A grey of 60 is 0.235, below the key of
    // 0.5.
    const struct {
        const char* what;
        Rgba current, history;
        float decay, feedback, key;
        Rgba want;
        int tolerance;
    } cases[] = {
        // 0.5 - 1/512 of full red.
        {"history fades", {0, 0, 0, 0}, {255, 0, 0, 255}, 0.5f, 0.0f, 0.0f, {127, 0, 0, 127}, 0},
        {"new frame covers history", {0, 0, 255, 255}, {255, 0, 0, 255}, 0.5f, 0.0f, 0.0f, {0, 0, 255, 255}, 0},
        // 0.6 of the faintest level would still round to 1 without the floor.
        {"a tail reaches exactly zero", {0, 0, 0, 0}, {1, 0, 0, 1}, 0.6f, 0.0f, 0.0f, {0, 0, 0, 0}, 0},
        {"bright history passes the key", {0, 0, 0, 0}, {255, 255, 255, 255}, 0.0f, 1.0f, 0.5f,
         {254, 254, 254, 254}, 1},
        {"dim history is keyed out", {0, 0, 0, 0}, {60, 60, 60, 255}, 0.0f, 1.0f, 0.5f, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        setTexel(0, c.current);
        setTexel(1, c.history);
        Rgba got = drawCentre([&] {
            program.Set("uCur", 0);
            program.Set("uPrev", 1);
            program.Set("uDecay", c.decay);
            program.Set("uFbDecay", 1.0f);
            program.Set("uFeedback", c.feedback);
            program.Set("uKey", c.key);
            // Zoom 1 and rotation 0 leave the echo in place, and a feedback decay of 1 does not
            // dim it, so the key alone decides what passes.
            program.Set("uZoom", 1.0f);
            program.Set("uRot", 0.0f);
            program.Set("uAspect", 1.0f);
        });
        expectNear(got, c.want, c.what, c.tolerance);
    }
}

}  // namespace
}  // namespace pl::test
