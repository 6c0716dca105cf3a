// Test fixture that plays the host: it loads the built plug-in file once per
// test binary, keeps a headless GL context current, and makes instances the
// way a host does (through plugMain only).
#pragma once

#include "host/gl/gl_context.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/plugin_library.h"
#include "support/plugin_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pl::test {

class HostFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        context = host::GlContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
        library = host::PluginLibrary::open(pluginFile(), error);
        ASSERT_TRUE(library) << error;
        ASSERT_TRUE(library->initialise());
    }

    static void TearDownTestSuite() {
        library.reset();
        context.reset();
    }

    std::unique_ptr<host::PluginInstance> instantiate(FFUInt32 width = 320, FFUInt32 height = 180) {
        std::string error;
        auto instance = host::PluginInstance::create(*library, width, height, error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }

    // One frame as a host draws it: the time, then ProcessOpenGL into target
    // with input (0: no input video) of the given size; the picture read back
    // (bottom row first).
    static std::vector<uint8_t> drawFrameInto(host::PluginInstance& instance, host::RenderTarget& target,
                                              double time, GLuint input = 0, int inputWidth = 64,
                                              int inputHeight = 36) {
        target.bind();
        FFGLTextureStruct texture{};
        texture.Width = texture.HardwareWidth = static_cast<FFUInt32>(inputWidth);
        texture.Height = texture.HardwareHeight = static_cast<FFUInt32>(inputHeight);
        texture.Handle = input;
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct frame{};
        frame.numInputTextures = input ? 1 : 0;
        frame.inputTextures = input ? inputs : nullptr;
        frame.HostFBO = target.framebuffer();
        library->callPtr(FF_SET_TIME, &time, instance.id());
        EXPECT_EQ(library->callPtr(FF_PROCESS_OPENGL, &frame, instance.id()).UIntValue, FF_SUCCESS);
        return target.readPixels();
    }

    // Indices of the parameters whose pending events carry flag, after taking them all.
    static std::set<FFUInt32> indicesWithFlag(const std::vector<ParamEventStruct>& events, FFUInt64 flag) {
        std::set<FFUInt32> indices;
        for (const ParamEventStruct& event : events)
            if (event.eventFlags & flag) indices.insert(event.ParameterNumber);
        return indices;
    }

    static inline std::unique_ptr<host::GlContext> context;
    static inline std::unique_ptr<host::PluginLibrary> library;
};

}  // namespace pl::test
