// A host may unload the plug-in file while a model load is still running on
// the loader thread. Unloading must wait for that load instead of pulling the
// code out from under it, must not deadlock, and the file must load again.
// Also when the host skips FF_DEINITIALISE and just unloads (dlclose,
// FreeLibrary): no crash and no hang, and the file still loads again.
#include "host/gl/gl_context.h"
#include "params/param_table.h"
#include "support/logo_files.h"
#include "support/plugin_file.h"
#include "support/plugin_module.h"

#include "ffgl/ffgl_abi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace pl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

// A file of this test's own in the temporary folder, removed afterwards.
fs::path tempFile(const char* suffix) {
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    return fs::temp_directory_path() / ("prismaloom-unload-" + std::to_string(stamp) + suffix);
}

// Waits, at most 5 s, until a thread of this process carries name (Linux
// names the plug-in's worker threads; elsewhere this returns at once).
void waitForThreadNamed(const char* name) {
#if defined(__linux__)
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#else
    (void)name;
#endif
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends the process with a HANG line when the guarded call has not returned
// in time: a deadlocked unload would otherwise stall the whole run silently.
class HangGuard {
public:
    HangGuard(const char* what, std::chrono::seconds limit)
        : watcher_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!returned_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "HANG: %s did not return within %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        returned_.notify_all();
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    bool done_ = false;
    std::thread watcher_;  // last: starts once the members above exist
};

class Unload : public ::testing::Test {
protected:
    void SetUp() override {
        // Unloading is only observable when nothing else in this process holds the file.
        if (test::isModuleLoaded(test::pluginFile()))
            GTEST_SKIP() << "another test in this process keeps the plug-in loaded";
        std::string error;
        context = host::GlContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
    }

    // Loads the file and returns its plugMain (null, with a failure recorded, when that fails).
    static FFPlugMainFunc load(void*& module) {
        std::string error;
        module = test::loadModule(test::pluginFile(), error);
        EXPECT_NE(module, nullptr) << error;
        if (module == nullptr) return nullptr;
        auto plugMain = reinterpret_cast<FFPlugMainFunc>(test::moduleSymbol(module, "plugMain"));
        EXPECT_NE(plugMain, nullptr);
        return plugMain;
    }

    // An instance sets the file parameter index to path `sets` times, the
    // background work gets `settle` to get going (from when its thread,
    // named worker, exists, where threads are named), and the instance goes.
    // The settle time must stay well under the work's own length: the model
    // loader has become fast enough to finish a big file in a few tenths of a
    // second, and work that is over leaves nothing to wait for.
    static void startWork(FFPlugMainFunc plugMain, FFUInt32 index, const std::string& path, int sets,
                          std::chrono::milliseconds settle, const char* worker = nullptr) {
        const FFGLViewportStruct viewport{0, 0, 64, 64};
        FFInstanceID instance = plugMain(FF_INSTANTIATE_GL, ffMixedFromPointer(&viewport), nullptr).PointerValue;
        ASSERT_NE(instance, nullptr);
        SetParameterStruct set{};
        set.ParameterNumber = index;
        set.NewParameterValue = ffMixedFromPointer(path.c_str());
        for (int i = 0; i < sets; ++i)
            ASSERT_EQ(plugMain(FF_SET_PARAMETER, ffMixedFromPointer(&set), instance).UIntValue, FF_SUCCESS);
        if (worker) waitForThreadNamed(worker);
        std::this_thread::sleep_for(settle);
        ASSERT_EQ(plugMain(FF_DEINSTANTIATE_GL, ffMixedFromUInt(0), instance).UIntValue, FF_SUCCESS);
    }

    // Twice: load the file, start the work, deinitialise mid-work and unload.
    // The work is waited for while the host deinitialises, outside the dynamic
    // loader's lock (the SVG decoder looks symbols up as it runs); the file then
    // unloads at once and really goes away. On Windows the plug-in pins its DLL
    // before it starts a thread (import/module_lifetime.h), so there the file
    // stays and the second round is a host loading it again after a
    // FF_DEINITIALISE. Each round gets a file of its own: a plug-in that
    // stayed loaded may still hold the first one in its cache.
    static void unloadMidWork(FFUInt32 index, const std::string (&paths)[2], int sets, const char* work,
                              std::chrono::milliseconds settle, const char* worker = nullptr) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            void* module = nullptr;
            FFPlugMainFunc plugMain = load(module);
            ASSERT_NE(plugMain, nullptr);
            startWork(plugMain, index, paths[round], sets, settle, worker);

            const auto start = Clock::now();
            {
                HangGuard guard("FF_DEINITIALISE and unloading", std::chrono::seconds(120));
                ASSERT_EQ(plugMain(FF_DEINITIALISE, ffMixedFromUInt(0), nullptr).UIntValue, FF_SUCCESS);
                EXPECT_TRUE(test::unloadModule(module));
            }
            const double seconds = secondsSince(start);
            EXPECT_LT(seconds, 60.0);
            EXPECT_GT(seconds, 0.05) << "the running " << work << " was waited for";
#if !defined(_WIN32)
            EXPECT_FALSE(test::isModuleLoaded(test::pluginFile())) << "the code is really gone";
#endif
        }
    }

    std::unique_ptr<host::GlContext> context;
};

