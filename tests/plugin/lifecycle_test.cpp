// Instance lifecycle in a real GL context: instantiate and deinstantiate
// through plugMain, frames drawn into a host framebuffer and read back, the
// host's GL state left as it was, and InitGL/DeInitGL sequences a host can
// cause (re-created instances, a second InitGL).
#include "support/gltf_file.h"
#include "support/host_fixture.h"
#include "support/video_texture.h"

#include "params/param_table.h"
#include "host/plugin_access/utf8_path.h"
#include "plugin/prismaloom.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace pl::test {
namespace {

// The GL state a host expects to find after each call into the plug-in.
struct HostGlState {
    GLint program, activeTexture, texture2D, vertexArray, arrayBuffer, drawFramebuffer, readFramebuffer;
    GLint viewport[4];
    GLboolean blend, depthTest, cullFace, scissor;

    static HostGlState read() {
        HostGlState s{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        s.blend = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        return s;
    }

    void expectEqual(const HostGlState& o, const char* when) const {
        SCOPED_TRACE(when);
        EXPECT_EQ(program, o.program);
        EXPECT_EQ(activeTexture, o.activeTexture);
        EXPECT_EQ(texture2D, o.texture2D);
        EXPECT_EQ(vertexArray, o.vertexArray);
        EXPECT_EQ(arrayBuffer, o.arrayBuffer);
        EXPECT_EQ(drawFramebuffer, o.drawFramebuffer);
        EXPECT_EQ(readFramebuffer, o.readFramebuffer);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>(o.viewport, o.viewport + 4));
        EXPECT_EQ(blend, o.blend);
        EXPECT_EQ(depthTest, o.depthTest);
        EXPECT_EQ(cullFace, o.cullFace);
        EXPECT_EQ(scissor, o.scissor);
    }
};

class Lifecycle : public HostFixture {
protected:
    // Draws one frame as a host does: its framebuffer and viewport bound, input 0 given.
    FFUInt32 drawFrame(host::PluginInstance& plugin, host::RenderTarget& target, GLuint inputTexture, int inputW,
                       int inputH) {
        target.bind();
        glViewport(0, 0, target.width(), target.height());
        FFGLTextureStruct input{};
        input.Width = static_cast<FFUInt32>(inputW);
        input.Height = static_cast<FFUInt32>(inputH);
        input.HardwareWidth = input.Width;
        input.HardwareHeight = input.Height;
        input.Handle = inputTexture;
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = inputTexture ? 1 : 0;
        frame.inputTextures = inputTexture ? inputs : nullptr;
        frame.HostFBO = target.framebuffer();
        const HostGlState before = HostGlState::read();
        FFUInt32 result = library->callPtr(FF_PROCESS_OPENGL, &frame, plugin.id()).UIntValue;
        HostGlState::read().expectEqual(before, "after a frame");
        return result;
    }
};

TEST_F(Lifecycle, InstantiationLeavesTheHostStateAlone) {
    const HostGlState before = HostGlState::read();
    {
        auto plugin = instantiate();
        ASSERT_TRUE(plugin);
        HostGlState::read().expectEqual(before, "after instantiate");
    }
    HostGlState::read().expectEqual(before, "after deinstantiate");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Lifecycle, FramesShowTheVideoAndRecreatedInstancesKeepWorking) {
    std::string error;
    auto target = host::RenderTarget::create(160, 90, error);
    ASSERT_TRUE(target) << error;
    const GLuint video = solidTexture(64, 36, {200, 40, 120, 255});

    for (int round = 0; round < 2; ++round) {  // hosts often destroy and re-create on resize
        SCOPED_TRACE(round);
        auto plugin = instantiate(160, 90);
        ASSERT_TRUE(plugin);
        // A small model over the Video background: the corners show the video.
        ASSERT_EQ(plugin->setFloat(kBackground, 0.0f), FF_SUCCESS);
        ASSERT_EQ(plugin->setFloat(kScale, 0.2f), FF_SUCCESS);
        ASSERT_EQ(drawFrame(*plugin, *target, video, 64, 36), FF_SUCCESS);
        std::vector<uint8_t> pixels = target->readPixels();
        const size_t corner = (size_t(2) * 160 + 2) * 4;
        EXPECT_EQ(pixels[corner + 0], 200);
        EXPECT_EQ(pixels[corner + 1], 40);
        EXPECT_EQ(pixels[corner + 2], 120);
        EXPECT_EQ(pixels[corner + 3], 255);

        // No video at all: a transparent background, still a success and no crash.
        ASSERT_EQ(drawFrame(*plugin, *target, 0, 0, 0), FF_SUCCESS);
        EXPECT_EQ(target->readPixels()[corner + 3], 0);
    }
    glDeleteTextures(1, &video);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Lifecycle, ModelFileChosenAfterTheFirstFrameResetsFolderAndShape) {
    std::string error;
    auto target = host::RenderTarget::create(32, 32, error);
    ASSERT_TRUE(target) << error;
    auto plugin = instantiate(32, 32);
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->setFloat(kShape, 12.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kFolder, 1.0f), FF_SUCCESS);
    ASSERT_EQ(drawFrame(*plugin, *target, 0, 0, 0), FF_SUCCESS);
    plugin->takeEvents();

    ASSERT_EQ(plugin->setText(kModelFile, "/tmp/some-model.glb"), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kShape), 0.0f);
    EXPECT_EQ(plugin->getFloat(kFolder), 0.0f);
    auto changed = indicesWithFlag(plugin->takeEvents(), FF_EVENT_FLAG_VALUE);
    EXPECT_EQ(changed, (std::set<FFUInt32>{kFolder, kShape}));
}

