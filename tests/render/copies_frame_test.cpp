// Copies and motion through the built plug-in file, as a host drives it:
// the Multiply layouts seen as separate blobs, Fit In Frame keeping a grid
// inside the picture, the model's spin and Freeze, Face Front and Burst.
#include "support/host_fixture.h"

#include "copies/copy_layout.h"
#include "plugin/param_table.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace pl::test {
namespace {

class CopiesFrame : public HostFixture {
protected:
    static void SetUpTestSuite() {
        setenv("PL_OFFLINE", "1", 1);  // frames follow the host's clock
        HostFixture::SetUpTestSuite();
    }

    // An instance drawing unlit red copies on black, seen straight on.
    void open(int w, int h) {
        width = w;
        height = h;
        std::string error;
        target = host::RenderTarget::create(width, height, error);
        ASSERT_TRUE(target) << error;
        plugin = instantiate(static_cast<FFUInt32>(width), static_cast<FFUInt32>(height));
        ASSERT_TRUE(plugin);
        set({{kShape, 1.0f}, {kRenderMode, 9.0f}, {kSurface, 1.0f}, {kColor, 0.0f}, {kColorSat, 1.0f},
             {kColorBri, 1.0f}, {kColorAlpha, 1.0f}, {kBackground, 2.0f}, {kTilt, 0.0f}});
    }

    void TearDown() override {
        plugin.reset();
        target.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void set(std::initializer_list<std::pair<uint32_t, float>> values) {
        for (const auto& [index, value] : values) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS) << index;
    }

    // An event parameter pressed and released between two frames.
    void press(uint32_t index) { set({{index, 1.0f}, {index, 0.0f}}); }

    std::vector<uint8_t> draw() {
        const double time = frameTime;
        frameTime += 1.0 / 60.0;
        return drawFrameInto(*plugin, *target, time);
    }

    bool lit(const std::vector<uint8_t>& pixels, int x, int y) const {
        return pixels[(static_cast<size_t>(y) * width + x) * 4] > 60;
    }

    // Separate lit regions (4-connected) of at least 4 pixels.
    int blobs(const std::vector<uint8_t>& pixels) const {
        std::vector<char> seen(static_cast<size_t>(width) * height, 0);
        std::vector<std::pair<int, int>> stack;
        int count = 0;
        for (int y0 = 0; y0 < height; ++y0)
            for (int x0 = 0; x0 < width; ++x0) {
                if (seen[static_cast<size_t>(y0) * width + x0] || !lit(pixels, x0, y0)) continue;
                int size = 0;
                stack.assign(1, {x0, y0});
                seen[static_cast<size_t>(y0) * width + x0] = 1;
                while (!stack.empty()) {
                    const auto [x, y] = stack.back();
                    stack.pop_back();
                    ++size;
                    const std::pair<int, int> next[4] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                    for (const auto& [nx, ny] : next) {
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        char& mark = seen[static_cast<size_t>(ny) * width + nx];
                        if (mark || !lit(pixels, nx, ny)) continue;
                        mark = 1;
                        stack.push_back({nx, ny});
                    }
                }
                if (size >= 4) ++count;
            }
        return count;
    }

    // Lit pixels on the outermost rows and columns.
    int litOnBorder(const std::vector<uint8_t>& pixels) const {
        int count = 0;
        for (int x = 0; x < width; ++x) count += lit(pixels, x, 0) + lit(pixels, x, height - 1);
        for (int y = 1; y < height - 1; ++y) count += lit(pixels, 0, y) + lit(pixels, width - 1, y);
        return count;
    }

    int litCount(const std::vector<uint8_t>& pixels) const {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) count += lit(pixels, x, y);
        return count;
    }

    static int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::abs(a[i] - b[i]) > 8 || std::abs(a[i + 3] - b[i + 3]) > 8) ++count;
        return count;
    }

    int width = 0, height = 0;
    std::unique_ptr<host::RenderTarget> target;
    std::unique_ptr<host::PluginInstance> plugin;
    double frameTime = 0.0;
};