TEST_F(Unload, UnloadWhileALoadRunsWaitsForItAndLoadsAgain) {
    const std::string models[2] = {host::utf8FromPath(tempFile("-1.stl")), host::utf8FromPath(tempFile("-2.stl"))};
    for (const std::string& model : models) writeSlowStl(host::pathFromUtf8(model), 600000);
    unloadMidWork(kModelFile, models, 1, "load", std::chrono::milliseconds(30), "pl-loader");
    for (const std::string& model : models) fs::remove(host::pathFromUtf8(model));
}

TEST_F(Unload, UnloadWhileALogoDecodesWaitsForItAndLoadsAgain) {
    const std::string logos[2] = {host::utf8FromPath(tempFile("-1.svg")), host::utf8FromPath(tempFile("-2.svg"))};
    for (const std::string& logo : logos) test::writeSlowSvg(logo);
    // A second quick change: the decoder never runs more than its two threads.
    // The drawing takes a few tenths of a second: the unload comes well inside it.
    unloadMidWork(kLogoFile, logos, 2, "decode", std::chrono::milliseconds(30), "pl-logo");
    for (const std::string& logo : logos) fs::remove(host::pathFromUtf8(logo));
}

// A host that never sends FF_DEINITIALISE (or crashes out of its own shutdown)
// unloads the file while the loader thread is mid-load. The unload call must
// come back, the process must live on while the load's thread finishes, and
// the file must load and draw again afterwards.
TEST_F(Unload, UnloadWithoutDeinitialiseMidLoadNeitherCrashesNorHangs) {
    const fs::path model = tempFile(".stl");
    writeSlowStl(model, 400000);
    void* module = nullptr;
    FFPlugMainFunc plugMain = load(module);
    ASSERT_NE(plugMain, nullptr);
    startWork(plugMain, kModelFile, host::utf8FromPath(model), 1, std::chrono::milliseconds(30), "pl-loader");

    const auto start = Clock::now();
    {
        HangGuard guard("unloading without FF_DEINITIALISE", std::chrono::seconds(120));
        EXPECT_TRUE(test::unloadModule(module));
    }
    const double unloadSeconds = secondsSince(start);
    EXPECT_LT(unloadSeconds, 60.0);
    // Had the code gone while the loader thread still ran it, the process
    // would die while the load goes on (well under 5 s); the file goes once
    // the work is done (Linux) or stays pinned for good (Windows).
    const auto waitStart = Clock::now();
    while (test::isModuleLoaded(test::pluginFile()) && secondsSince(waitStart) < 5.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("unloaded mid-load without FF_DEINITIALISE: the unload call took %.2f s; the file %s\n",
                unloadSeconds, test::isModuleLoaded(test::pluginFile()) ? "is still mapped after 5 s"
                                                                       : "went away");

    plugMain = load(module);
    ASSERT_NE(plugMain, nullptr);
    ASSERT_FALSE(host::isNullOrFailPointer(plugMain(FF_GET_INFO, ffMixedFromUInt(0), nullptr).PointerValue));
    ASSERT_EQ(plugMain(FF_INITIALISE_V2, ffMixedFromUInt(0), nullptr).UIntValue, FF_SUCCESS);
    std::string error;
    auto target = host::RenderTarget::create(64, 64, error);
    ASSERT_TRUE(target) << error;
    const FFGLViewportStruct viewport{0, 0, 64, 64};
    FFInstanceID instance = plugMain(FF_INSTANTIATE_GL, ffMixedFromPointer(&viewport), nullptr).PointerValue;
    ASSERT_FALSE(host::isNullOrFailPointer(instance));
    target->bind();
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target->framebuffer();
    EXPECT_EQ(plugMain(FF_PROCESS_OPENGL, ffMixedFromPointer(&frame), instance).UIntValue, FF_SUCCESS);
    EXPECT_EQ(plugMain(FF_DEINSTANTIATE_GL, ffMixedFromUInt(0), instance).UIntValue, FF_SUCCESS);
    target.reset();
    EXPECT_EQ(plugMain(FF_DEINITIALISE, ffMixedFromUInt(0), nullptr).UIntValue, FF_SUCCESS);
    EXPECT_TRUE(test::unloadModule(module));
    fs::remove(model);
}

}  // namespace
}  // namespace pl
