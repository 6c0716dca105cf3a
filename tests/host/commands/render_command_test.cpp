// `prismaloom render` end to end: the tool is run as a user runs it, on a
// picture the test writes, and its PNG files are read back and checked for
// what a viewer would see. The checks look only where the model is not drawn
// (the corners, with the video as background and a small model), so they hold
// whatever the model pass draws in the middle.
#include "host/commands/tool_run.h"
#include "import/image_decode.h"
#include "support/stb_image_write.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Rgb = std::array<int, 3>;
constexpr Rgb kTopLeft{220, 30, 30}, kTopRight{30, 200, 40}, kBottomLeft{40, 60, 230}, kBottomRight{240, 240, 240};

// A picture in four solid quadrants, so that a flip or a mirror shows.
void writeQuadrantPicture(const fs::path& path, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const Rgb& c = bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[2]), p[3] = 255;
        }
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

RgbaImage readPng(const fs::path& path) {
    RgbaImage image;
    EXPECT_TRUE(decodeImageFile(path.string(), image)) << path;
    return image;
}

// Every pixel of the size x size block at (x0, y0) is within 3 of the colour.
::testing::AssertionResult blockIs(const RgbaImage& image, int x0, int y0, int size, const Rgb& colour) {
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - colour[c]) > 3 || p[3] != 255)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << ","
                           << int(p[2]) << "," << int(p[3]) << ", expected " << colour[0] << "," << colour[1] << ","
                           << colour[2] << ",255";
        }
    return ::testing::AssertionSuccess();
}

// The pixels of a w x h block at (x0, y0), RGBA8 row by row.
std::vector<uint8_t> block(const RgbaImage& image, int x0, int y0, int w, int h) {
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + h; ++y) {
        const auto row = image.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + x0) * 4;
        out.insert(out.end(), row, row + w * 4);
    }
    return out;
}

// The four corners of a frame region at (left, top) of width x height show the quadrant picture.
void expectQuadrantCorners(const RgbaImage& image, int left, int top, int width, int height) {
    const int block = 4;
    EXPECT_TRUE(blockIs(image, left, top, block, kTopLeft));
    EXPECT_TRUE(blockIs(image, left + width - block, top, block, kTopRight));
    EXPECT_TRUE(blockIs(image, left, top + height - block, block, kBottomLeft));
    EXPECT_TRUE(blockIs(image, left + width - block, top + height - block, block, kBottomRight));
}

// The model kept small and the video behind it: the corners show the input.
const std::vector<std::string> kVideoInCorners{"--set", "Background=Video", "--set", "Scale=0.2"};

class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("prismaloom_render_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun render(std::vector<std::string> args) {
        args.insert(args.begin(), "render");
        return runTool(args, dir / "messages.txt");
    }

    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    fs::path dir;
};

TEST_F(RenderCommand, WritesEachFrameAtTheOutputSizeWithTheInputInTheCorners) {
    struct Case {
        int pictureWidth, pictureHeight;
    };
    // The output's own size, and pictures the host has to fit: larger and
    // wider (cropped at the sides), and smaller.
    for (const Case c : {Case{96, 54}, Case{240, 100}, Case{48, 27}}) {
        SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight));
        const fs::path picture = dir / "input.png", out = dir / "frames";
        fs::remove_all(out);
        writeQuadrantPicture(picture, c.pictureWidth, c.pictureHeight);
        const ToolRun run = render(joined({"--input", picture.string(), "--size", "96x54", "--frames", "3",
                                           "--out", out.string()},
                                          kVideoInCorners));
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        EXPECT_NE(run.messages.find("rendered 3 frames of 96x54"), std::string::npos) << run.messages;
        for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png"}) {
            SCOPED_TRACE(name);
            const RgbaImage frame = readPng(out / name);
            ASSERT_EQ(frame.width, 96);
            ASSERT_EQ(frame.height, 54);
            expectQuadrantCorners(frame, 0, 0, 96, 54);
        }
        EXPECT_FALSE(fs::exists(out / "frame_0003.png"));
    }
}