TEST_F(CopiesFrame, LayoutsShowTheirCopyCountsAsSeparateBlobs) {
    open(320, 180);
    // Small still spheres, so neighbouring copies never touch.
    set({{kShape, 2.0f}, {kSpinY, 0.0f}, {kScale, 0.4f}});
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, float>> settings;
        int copies;
    };
    const Case cases[] = {
        {"Off", {{kMultiply, kMultiplyOff}}, 1},
        {"Grid 4 x 3", {{kMultiply, kMultiplyGrid}, {kColumns, 4.0f}, {kRows, 3.0f}}, 12},
        {"Ring of 6", {{kMultiply, kMultiplyRing}, {kCopies, 6.0f}, {kLayers, 1.0f}}, 6},
        {"Line of 5", {{kMultiply, kMultiplyLine}, {kCopies, 5.0f}}, 5},
        {"Sphere of 8", {{kMultiply, kMultiplySphere}, {kCopies, 8.0f}, {kLayers, 1.0f}}, 8},
        {"Flower of Life 1", {{kMultiply, kMultiplyFlowerOfLife}, {kLayers, 1.0f}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [index, value] : c.settings) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
        draw();
        EXPECT_EQ(blobs(draw()), c.copies);
    }
}

TEST_F(CopiesFrame, FitInFrameKeepsAnEightByEightGridInsideWideAndTallFrames) {
    for (const auto& [w, h] : {std::pair{320, 180}, std::pair{180, 320}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        open(w, h);
        set({{kMultiply, kMultiplyGrid}, {kColumns, 8.0f}, {kRows, 8.0f}, {kFitInFrame, 1.0f}});
        draw();
        const std::vector<uint8_t> fitted = draw();
        EXPECT_EQ(litOnBorder(fitted), 0);
        EXPECT_GT(litCount(fitted), w * h / 20) << "the grid is drawn";
        // Without the fit the same grid runs off the picture.
        set({{kFitInFrame, 0.0f}});
        EXPECT_GT(litOnBorder(draw()), 0);
    }
}

TEST_F(CopiesFrame, DefaultSpinTurnsTheCubeAndFreezeHoldsIt) {
    open(160, 90);
    const std::vector<uint8_t> first = draw();
    std::vector<uint8_t> later;
    for (int i = 0; i < 30; ++i) later = draw();
    EXPECT_GT(differingPixels(first, later), 100) << "Spin Y 0.1 turns the cube by 18 degrees in half a second";

    set({{kFreeze, 1.0f}});
    const std::vector<uint8_t> frozen = draw();
    for (int i = 0; i < 30; ++i) later = draw();
    EXPECT_EQ(differingPixels(frozen, later), 0);
}

TEST_F(CopiesFrame, FaceFrontBringsATurnedCubeBackToItsFrontInPointSixSeconds) {
    open(160, 90);
    set({{kSpinY, 0.0f}});
    const std::vector<uint8_t> front = draw();
    set({{kRotateY, 40.0f}, {kSpinY, 0.5f}});
    for (int i = 0; i < 20; ++i) draw();
    set({{kSpinY, 0.0f}});
    const std::vector<uint8_t> turned = draw();
    ASSERT_GT(differingPixels(front, turned), 100);

    press(kFaceFront);
    EXPECT_EQ(plugin->getFloat(kRotateY), 0.0f) << "Rotate Y folds into the spin and is reported as 0";
    std::vector<uint8_t> halfway;
    for (int i = 0; i < 18; ++i) halfway = draw();
    EXPECT_GT(differingPixels(front, halfway), 100) << "still on its way after 0.3 s";
    std::vector<uint8_t> back;
    for (int i = 0; i < 18; ++i) back = draw();
    EXPECT_EQ(differingPixels(front, back), 0) << "at the front after 0.6 s";
}

TEST_F(CopiesFrame, BurstExplodesTheModelAndReassemblesIt) {
    open(160, 90);
    set({{kSpinY, 0.0f}, {kBurstTime, 0.5f}});
    draw();
    const std::vector<uint8_t> whole = draw();
    press(kBurst);
    std::vector<uint8_t> burst;
    for (int i = 0; i < 5; ++i) burst = draw();  // near the peak, 0.15 of 0.5 s
    EXPECT_GT(differingPixels(whole, burst), 300) << "the pieces fly out";
    std::vector<uint8_t> after;
    for (int i = 0; i < 30; ++i) after = draw();
    EXPECT_EQ(differingPixels(whole, after), 0) << "back together after Burst Time";
}

}  // namespace
}  // namespace pl::test