TEST_F(Lifecycle, CallsWithoutACurrentContextFailInsteadOfAborting) {
    auto plugin = instantiate(32, 32);
    ASSERT_TRUE(plugin);
    context->releaseCurrent();
    const FFGLViewportStruct viewport{0, 0, 32, 32};
    const FFMixed refused = library->callPtr(FF_INSTANTIATE_GL, &viewport);
    ProcessOpenGLStruct frame{};
    const FFUInt32 frameResult = library->callPtr(FF_PROCESS_OPENGL, &frame, plugin->id()).UIntValue;
    const FFUInt32 setResult = plugin->setFloat(kGlow, 0.5f);  // parameter calls need no context
    plugin.reset();  // deinstantiate without a context releases the CPU side only
    context->makeCurrent();
    EXPECT_TRUE(host::isFailedInstanceId(refused.PointerValue));
    EXPECT_EQ(frameResult, FF_FAIL);
    EXPECT_EQ(setResult, FF_SUCCESS);
    EXPECT_TRUE(instantiate()) << "the library still works once a context is back";
}

// InitGL twice and DeInitGL followed by InitGL, on the class itself: hosts
// reach these through their own call sequences, not through a single plugMain call.
TEST_F(Lifecycle, InitGLTwiceAndAfterDeInitGLRebuildsCleanly) {
    const HostGlState before = HostGlState::read();
    Prismaloom plugin;
    const FFGLViewportStruct viewport{0, 0, 64, 48};
    ASSERT_EQ(plugin.InitGL(&viewport), FF_SUCCESS);
    ASSERT_EQ(plugin.InitGL(&viewport), FF_SUCCESS);  // releases everything, then rebuilds
    ASSERT_EQ(plugin.DeInitGL(), FF_SUCCESS);
    ASSERT_EQ(plugin.InitGL(&viewport), FF_SUCCESS);
    EXPECT_EQ(plugin.currentViewport.width, 64u);
    EXPECT_EQ(plugin.currentViewport.height, 48u);
    HostGlState::read().expectEqual(before, "after InitGL sequences");

    // A frame after all that still draws.
    std::string error;
    auto target = host::RenderTarget::create(64, 48, error);
    ASSERT_TRUE(target) << error;
    target->bind();
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target->framebuffer();
    EXPECT_EQ(plugin.ProcessOpenGL(&frame), FF_SUCCESS);
    ASSERT_EQ(plugin.DeInitGL(), FF_SUCCESS);
    EXPECT_EQ(plugin.ProcessOpenGL(&frame), FF_FAIL) << "no frames without GL resources";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A host that re-creates its GL context calls DeInitGL and InitGL on the same
// instance: the model, already current, is uploaded again and its animation
// goes on from where it was instead of starting over.
TEST_F(Lifecycle, AGlContextRecreatedKeepsTheCurrentModelsAnimationClock) {
    // One triangle whose node slides along x over 100 s.
    GltfFile file;
    const int positions = file.addAccessor(file.addView(bytesOf(std::vector<float>{-1, -1, 0, 1, -1, 0, 0, 1, 0})),
                                           kFloat, 3, "VEC3", R"(,"min":[-1,-1,0],"max":[1,1,0])");
    const int times = file.addAccessor(file.addView(bytesOf(std::vector<float>{0.0f, 100.0f})), kFloat, 2, "SCALAR",
                                       R"(,"min":[0],"max":[100])");
    const int values = file.floats({0, 0, 0, 1, 0, 0}, "VEC3");
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(positions) +
                R"(}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0,"animations":[{"samplers":[{"input":)" +
                std::to_string(times) + R"(,"output":)" + std::to_string(values) +
                R"(}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}])";
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
        ("pl-clock-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".gltf");
    std::ofstream(path, std::ios::binary) << file.embedded();

    Prismaloom plugin;
    const FFGLViewportStruct viewport{0, 0, 32, 32};
    ASSERT_EQ(plugin.InitGL(&viewport), FF_SUCCESS);
    std::string error;
    auto target = host::RenderTarget::create(32, 32, error);
    ASSERT_TRUE(target) << error;
    target->bind();
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target->framebuffer();
    ASSERT_EQ(plugin.SetFloatParameter(kShape, 0.0f), FF_SUCCESS);
    ASSERT_EQ(plugin.SetTextParameter(kModelFile, host::utf8FromPath(path).c_str()), FF_SUCCESS);

    // Frames until the clock has run a while (the load itself takes a few).
    double hostTime = 0.0;
    auto drawFrame = [&] {
        hostTime += 1.0 / 60.0;
        plugin.SetTime(hostTime);
        EXPECT_EQ(plugin.ProcessOpenGL(&frame), FF_SUCCESS);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (plugin.animationClock() < 0.3f && std::chrono::steady_clock::now() < end) {
        drawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const float before = plugin.animationClock();
    ASSERT_GE(before, 0.3f) << "the animation runs";

    ASSERT_EQ(plugin.DeInitGL(), FF_SUCCESS);
    ASSERT_EQ(plugin.InitGL(&viewport), FF_SUCCESS);
    target->bind();
    drawFrame();
    EXPECT_GE(plugin.animationClock(), before) << "the clock went on instead of starting over";
    EXPECT_TRUE(plugin.currentModel()) << "the model is current again in the new context";

    ASSERT_EQ(plugin.DeInitGL(), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace pl::test
