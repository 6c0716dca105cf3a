// A host may unload the plug-in file while a model load is still running on
// the loader thread. Unloading must wait for that load instead of pulling the
// code out from under it, must not deadlock, and the file must load again.
#include "host/egl_context.h"
#include "plugin/param_table.h"
#include "support/logo_files.h"

#include "ffgl/ffgl_abi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace pl {
namespace {

namespace fs = std::filesystem;

// A binary STL big enough that reading and building it takes a while.
void writeSlowStl(const fs::path& path, uint32_t facets) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    out.write(reinterpret_cast<const char*>(&facets), 4);
    char record[50] = {};
    for (uint32_t f = 0; f < facets; ++f) {
        const float x = float(f % 700), y = float(f / 700);
        const float corners[9] = {x, y, 0.1f * float(f % 7), x + 1, y, 0, x, y + 1, 0.05f * float(f % 5)};
        std::memcpy(record + 12, corners, sizeof corners);
        out.write(record, 50);
    }
}

class Unload : public ::testing::Test {
protected:
    void SetUp() override {
        // Unloading is only observable when nothing else in this process holds the file.
        if (void* held = dlopen(PL_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(held);
            GTEST_SKIP() << "another test in this process keeps the plug-in loaded";
        }
        std::string error;
        context = host::EglContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
    }

    // Twice: load the file, set the file parameter index to path `sets` times,
    // let the background work start, tear everything down mid-work and unload.
    // The work is waited for while the host deinitialises, outside the dynamic
    // loader's lock (the SVG decoder looks symbols up as it runs); the file then
    // unloads at once and really goes away.
    static void unloadMidWork(FFUInt32 index, const std::string& path, int sets, const char* work) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            void* handle = dlopen(PL_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle, nullptr) << dlerror();
            auto plugMain = reinterpret_cast<FFPlugMainFunc>(dlsym(handle, "plugMain"));
            ASSERT_NE(plugMain, nullptr);

            const FFGLViewportStruct viewport{0, 0, 64, 64};
            FFInstanceID instance = plugMain(FF_INSTANTIATE_GL, ffMixedFromPointer(&viewport), nullptr).PointerValue;
            ASSERT_NE(instance, nullptr);
            SetParameterStruct set{};
            set.ParameterNumber = index;
            set.NewParameterValue = ffMixedFromPointer(path.c_str());
            for (int i = 0; i < sets; ++i)
                ASSERT_EQ(plugMain(FF_SET_PARAMETER, ffMixedFromPointer(&set), instance).UIntValue, FF_SUCCESS);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ASSERT_EQ(plugMain(FF_DEINSTANTIATE_GL, ffMixedFromUInt(0), instance).UIntValue, FF_SUCCESS);

            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(plugMain(FF_DEINITIALISE, ffMixedFromUInt(0), nullptr).UIntValue, FF_SUCCESS);
            EXPECT_EQ(dlclose(handle), 0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 60.0);
            EXPECT_GT(seconds, 0.05) << "the running " << work << " was waited for";
            EXPECT_EQ(dlopen(PL_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the code is really gone";
        }
    }

    std::unique_ptr<host::EglContext> context;
};

TEST_F(Unload, DlcloseWhileALoadRunsWaitsForItAndLoadsAgain) {
    const fs::path model = fs::temp_directory_path() / ("prismaloom-unload-" + std::to_string(::getpid()) + ".stl");
    writeSlowStl(model, 400000);
    unloadMidWork(kModelFile, model.string(), 1, "load");
    fs::remove(model);
}

TEST_F(Unload, DlcloseWhileALogoDecodesWaitsForItAndLoadsAgain) {
    const fs::path logo = fs::temp_directory_path() / ("prismaloom-unload-" + std::to_string(::getpid()) + ".svg");
    test::writeSlowSvg(logo.string());
    // A second quick change: the decoder never runs more than its two threads.
    unloadMidWork(kLogoFile, logo.string(), 2, "decode");
    fs::remove(logo);
}

}  // namespace
}  // namespace pl
