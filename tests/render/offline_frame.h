// A host that draws offline frames of the built plug-in: an instance of a
// given size drawing unlit red models on black, seen straight on, one frame
// per call at 60 frames a second, with counts over the picture read back.
#pragma once

#include "support/host_fixture.h"

#include "params/param_table.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pl::test {

class OfflineFrame : public HostFixture {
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

}  // namespace pl::test
