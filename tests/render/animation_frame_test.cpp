// glTF animation through the built plug-in file, as a host drives it: the
// animated library models move and loop, a node animation written here puts
// a cube where the keys say, and the rest pose stands still.
#include "render/offline_frame.h"
#include "support/gltf_file.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace pl::test {
namespace {

namespace fs = std::filesystem;

class AnimationFrame : public OfflineFrame {
protected:
    // The first and last columns holding a lit pixel.
    std::pair<int, int> litColumns(const std::vector<uint8_t>& pixels) const {
        int first = width, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (lit(pixels, x, y)) first = std::min(first, x), last = std::max(last, x);
        return {first, last};
    }
};

TEST_F(AnimationFrame, AnimatedLibraryModelsMoveAndLoop) {
    struct Case {
        const char* name;
        float shape;
        int loopFrames;  // the animation's length at 60 frames a second
    };
    for (const Case& c : {Case{"Peace Hand", 10.0f, 96}, Case{"Bat", 17.0f, 36}}) {
        SCOPED_TRACE(c.name);
        open(160, 90);
        // Chosen before the first frame, as a saved state restores it: the first animation plays.
        set({{kShape, c.shape}, {kSpinY, 0.0f}});
        const std::vector<uint8_t> start = draw();
        ASSERT_GT(litCount(start), 200) << "the model is drawn";
        std::vector<uint8_t> frame;
        for (int i = 0; i < 30; ++i) frame = draw();
        EXPECT_GT(differingPixels(start, frame), 40) << "0.5 s later the pose differs";
        for (int i = 30; i < c.loopFrames; ++i) frame = draw();
        EXPECT_LE(differingPixels(start, frame), 4) << "one loop later the pose is back";

        // The rest pose holds still.
        set({{kAnimation, 0.0f}});
        const std::vector<uint8_t> rest = draw();
        for (int i = 0; i < 20; ++i) frame = draw();
        EXPECT_EQ(differingPixels(rest, frame), 0);
        EXPECT_GT(differingPixels(rest, start), 40) << "the rest pose is not the animation's first pose";
    }
}

TEST_F(AnimationFrame, CubicSplineNodeAnimationPutsTheCubeWhereTheKeysSay) {
    // A cube of side 0.5 at the origin, its node moving along x from -0.4 to
    // 0.4 in 1 s on cubic-spline keys with zero tangents, so x = -0.4 + 0.8 s(t)
    // with s(t) = 3t^2 - 2t^3.
    GltfFile file;
    const float h = 0.25f;
    const std::vector<float> corners = {-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h,
                                        -h, -h, h,  h, -h, h,  h, h, h,  -h, h, h};
    const std::vector<uint16_t> triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                             3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    const int positions = file.addAccessor(file.addView(bytesOf(corners)), kFloat, 8, "VEC3",
                                           R"(,"min":[-0.25,-0.25,-0.25],"max":[0.25,0.25,0.25])");
    const int indices = file.indices(triangles);
    const int times = file.addAccessor(file.addView(bytesOf(std::vector<float>{0.0f, 1.0f})), kFloat, 2, "SCALAR",
                                       R"(,"min":[0],"max":[1])");
    // Per key: in-tangent, value, out-tangent.
    const int values = file.floats({0, 0, 0, -0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0}, "VEC3");
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(positions) +
                R"(},"indices":)" + std::to_string(indices) +
                R"(}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0,)" +
                R"("animations":[{"name":"Slide","samplers":[{"input":)" + std::to_string(times) +
                R"(,"output":)" + std::to_string(values) +
                R"(,"interpolation":"CUBICSPLINE"}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}])";
    const fs::path path = fs::temp_directory_path() / ("pl-slide-" + std::to_string(getpid()) + ".gltf");
    std::ofstream(path, std::ios::binary) << file.embedded();

    open(320, 180);
    set({{kShape, 0.0f}, {kSpinY, 0.0f}});  // Shape 0: the model file
    ASSERT_EQ(plugin->setText(kModelFile, path.c_str()), FF_SUCCESS);

    // Where the cube's left and right edges land with its centre at x: the
    // fit scales the rest box (half diagonal 0.433) by 1 / max(0.75 x 0.433,
    // 0.25); the camera sits 4.5 in front with a 35 degree field of view and
    // no tilt, so a corner at (X, Y, Z) lands at column
    // (focal / aspect x X / (4.5 - Z) + 1) / 2 x 320.
    const double fit = 1.0 / std::max(0.375 * std::sqrt(3.0) * 0.5, 0.25);
    const double focal = 1.0 / std::tan(17.5 * std::numbers::pi / 180.0);
    auto edges = [&](double x) {
        double left = 1e9, right = -1e9;
        for (const double cx : {-h, h})
            for (const double cz : {-h, h}) {
                const double column = (focal / (320.0 / 180.0) * fit * (x + cx) / (4.5 - fit * cz) + 1.0) * 160.0;
                left = std::min(left, column), right = std::max(right, column);
            }
        return std::pair{left, right};
    };
    auto keyX = [](double t) { return -0.4 + 0.8 * (3 * t * t - 2 * t * t * t); };

    // Frozen, the clock stands and Anim Offset alone picks the time in the 1 s loop.
    set({{kFreeze, 1.0f}});
    for (const double t : {0.25, 0.5, 0.875}) {
        SCOPED_TRACE(t);
        set({{kAnimOffset, static_cast<float>(t)}});
        draw();
        const auto [first, last] = litColumns(draw());
        const auto [left, right] = edges(keyX(t));
        EXPECT_NEAR(first, left, 1.5);
        EXPECT_NEAR(last, right, 1.5);
    }
    fs::remove(path);
}

}  // namespace
}  // namespace pl::test
