// A loaded model drawn in Wireframe while its clean wire is still being
// derived, and after it arrived: the plug-in object in a headless GL context,
// drawing live (frames never wait for loads), with the real loader whose
// derivation the test holds through its hook. Before, the frame must look
// exactly like the same mesh from a file that asks for no clean wire (the main
// set as the wire, not nothing and not half a set); after, like the finished
// model drawn by a fresh instance.
#include "host/gl/gl_context.h"
#include "host/gl/render_target.h"
#include "loading/model_loader_testing.h"
#include "params/param_table.h"
#include "plugin/prismaloom.h"
#include "support/gltf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace pl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 256, kHeight = 192;

// A UV sphere of 96 x 192 quads (36,864 triangles): dense enough that its
// clean wire (about 2,800 triangles) leaves visibly more background between
// the lines. extras go into the scene.
void writeSphereGlb(const fs::path& path, const std::string& sceneExtras) {
    constexpr int kRings = 96, kSegments = 192;
    std::vector<float> positions;
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s) {
            const double theta = M_PI * r / kRings, phi = 2.0 * M_PI * s / kSegments;
            positions.insert(positions.end(), {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                                               float(std::sin(theta) * std::sin(phi))});
        }
    std::vector<uint32_t> indices;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const uint32_t a = uint32_t(r * (kSegments + 1) + s), b = a + 1, c = a + kSegments + 1, d = c + 1;
            if (r > 0) indices.insert(indices.end(), {a, c, b});
            if (r + 1 < kRings) indices.insert(indices.end(), {b, c, d});
        }
    test::GltfFile file;
    const int position = file.floats(positions, "VEC3");
    const int index = file.addAccessor(file.addView(test::bytesOf(indices)), test::kUnsignedInt, indices.size(),
                                       "SCALAR");
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(position) +
                R"(},"indices":)" + std::to_string(index) + R"(}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0])" +
                sceneExtras + R"(}],"scene":0)";
    std::ofstream(path, std::ios::binary) << file.glb();
}

// Holds the loader's helper before deriving one file's sets until released.
class DeriveGate {
public:
    explicit DeriveGate(std::string heldPath) : held(std::move(heldPath)) {
        testing::setBeforeDeriveHook([this](const std::string& path) {
            if (path != held) return;
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        });
    }
    ~DeriveGate() {
        release();
        testing::setBeforeDeriveHook({});
    }
    bool holding() {
        std::lock_guard lock(mutex);
        return entered && !released;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::string held;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
};

// The share of the middle of the drawing (the central half of the box around
// every lit pixel) darker than half its brightest pixel: the gaps between lines.
double gapShare(const std::vector<uint8_t>& rgba) {
    auto brightness = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
        return p[0] + p[1] + p[2];
    };
    int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (brightness(x, y) > 60) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < x0) return 0.0;
    const int left = x0 + (x1 - x0) / 4, right = x1 - (x1 - x0) / 4, bottom = y0 + (y1 - y0) / 4,
              top = y1 - (y1 - y0) / 4;
    int brightest = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x) brightest = std::max(brightest, brightness(x, y));
    size_t gaps = 0, all = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x, ++all) gaps += brightness(x, y) * 2 < brightest;
    return double(gaps) / double(all);
}

size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        differing += std::memcmp(&a[i], &b[i], 3) != 0;
    return differing;
}

class LateWireFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("PL_OFFLINE");  // live: the frames must not wait for the held derivation
        std::string error;
        context = host::GlContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
        target = host::RenderTarget::create(kWidth, kHeight, error);
        ASSERT_TRUE(target) << error;
    }
    static void TearDownTestSuite() {
        target.reset();
        context.reset();
    }
    void SetUp() override {
        dir = fs::temp_directory_path() / ("prismaloom-late-wire-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // An instance drawing file in Wireframe, white on black, standing still.
    std::unique_ptr<Prismaloom> instanceFor(const std::string& file) {
        auto plugin = std::make_unique<Prismaloom>();
        FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        EXPECT_EQ(plugin->InitGL(&viewport), FF_SUCCESS);
        const std::pair<uint32_t, float> look[] = {{kRenderMode, 2.0f}, {kSurface, 1.0f},   {kSpinY, 0.0f},
                                                   {kModelFade, 0.0f},  {kBackground, 2.0f}, {kAntialias, 0.0f}};
        for (const auto& [index, value] : look) plugin->SetFloatParameter(index, value);
        plugin->SetTextParameter(kModelFile, file.c_str());
        return plugin;
    }

    // One frame into the target, read back; fails the test on a frame that
    // took long enough to be a wait for the loader.
    std::vector<uint8_t> draw(Prismaloom& plugin) {
        target->bind();
        plugin.SetTime(time += 1.0 / 60.0);
        ProcessOpenGLStruct frame{0, nullptr, target->framebuffer()};
        const Clock::time_point start = Clock::now();
        plugin.ProcessOpenGL(&frame);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0) << "a frame waited";
        return target->readPixels();
    }

    // Frames until until() holds (at most 20 s); the last frame's pixels.
    std::vector<uint8_t> drawUntil(Prismaloom& plugin, const std::function<bool()>& until) {
        std::vector<uint8_t> pixels = draw(plugin);
        for (const Clock::time_point start = Clock::now();
             !until() && Clock::now() - start < std::chrono::seconds(20);) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pixels = draw(plugin);
        }
        return pixels;
    }

    static bool shows(const Prismaloom& plugin) { return plugin.modelStatus().find("tris") != std::string::npos; }

    static inline std::unique_ptr<host::GlContext> context;
    static inline std::unique_ptr<host::RenderTarget> target;
    fs::path dir;
    double time = 0.0;
};

TEST_F(LateWireFrame, DrawsTheMainSetUntilTheCleanWireArrivesThenTheCleanWire) {
    const std::string late = (dir / "late.glb").string(), plain = (dir / "plain.glb").string();
    writeSphereGlb(late, "");
    writeSphereGlb(plain, R"(,"extras":{"prismaloom_wire":"full"})");

    std::vector<uint8_t> before, after;
    {
        DeriveGate gate(late);
        auto plugin = instanceFor(late);
        before = drawUntil(*plugin, [&] { return shows(*plugin); });
        ASSERT_TRUE(shows(*plugin)) << plugin->modelStatus();
        ASSERT_TRUE(gate.holding()) << "the model must be on screen before its derived sets exist";
        EXPECT_TRUE(plugin->currentModel()->derivedSetsPending());

        gate.release();
        after = drawUntil(*plugin, [&] { return !plugin->currentModel()->derivedSetsPending(); });
        after = draw(*plugin);  // the frame after publication has taken the sets up
        plugin->DeInitGL();
    }

    // Before: the main set as the wire, exactly as a model without a clean wire draws.
    auto withoutCleanWire = instanceFor(plain);
    const std::vector<uint8_t> reference = drawUntil(*withoutCleanWire, [&] {
        return shows(*withoutCleanWire) && !withoutCleanWire->currentModel()->derivedSetsPending();
    });
    withoutCleanWire->DeInitGL();
    EXPECT_EQ(differingPixels(before, reference), 0u);

    // After: the finished model, as a new instance gets it from the cache.
    auto finished = instanceFor(late);
    const std::vector<uint8_t> finishedPicture = drawUntil(*finished, [&] { return shows(*finished); });
    EXPECT_FALSE(finished->currentModel()->derivedSetsPending());
    finished->DeInitGL();
    EXPECT_EQ(differingPixels(after, finishedPicture), 0u);

    // And a viewer tells them apart: the dense main set fills the sphere's
    // middle evenly, the clean wire leaves open gaps between its lines.
    EXPECT_LT(gapShare(before), 0.01);
    EXPECT_GT(gapShare(after), 0.1);
}

}  // namespace
}  // namespace pl