TEST_F(RenderCommand, TheSameCommandGivesByteIdenticalFilesAndTheTestCardMoves) {
    const auto command = [this](const std::string& name) {
        return std::vector<std::string>{"--size", "80x45", "--frames", "3", "--shape", "Torus", "--set",
                                        "Render Mode=Wireframe", "--out", (dir / name).string(),
                                        "--contact-sheet", (dir / (name + ".png")).string()};
    };
    for (const std::string name : {"first", "second"}) {
        const ToolRun run = render(command(name));
        ASSERT_EQ(run.exitCode, 0) << run.messages;
    }
    for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png"}) {
        const std::string first = fileBytes(dir / "first" / name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, fileBytes(dir / "second" / name)) << name;
    }
    EXPECT_EQ(fileBytes(dir / "first.png"), fileBytes(dir / "second.png"));
    EXPECT_NE(fileBytes(dir / "first" / "frame_0000.png"), fileBytes(dir / "first" / "frame_0002.png"));
}

TEST_F(RenderCommand, BadRequestsFailWithAClearMessageAndWriteNothing) {
    const fs::path picture = dir / "input.png", notAPicture = dir / "notes.txt";
    writeQuadrantPicture(picture, 16, 9);
    std::ofstream(notAPicture) << "not a picture";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--set", "Sparkle=1"}, "unknown parameter \"Sparkle\""},
        {{"--set", "Scale"}, "--set \"Scale\" is not of the form \"Name=value\""},
        {{"--set", "Scale=big"}, "Scale: \"big\" is not a number"},
        {{"--set", "Scale=9"}, "Scale: \"9\" is outside its range 0 .. 4"},
        {{"--set", "Freeze=maybe"}, "Freeze: \"maybe\" is not on/off"},
        {{"--set", "Render Mode=Sparkles"}, "Render Mode: no element \"Sparkles\"; choose one of Shaded, Flat"},
        {{"--set", "Antialias=8"}, "Antialias: no element has the value \"8\""},
        {{"--preset", "Neon"}, "Preset: \"Neon\" could be Neon Wire, Neon Trails"},
        {{"--shape", "Teapot"}, "Shape: no element \"Teapot\""},
        {{"--model", (dir / "missing.glb").string()}, "Model File: no such file"},
        {{"--input", (dir / "missing.png").string()}, "input picture not found"},
        {{"--input", notAPicture.string()}, "cannot read the input picture"},
        {{"--size", "96"}, "--size \"96\": give WxH"},
        {{"--size", "0x10"}, "--size \"0x10\": give WxH"},
        {{"--fps", "0"}, "--fps must be above 0"},
        {{"--sheet-cells", "0"}, "--sheet-cells must be from 1 to 64"},
        {{"--sheet-cells", "65"}, "--sheet-cells must be from 1 to 64"},
        {{"--label", "Sparkle"}, "unknown parameter \"Sparkle\""},
        {{"--plugin", notAPicture.string()}, "not an FFGL plug-in"},
        {{"--at", "Shape=Cube"}, "--at \"Shape=Cube\" is not of the form \"FRAME:Name=value\""},
        {{"--at", "1:Shape=Cube"}, "--at \"1:Shape=Cube\": frame 1 is not one of the frames 0 .. 0"},
        {{"--at", "0:Sparkle=1"}, "unknown parameter \"Sparkle\""},
        // Checked before the first frame, so that no frame is written.
        {{"--at", "0:Shape=Teapot"}, "frame 0: Shape: no element \"Teapot\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const fs::path out = dir / "frames";
        std::vector<std::string> args = joined({"--frames", "1", "--out", out.string()}, c.args);
        // A small picture as input unless the case is about those options.
        for (const char* option : {"--size", "--input"})
            if (std::find(args.begin(), args.end(), option) == args.end())
                args = joined(args, {option, option == std::string("--size") ? "32x18" : picture.string()});
        const ToolRun run = render(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.messages.find("prismaloom: " + c.message), std::string::npos) << run.messages;
        EXPECT_FALSE(fs::exists(out));
    }
    const ToolRun noOutput = render({"--frames", "1"});
    EXPECT_NE(noOutput.exitCode, 0);
    EXPECT_NE(noOutput.messages.find("nothing to write"), std::string::npos) << noOutput.messages;
}

