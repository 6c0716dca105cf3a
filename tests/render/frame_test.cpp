// The whole frame through the built plug-in file, as a host drives it: a
// shape drawn over the host's framebuffer with the chosen background, and the
// host's GL state given back unchanged.
#include "support/host_fixture.h"
#include "support/video_texture.h"

#include "plugin/param_table.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace pl::test {
namespace {

constexpr int kWidth = 160, kHeight = 90;
constexpr uint32_t kTrailsParam = 102;  // "Trails"

using Rgba = std::array<int, 4>;

// Everything of the host's GL state a frame may touch.
struct HostState {
    GLint program, activeTexture, texture2D, vertexArray, drawFramebuffer, readFramebuffer;
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha, depthFunc, frontFace;
    GLint viewport[4];
    GLfloat clearColor[4];
    GLboolean blend, depthTest, cullFace, depthMask;

    static HostState read() {
        HostState s{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqAlpha);
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
        s.blend = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        return s;
    }

    void expectEqual(const HostState& o) const {
        EXPECT_EQ(program, o.program);
        EXPECT_EQ(activeTexture, o.activeTexture);
        EXPECT_EQ(texture2D, o.texture2D);
        EXPECT_EQ(vertexArray, o.vertexArray);
        EXPECT_EQ(drawFramebuffer, o.drawFramebuffer);
        EXPECT_EQ(readFramebuffer, o.readFramebuffer);
        EXPECT_EQ(blendSrcRgb, o.blendSrcRgb);
        EXPECT_EQ(blendDstRgb, o.blendDstRgb);
        EXPECT_EQ(blendSrcAlpha, o.blendSrcAlpha);
        EXPECT_EQ(blendDstAlpha, o.blendDstAlpha);
        EXPECT_EQ(blendEqRgb, o.blendEqRgb);
        EXPECT_EQ(blendEqAlpha, o.blendEqAlpha);
        EXPECT_EQ(depthFunc, o.depthFunc);
        EXPECT_EQ(frontFace, o.frontFace);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], o.viewport[i]) << "viewport " << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(clearColor[i], o.clearColor[i]) << "clear colour " << i;
        EXPECT_EQ(blend, o.blend);
        EXPECT_EQ(depthTest, o.depthTest);
        EXPECT_EQ(cullFace, o.cullFace);
        EXPECT_EQ(depthMask, o.depthMask);
    }
};

class Frame : public HostFixture {
protected:
    static void SetUpTestSuite() {
        // Frames follow the host's clock, so every run draws the same pictures.
        setenv("PL_OFFLINE", "1", 1);
        HostFixture::SetUpTestSuite();
    }

    void SetUp() override {
        std::string error;
        target = host::RenderTarget::create(kWidth, kHeight, error);
        ASSERT_TRUE(target) << error;
        plugin = instantiate(kWidth, kHeight);
        ASSERT_TRUE(plugin);
        // A red Cube drawn without lighting.
        set({{kShape, 1.0f}, {kRenderMode, 9.0f}, {kSurface, 1.0f}, {kColor, 0.0f}, {kColorSat, 1.0f},
             {kColorBri, 1.0f}, {kColorAlpha, 1.0f}});
    }

    void TearDown() override {
        plugin.reset();
        if (video) glDeleteTextures(1, &video);
        target.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void set(std::initializer_list<std::pair<uint32_t, float>> values) {
        for (const auto& [index, value] : values) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS) << index;
    }

    // One frame as a host draws it; the picture read back.
    std::vector<uint8_t> drawFrame(GLuint input = 0) {
        target->bind();
        FFGLTextureStruct texture{};
        texture.Width = texture.HardwareWidth = 64;
        texture.Height = texture.HardwareHeight = 36;
        texture.Handle = input;
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = input ? 1 : 0;
        frame.inputTextures = input ? inputs : nullptr;
        frame.HostFBO = target->framebuffer();
        library->callPtr(FF_SET_TIME, &frameTime, plugin->id());
        frameTime += 1.0 / 60.0;
        EXPECT_EQ(library->callPtr(FF_PROCESS_OPENGL, &frame, plugin->id()).UIntValue, FF_SUCCESS);
        return target->readPixels();
    }

