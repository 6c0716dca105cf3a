// The user's logo through the built plug-in file, as a host drives it: the
// picture lands on the part tagged for it and nowhere else, Logo Size sizes
// it, an SVG prints like the PNG of the same picture, and a broken, missing
// or emptied file takes the logo away.
#include "render/offline_frame.h"
#include "support/logo_files.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

namespace pl::test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

class LogoFrame : public OfflineFrame {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("pl-logo-" + std::to_string(getpid()));
        fs::create_directories(folder);
        writeLogoSpotModel(file("spot.gltf"));
        open(320, 180);
        set({{kShape, 0.0f}, {kSpinY, 0.0f}});  // Shape 0: the model file, held still
        ASSERT_EQ(plugin->setText(kModelFile, file("spot.gltf").c_str()), FF_SUCCESS);
    }
    void TearDown() override {
        OfflineFrame::TearDown();
        fs::remove_all(folder);
    }

    std::string file(const std::string& name) const { return (folder / name).string(); }

    void setLogo(const std::string& path) { ASSERT_EQ(plugin->setText(kLogoFile, path.c_str()), FF_SUCCESS); }

    static bool green(const std::vector<uint8_t>& pixels, size_t i) { return pixels[i + 1] > 150 && pixels[i] < 80; }

    int greenCount(const std::vector<uint8_t>& pixels) const {
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) count += green(pixels, i);
        return count;
    }

    fs::path folder;
};

TEST_F(LogoFrame, GreenLandsOnTheLogoPartOnlyAndLogoSizeSizesIt) {
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 32, kGreen));
    setLogo(file("green.png"));
    const std::vector<uint8_t> pixels = draw();

    // The logo square, -0.4..0.4 at depth 0.01 of a model whose box is
    // 2 x 2 x 0.01: the fit scales it by 1 / max(0.75 x half diagonal, 1)
    // and centres the box; the camera sits 4.5 in front, 35 degrees tall,
    // no tilt. Rows count from the bottom, as read back.
    const double fit = 1.0 / std::max(0.375 * std::sqrt(8.0001), 1.0);
    const double focal = 1.0 / std::tan(17.5 * std::numbers::pi / 180.0);
    const double depth = 4.5 - fit * 0.005, half = fit * 0.4;
    const double x0 = (-focal / (320.0 / 180.0) * half / depth + 1.0) * 160.0;
    const double x1 = (focal / (320.0 / 180.0) * half / depth + 1.0) * 160.0;
    const double y0 = (-focal * half / depth + 1.0) * 90.0, y1 = (focal * half / depth + 1.0) * 90.0;
    int outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (green(pixels, (static_cast<size_t>(y) * width + x) * 4) &&
                (x < x0 - 1 || x > x1 + 1 || y < y0 - 1 || y > y1 + 1))
                ++outside;
    EXPECT_EQ(outside, 0) << "green only on the logo square";
    const int full = greenCount(pixels);
    EXPECT_GT(full, 400) << "the logo is printed";
    EXPECT_GT(litCount(pixels), full + 2000) << "the red body around it is drawn";

    set({{kLogoSize, 0.5f}});
    const int half_size = greenCount(draw());
    EXPECT_GT(half_size, 50);
    EXPECT_LT(half_size, full * 6 / 10) << "a smaller Logo Size prints a smaller logo";
}

TEST_F(LogoFrame, AnSvgPrintsLikeThePngOfTheSamePicture) {
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 32, kGreen));
    writeSolidSvg(file("green.svg"), 64, 32, "#00ff00");
    setLogo(file("green.png"));
    const std::vector<uint8_t> fromPng = draw();
    setLogo(file("green.svg"));
    const std::vector<uint8_t> fromSvg = draw();
    ASSERT_GT(greenCount(fromSvg), 400);
    EXPECT_EQ(differingPixels(fromPng, fromSvg), 0);
}

TEST_F(LogoFrame, BrokenMissingOrEmptiedFilesTakeTheLogoAway) {
    ASSERT_TRUE(writeSolidPng(file("green.png"), 64, 32, kGreen));
    std::ofstream(file("broken.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not really a picture";
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a broken file", file("broken.png")},
        {"a missing file", file("missing.png")},
        {"an empty value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLogo(file("green.png"));
        ASSERT_GT(greenCount(draw()), 400);
        setLogo(c.path);
        const std::vector<uint8_t> after = draw();
        EXPECT_EQ(greenCount(after), 0);
        EXPECT_GT(litCount(after), 2000) << "the model itself stays";
        setLogo("");  // the next case starts from no logo
        draw();
    }
}

}  // namespace
}  // namespace pl::test