TEST_F(RenderCommand, OptionValuesAreFoundByLabelShortLabelValueOrUniquePrefix) {
    struct Case {
        std::vector<std::string> args;
        std::string applied;  // as the tool reports the plug-in's value afterwards
    };
    const Case cases[] = {
        {{"--set", "Render Mode=Wireframe · edges only"}, "Render Mode = Wireframe · edges only"},
        {{"--set", "render mode=hidden wire"}, "Render Mode = Hidden Wire · front edges only"},
        {{"--set", "Render Mode=x-r"}, "Render Mode = X-Ray · glowing shell"},
        {{"--set", "Render Mode=5"}, "Render Mode = Points · vertex dots"},
        {{"--set", "Antialias=2x"}, "Antialias = 2x"},
        {{"--shape", "Torus"}, "Shape = Torus"},  // not ambiguous with "Torus Knot"
        {{"--shape", "8"}, "Shape = Plane"},      // a value, not the prefix of "8 Ball"
        {{"--shape", "8 ball"}, "Shape = 8 Ball"},
        {{"--preset", "Chrome"}, "Preset = Chrome · mirror finish"},
        {{"--preset", "liquid"}, "Preset = Liquid Metal · molten chrome"},
        {{"--set", "Freeze=on"}, "Freeze = 1"},
        {{"--set", " Scale = 0.5 "}, "Scale = 0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ToolRun run =
            render(joined({"--frames", "1", "--size", "32x18", "--out", (dir / "frames").string()}, c.args));
        EXPECT_EQ(run.exitCode, 0) << run.messages;
        EXPECT_NE(run.messages.find("prismaloom: " + c.applied + "\n"), std::string::npos) << run.messages;
    }
}

TEST_F(RenderCommand, PresetModelShapeAndSettingsApplyInThatOrder) {
    const fs::path model = dir / "triangle.stl";
    std::ofstream(model) << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                            "endloop\nendfacet\nendsolid t\n";
    // The preset sets Render Mode; the later --set wins over it.
    const ToolRun run = render({"--frames", "1", "--size", "32x18", "--out", (dir / "frames").string(), "--set",
                                "Render Mode=Points", "--shape", "Cube", "--model", model.string(), "--preset",
                                "Blueprint"});
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    const std::string expected = "prismaloom: Preset = Blueprint · technical wireframe; Model File = \"" +
                                 fs::absolute(model).lexically_normal().string() +
                                 "\"; Shape = Cube; Render Mode = Points · vertex dots\n";
    EXPECT_NE(run.messages.find(expected), std::string::npos) << run.messages;
}

TEST_F(RenderCommand, TimedChangesReachThePlugInBeforeTheirFrame) {
    const ToolRun run = render({"--frames", "4", "--size", "32x18", "--out", (dir / "frames").string(), "--at",
                                "2:Shape=Torus Knot", "--set", "Shape=Cube", "--at", "1:Render Mode=Points", "--at",
                                "2:Render Mode=Chrome"});
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_NE(run.messages.find("prismaloom: Shape = Cube\n"
                                "prismaloom: frame 1: Render Mode = Points · vertex dots\n"
                                "prismaloom: frame 2: Shape = Torus Knot\n"
                                "prismaloom: frame 2: Render Mode = Chrome · mirror finish\n"),
              std::string::npos)
        << run.messages;
    EXPECT_TRUE(fs::exists(dir / "frames" / "frame_0003.png"));
}

TEST_F(RenderCommand, ContactSheetHoldsTheAskedNumberOfFramesInAGrid) {
    const fs::path picture = dir / "input.png";
    struct Case {
        int frames;
        std::string sheetCells;  // empty: the default, 12
        std::string size;
        int width, height;  // of the sheet
        int cellWidth, cellHeight;
    };
    // Cells are the frame size up to 320 wide, 8 pixels apart, a 16-pixel label under each;
    // at most 4 columns for up to 12 cells, 8 for more.
    const Case cases[] = {
        {3, "", "64x36", 3 * 64 + 4 * 8, 36 + 16 + 2 * 8, 64, 36},
        {20, "", "64x36", 4 * 64 + 5 * 8, 3 * (36 + 16) + 4 * 8, 64, 36},
        {1, "", "640x360", 320 + 2 * 8, 180 + 16 + 2 * 8, 320, 180},
        {20, "16", "64x36", 8 * 64 + 9 * 8, 2 * (36 + 16) + 3 * 8, 64, 36},
        {10, "20", "64x36", 4 * 64 + 5 * 8, 3 * (36 + 16) + 4 * 8, 64, 36},  // 10 cells: the run is shorter
        {5, "1", "64x36", 64 + 2 * 8, 36 + 16 + 2 * 8, 64, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + c.size + ", --sheet-cells " + c.sheetCells);
        writeQuadrantPicture(picture, 64, 36);
        const fs::path sheetPath = dir / "sheets" / "sheet.png";
        std::vector<std::string> args = joined({"--input", picture.string(), "--size", c.size, "--frames",
                                                std::to_string(c.frames), "--contact-sheet", sheetPath.string()},
                                               kVideoInCorners);
        if (!c.sheetCells.empty()) args = joined(args, {"--sheet-cells", c.sheetCells});
        const ToolRun run = render(args);
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        const RgbaImage sheet = readPng(sheetPath);
        EXPECT_EQ(sheet.width, c.width);
        EXPECT_EQ(sheet.height, c.height);
        // The first cell shows the first frame the right way up.
        if (sheet.width == c.width && sheet.height == c.height) expectQuadrantCorners(sheet, 8, 8, c.cellWidth, c.cellHeight);
    }
}

TEST_F(RenderCommand, LabelNamesTheValueEachSheetFrameIsDrawnWith) {
    // Frames 0, 2 and 4 go on the sheet: Shaded, Points (given by its value), and
    // Shaded again (by value, so an echo of the --at text would read "0").
    const fs::path sheetPath = dir / "sheet.png";
    const ToolRun run = render({"--frames", "5", "--sheet-cells", "3", "--size", "160x90", "--label", "render mode",
                                "--set", "Render Mode=Shaded", "--at", "1:Render Mode=Wireframe", "--at",
                                "2:Render Mode=5", "--at", "4:Render Mode=0", "--contact-sheet", sheetPath.string()});
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    const RgbaImage sheet = readPng(sheetPath);
    ASSERT_EQ(sheet.width, 3 * 160 + 4 * 8);
    ASSERT_EQ(sheet.height, 90 + 16 + 2 * 8);
    // Each cell's label strip; its left part holds the value, the frame number follows.
    const auto strip = [&sheet](int cell, int width) { return block(sheet, 8 + cell * (160 + 8), 8 + 90, width, 16); };
    const int valueWidth = 48;  // "SHADED" at the large text size
    const std::vector<uint8_t> first = strip(0, valueWidth);
    bool text = false;  // label pixels are light grey on the dark sheet
    for (size_t i = 0; i < first.size(); i += 4) text = text || first[i] > 200;
    EXPECT_TRUE(text) << "no label text";
    EXPECT_EQ(first, strip(2, valueWidth)) << "the same value should read the same";
    EXPECT_NE(first, strip(1, valueWidth)) << "Points should not read as Shaded";
    EXPECT_NE(strip(0, 160), strip(2, 160)) << "the frame numbers should differ";
}

}  // namespace
}  // namespace pl
