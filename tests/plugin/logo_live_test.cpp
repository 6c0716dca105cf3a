// The logo while frames run live (no offline waiting): the decode happens
// beside the frames, the previous logo stays until the new picture is ready,
// and of two quick choices only the second is ever shown. Where the plug-in
// has no SVG renderer (Windows, or Linux without librsvg), an SVG logo says
// so in the host's log.
#include "support/host_fixture.h"
#include "support/logo_files.h"

#include "params/param_table.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 96;

// Whether the plug-in can draw SVG here: it looks librsvg up at run time, as
// this does.
bool svgRendererHere() {
#if defined(_WIN32)
    return false;
#else
    return dlopen("librsvg-2.so.2", RTLD_LAZY | RTLD_NODELETE) != nullptr;
#endif
}

class LogoLive : public HostFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(std::getenv("PL_OFFLINE"), nullptr) << "these frames must run live";
        const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        folder = fs::temp_directory_path() / ("pl-logo-live-" + std::to_string(stamp));
        fs::create_directories(folder);
        writeLogoSpotModel(file("spot.gltf"));
        std::string error;
        target = host::RenderTarget::create(kSide, kSide, error);
        ASSERT_TRUE(target) << error;
        plugin = instantiate(kSide, kSide);
        ASSERT_TRUE(plugin);
        for (const auto& [index, value] : {std::pair{kShape, 0.0f}, {kSpinY, 0.0f}, {kRenderMode, 9.0f},
                                           {kSurface, 1.0f}, {kColorBri, 0.3f}, {kBackground, 2.0f}})
            ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
        ASSERT_EQ(plugin->setText(kModelFile, file("spot.gltf").c_str()), FF_SUCCESS);
    }
    void TearDown() override {
        plugin.reset();
        target.reset();
        fs::remove_all(folder);
    }

    std::string file(const std::string& name) const { return (folder / name).string(); }

    // The colour in the middle of the picture (the logo's middle).
    std::array<int, 3> centre() {
        const std::vector<uint8_t> pixels = drawFrameInto(*plugin, *target, 0.0);
        const size_t at = (static_cast<size_t>(kSide / 2) * kSide + kSide / 2) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Draws frames until the centre passes the check or 20 s pass; every
    // centre seen goes to seen.
    bool drawUntil(const std::function<bool(const std::array<int, 3>&)>& check,
                   const std::function<void(const std::array<int, 3>&)>& seen = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::array<int, 3> c = centre();
            if (seen) seen(c);
            if (check(c)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    fs::path folder;
    std::unique_ptr<host::RenderTarget> target;
    std::unique_ptr<host::PluginInstance> plugin;
};

bool isGreen(const std::array<int, 3>& c) { return c[1] > 200 && c[0] < 60 && c[2] < 60; }
bool isBlue(const std::array<int, 3>& c) { return c[2] > 200 && c[0] < 60 && c[1] < 60; }
bool isMagenta(const std::array<int, 3>& c) { return c[0] > 200 && c[2] > 200 && c[1] < 60; }

TEST_F(LogoLive, ThePreviousLogoStaysUntilTheNewOneIsReadyAndOnlyTheLastChoiceShows) {
    const uint8_t green[4] = {0, 255, 0, 255}, magenta[4] = {255, 0, 255, 255};
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 64, green));
    ASSERT_TRUE(writeSolidPng(file("magenta.png"), 64, 64, magenta));
    // A slow SVG where there is an SVG renderer, a slow PNG elsewhere.
    const std::string slowBlue = file(svgRendererHere() ? "slow-blue.svg" : "slow-blue.png");
    if (svgRendererHere()) {
        writeSlowSvg(slowBlue);
    } else {
        ASSERT_TRUE(writeSlowPng(slowBlue));
    }
    ASSERT_EQ(plugin->setText(kLogoFile, file("green.png").c_str()), FF_SUCCESS);
    ASSERT_TRUE(drawUntil(isGreen)) << "the first logo arrives";

    // A slow picture is chosen: the frames keep the green logo meanwhile.
    ASSERT_EQ(plugin->setText(kLogoFile, slowBlue.c_str()), FF_SUCCESS);
    EXPECT_TRUE(isGreen(centre())) << "the previous logo stays while the new one decodes";

    // Changed again before the slow one is done: only the last choice shows.
    ASSERT_EQ(plugin->setText(kLogoFile, file("magenta.png").c_str()), FF_SUCCESS);
    bool blueSeen = false;
    EXPECT_TRUE(drawUntil(isMagenta, [&](const std::array<int, 3>& c) { blueSeen = blueSeen || isBlue(c); }));
    EXPECT_FALSE(blueSeen) << "the replaced picture never shows";
    // Let the slow decode finish: the picture stays magenta.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(isMagenta(centre()));
}

std::mutex logMutex;
std::vector<std::string> logLines;
void keepLogLine(const char* line) {
    std::lock_guard lock(logMutex);
    logLines.emplace_back(line);
}
bool logMentions(const char* text, const char* also) {
    std::lock_guard lock(logMutex);
    for (const std::string& line : logLines)
        if (line.find(text) != std::string::npos && line.find(also) != std::string::npos) return true;
    return false;
}

// Without librsvg (always on Windows): an SVG logo is refused with a line in
// the host's log that says SVG is what cannot be shown and what to do, and
// the frames go on without a logo, as for any picture that cannot be read.
TEST_F(LogoLive, AnSvgLogoWithoutLibrsvgSaysWhyItIsNotShown) {
    if (svgRendererHere()) GTEST_SKIP() << "librsvg is installed here; tools/check-bundle.sh runs this without it";
    const uint8_t green[4] = {0, 255, 0, 255};
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 64, green));
    writeSolidSvg(file("blue.svg"), 64, 64, "#0000ff");
    ASSERT_EQ(plugin->setText(kLogoFile, file("green.png").c_str()), FF_SUCCESS);
    ASSERT_TRUE(drawUntil(isGreen)) << "the first logo arrives";

    library->setLogCallback(keepLogLine);
    ASSERT_EQ(plugin->setText(kLogoFile, file("blue.svg").c_str()), FF_SUCCESS);
    bool blueSeen = false;
    const bool said = drawUntil([](const std::array<int, 3>&) { return logMentions("logo not shown", "SVG"); },
                                [&](const std::array<int, 3>& c) { blueSeen = blueSeen || isBlue(c); });
    const std::array<int, 3> after = centre();
    library->setLogCallback(nullptr);
    EXPECT_TRUE(said) << "no log line says the SVG logo is not shown";
    EXPECT_FALSE(blueSeen);
    EXPECT_FALSE(isGreen(after) || isBlue(after)) << "the refused picture takes the old logo away";
}
}  // namespace
}  // namespace pl::test
