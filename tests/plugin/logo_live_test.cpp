// The logo while frames run live (no offline waiting): the decode happens
// beside the frames, the previous logo stays until the new picture is ready,
// and of two quick choices only the second is ever shown. SVG logos on every
// platform: one prints like the PNG of the same drawing on a library model,
// and broken, empty, huge and hostile ones take the logo away and nothing else.
#include "support/host_fixture.h"
#include "support/logo_files.h"

#include "params/param_table.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 96;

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
    const std::string slowBlue = file("slow-blue.png");
    ASSERT_TRUE(writeSlowPng(slowBlue));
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

// Each refused SVG document, and a raster picture over the 2^27-pixel guard,
// takes the old logo away on its own, the model goes on being drawn, and a
// good logo shows again afterwards.
TEST_F(LogoLive, BrokenEmptyHugeAndHostileLogosFailWithoutHarm) {
    const uint8_t green[4] = {0, 255, 0, 255};
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 64, green));
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">";
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"broken", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect width=\"64\" he"},
        {"empty", ""},
        {"no size", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
        {"over 4 MB", open + "<path d=\"M0 0" + repeat(" l1 1 -1 0", 500000) + "\"/></svg>"},
        {"hostile: tiny dashes", open + "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"none\" stroke=\"blue\" "
                                        "stroke-dasharray=\"0.00001\"/></svg>"},
        {"hostile: full-size layers", open + repeat("<rect width=\"64\" height=\"64\" fill=\"blue\"/>", 300) + "</svg>"},
        {"hostile: coordinates past float", open + "<rect x=\"1e39\" width=\"10\" height=\"10\"/></svg>"},
        // An uncompressed TGA header claiming 16384 x 8193 pixels, one row over the guard.
        {"raster over 2^27 pixels", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\0\x40\x01\x20\x20\x28", 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file("bad.svg"), std::ios::binary) << c.text;
        ASSERT_EQ(plugin->setText(kLogoFile, file("green.png").c_str()), FF_SUCCESS);
        ASSERT_TRUE(drawUntil(isGreen)) << "the good logo arrives";
        ASSERT_EQ(plugin->setText(kLogoFile, file("bad.svg").c_str()), FF_SUCCESS);
        bool blueSeen = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(drawUntil([](const std::array<int, 3>& seen) { return !isGreen(seen); },
                              [&](const std::array<int, 3>& seen) { blueSeen = blueSeen || isBlue(seen); }))
            << "the refused picture takes the old logo away";
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
        EXPECT_FALSE(blueSeen);
        const std::array<int, 3> after = centre();
        EXPECT_GT(after[0] + after[1] + after[2], 30) << "the model is still drawn";
    }
    ASSERT_EQ(plugin->setText(kLogoFile, file("green.png").c_str()), FF_SUCCESS);
    EXPECT_TRUE(drawUntil(isGreen)) << "a good logo shows again";
}

// The label of the Vinyl Record library model printed from an SVG and from
// the PNG of the same drawing: the frames agree within the small differences
// of two rasterisations of one picture.
TEST_F(LogoLive, AnSvgLogoOnTheVinylRecordMatchesThePngOfTheSameDrawing) {
    constexpr float kVinylRecord = 9.0f + 20.0f;  // the first library entry is option 9
    const uint8_t magenta[4] = {255, 0, 255, 255};
    ASSERT_TRUE(writeSolidPng(file("magenta.png"), 16, 16, magenta));
    ASSERT_TRUE(writeQuadrantsPng(file("quadrants.png"), 512));
    writeQuadrantsSvg(file("quadrants.svg"), 512);
    ASSERT_EQ(plugin->setText(kModelFile, ""), FF_SUCCESS);
    for (const auto& [index, value] : {std::pair{kShape, kVinylRecord}, {kRenderMode, 0.0f}, {kRotateX, 0.0f}})
        ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);

    // A frame once the picture has landed: a magenta logo first, so the
    // frames show when the next picture has replaced it; then two equal frames.
    auto countMagenta = [](const std::vector<uint8_t>& pixels) {
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) count += pixels[i] > 100 && pixels[i + 2] > 100 && pixels[i + 1] < 40;
        return count;
    };
    auto settle = [&](const std::string& path, const std::function<bool(const std::vector<uint8_t>&)>& ready) {
        EXPECT_EQ(plugin->setText(kLogoFile, path.c_str()), FF_SUCCESS);
        std::vector<uint8_t> previous;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            std::vector<uint8_t> pixels = drawFrameInto(*plugin, *target, 0.0);
            if (ready(pixels) && pixels == previous) return pixels;
            previous = std::move(pixels);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << path << " never settled";
        return previous;
    };
    const std::vector<uint8_t> withMagenta =
        settle(file("magenta.png"), [&](const std::vector<uint8_t>& p) { return countMagenta(p) > 100; });
    const std::vector<uint8_t> fromPng =
        settle(file("quadrants.png"), [&](const std::vector<uint8_t>& p) { return countMagenta(p) == 0; });
    settle(file("magenta.png"), [&](const std::vector<uint8_t>& p) { return countMagenta(p) > 100; });
    const std::vector<uint8_t> fromSvg =
        settle(file("quadrants.svg"), [&](const std::vector<uint8_t>& p) { return countMagenta(p) == 0; });

    // The label shows: many pixels changed from the magenta logo's frame.
    int labelPixels = 0;
    for (size_t i = 0; i < fromPng.size(); i += 4)
        labelPixels += std::abs(int(fromPng[i + 1]) - int(withMagenta[i + 1])) > 60;
    EXPECT_GT(labelPixels, 100) << "the logo is printed on the record";
    // SVG against PNG: nearly every pixel within a few steps; the rest on the
    // quadrants' and the disc's edges.
    int far = 0;
    double total = 0.0;
    for (size_t i = 0; i < fromPng.size(); ++i) {
        const int difference = std::abs(int(fromPng[i]) - int(fromSvg[i]));
        total += difference;
        far += difference > 24;
    }
    EXPECT_LT(total / double(fromPng.size()), 1.0) << "mean difference per channel";
    EXPECT_LT(far, int(fromPng.size() / 100)) << "channels more than 24 steps apart";
}

}  // namespace
}  // namespace pl::test
