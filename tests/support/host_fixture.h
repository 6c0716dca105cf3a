// Test fixture that plays the host: it loads the built plug-in file once per
// test binary, keeps a headless GL context current, and makes instances the
// way a host does (through plugMain only).
#pragma once

#include "host/egl_context.h"
#include "host/instance.h"
#include "host/plugin_library.h"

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
        context = host::EglContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
        library = host::PluginLibrary::open(PL_PLUGIN_FILE, error);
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

    // Indices of the parameters whose pending events carry flag, after taking them all.
    static std::set<FFUInt32> indicesWithFlag(const std::vector<ParamEventStruct>& events, FFUInt64 flag) {
        std::set<FFUInt32> indices;
        for (const ParamEventStruct& event : events)
            if (event.eventFlags & flag) indices.insert(event.ParameterNumber);
        return indices;
    }

    static inline std::unique_ptr<host::EglContext> context;
    static inline std::unique_ptr<host::PluginLibrary> library;
};

}  // namespace pl::test