    static Rgba pixel(const std::vector<uint8_t>& pixels, int x, int y) {
        const size_t at = (size_t(y) * kWidth + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    static std::array<Rgba, 4> corners(const std::vector<uint8_t>& pixels) {
        return {pixel(pixels, 1, 1), pixel(pixels, kWidth - 2, 1), pixel(pixels, 1, kHeight - 2),
                pixel(pixels, kWidth - 2, kHeight - 2)};
    }
    static void expectNear(const Rgba& actual, const Rgba& expected, int tolerance, const char* what) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance)
                << what << " channel " << c << " is (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                << ", " << actual[3] << ")";
    }

    std::unique_ptr<host::RenderTarget> target;
    std::unique_ptr<host::PluginInstance> plugin;
    GLuint video = 0;
    double frameTime = 0.0;
};

TEST_F(Frame, BackgroundDecidesWhatSurroundsTheModel) {
    video = solidTexture(64, 36, {30, 160, 90, 255});
    struct Case {
        const char* name;
        float background;
        Rgba corner;
    };
    const Case cases[] = {
        {"Black", 2.0f, {0, 0, 0, 255}},
        {"Transparent", 1.0f, {0, 0, 0, 0}},
        {"Video", 0.0f, {30, 160, 90, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{kBackground, c.background}});
        const std::vector<uint8_t> pixels = drawFrame(video);
        expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2, "centre");
        for (const Rgba& corner : corners(pixels)) expectNear(corner, c.corner, 2, "corner");
    }
}

TEST_F(Frame, VideoBackgroundWithoutInputIsTransparent) {
    set({{kBackground, 0.0f}});
    const std::vector<uint8_t> pixels = drawFrame();
    expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2, "centre");
    for (const Rgba& corner : corners(pixels)) expectNear(corner, {0, 0, 0, 0}, 0, "corner");
}

TEST_F(Frame, NormalsModeColoursTheFrontFaceByItsFacing) {
    set({{kRenderMode, 8.0f}, {kBackground, 2.0f}});
    const std::vector<uint8_t> pixels = drawFrame();
    // The front face points at the viewer (+Z): (0.5, 0.5, 1).
    expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {128, 128, 255, 255}, 3, "front face");
}

TEST_F(Frame, CentreOfTheFrontFaceByModeAndOpacity) {
    // On a transparent background the centre pixel is the middle of the Cube's front face.
    struct Case {
        const char* name;
        float mode, opacity;
        Rgba centre;
        int tolerance;
    };
    const Case cases[] = {
        {"Unlit, full opacity", 9.0f, 1.0f, {255, 0, 0, 255}, 2},
        {"Unlit, half opacity", 9.0f, 0.5f, {128, 0, 0, 128}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{kBackground, 1.0f}, {kRenderMode, c.mode}, {kModelOpacity, c.opacity}});
        expectNear(pixel(drawFrame(), kWidth / 2, kHeight / 2), c.centre, c.tolerance, "centre");
    }
}

TEST_F(Frame, TrailsKeepTheLastFrameAfterTheModelMoves) {
    set({{kBackground, 1.0f}, {kTrailsParam, 1.0f}});
    for (int i = 0; i < 3; ++i) drawFrame();
    set({{kPositionX, 3.0f}});  // the Cube leaves the centre
    const Rgba centre = pixel(drawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 150) << "the old picture fades slowly with full Trails";
    EXPECT_GT(centre[3], 150);

    set({{kTrailsParam, 0.0f}});
    const Rgba without = pixel(drawFrame(), kWidth / 2, kHeight / 2);
    expectNear(without, {0, 0, 0, 0}, 0, "no trails");
}

TEST_F(Frame, HostStateReadsTheSameAfterTheFrame) {
    video = solidTexture(64, 36, {30, 160, 90, 255});
    set({{kGlow, 0.5f}, {kTrailsParam, 0.5f}});  // every pass runs
    target->bind();
    // A host in an unusual state: every setting the frame changes set away from its default.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glViewport(0, 0, kWidth, kHeight);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const HostState before = HostState::read();
        FFGLTextureStruct texture{64, 36, 64, 36, video};
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct frame{1, inputs, target->framebuffer()};
        ASSERT_EQ(library->callPtr(FF_PROCESS_OPENGL, &frame, plugin->id()).UIntValue, FF_SUCCESS);
        HostState::read().expectEqual(before);
    }
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
}  // namespace pl::test
