// `prismaloom presets` end to end: the tool is run as a user runs it, the
// sheet is read back, and one cell is held against what `prismaloom render`
// draws for the same preset after the same run-in.
#include "host/commands/tool_run.h"
#include "import/image_decode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

// The sheet at 48 x 27 a cell: 27 presets, 6 to a row, 8 pixels apart, a
// 16-pixel label strip under each cell.
constexpr int kCellWidth = 48, kCellHeight = 27, kGap = 8, kLabel = 16, kColumns = 6, kPresets = 27;
constexpr int kRows = (kPresets + kColumns - 1) / kColumns;
constexpr int kStudio = 1, kCrumble = 7, kKickFeedback = 18;  // positions in the "Preset" list

std::vector<uint8_t> region(const RgbaImage& sheet, int cell, bool label) {
    const int left = kGap + (cell % kColumns) * (kCellWidth + kGap);
    const int top = kGap + (cell / kColumns) * (kCellHeight + kLabel + kGap) + (label ? kCellHeight : 0);
    std::vector<uint8_t> pixels;
    for (int y = top; y < top + (label ? kLabel : kCellHeight); ++y) {
        const uint8_t* row = &sheet.pixels[(static_cast<size_t>(y) * sheet.width + left) * 4];
        pixels.insert(pixels.end(), row, row + kCellWidth * 4);
    }
    return pixels;
}

bool uniform(const std::vector<uint8_t>& pixels) {
    for (size_t i = 4; i < pixels.size(); ++i)
        if (pixels[i] != pixels[i % 4]) return false;
    return true;
}

RgbaImage readPng(const fs::path& path) {
    RgbaImage image;
    EXPECT_TRUE(decodeImageFile(path.string(), image)) << path;
    return image;
}

class PresetsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("prismaloom_presets_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun run(const std::vector<std::string>& args) { return runTool(args, dir / "messages.txt"); }

    fs::path dir;
};

// "Render Mode=Wireframe" is one of the values every preset resets: "Custom"
// applies nothing and keeps it, "Studio" resets it. Sent after the preset it
// would make those two cells the same, so the sheet having no two cells
// alike also shows that the preset has the last word.
TEST_F(PresetsCommand, DrawsEveryPresetAfterItsRunInIntoALabelledSheet) {
    const fs::path sheetPath = dir / "sheets" / "presets.png";
    const ToolRun presets = run({"presets", "--contact-sheet", sheetPath.string(), "--size", "48x27", "--set",
                                 "Render Mode=Wireframe"});
    ASSERT_EQ(presets.exitCode, 0) << presets.messages;
    EXPECT_NE(presets.messages.find("before each preset: Render Mode = Wireframe"), std::string::npos)
        << presets.messages;
    EXPECT_NE(presets.messages.find("drew 27 presets at 48x27"), std::string::npos) << presets.messages;

    const RgbaImage sheet = readPng(sheetPath);
    ASSERT_EQ(sheet.width, kColumns * kCellWidth + (kColumns + 1) * kGap);
    ASSERT_EQ(sheet.height, kRows * (kCellHeight + kLabel) + (kRows + 1) * kGap);
    std::vector<std::vector<uint8_t>> cells;
    for (int cell = 0; cell < kPresets; ++cell) {
        EXPECT_FALSE(uniform(region(sheet, cell, true))) << "cell " << cell << " has no label";
        cells.push_back(region(sheet, cell, false));
    }
    // Crumble only falls apart on the beat (Bass Explode) and no audio is fed,
    // so its cell is Studio's; every other pair must differ.
    for (int a = 0; a < kPresets; ++a)
        for (int b = a + 1; b < kPresets; ++b)
            if (a != kStudio || b != kCrumble) {
                EXPECT_NE(cells[a], cells[b]) << "cells " << a << " and " << b;
            }
    EXPECT_TRUE(uniform(region(sheet, kPresets, false))) << "the cells after the last are left empty";

    // The same preset on its own instance, 31 frames at 30 fps: its last frame
    // is the cell, pixel for pixel (offline rendering gives the same frames;
    // the preset resets the Render Mode the sheet was given).
    // Kick Feedback feeds each frame into the next, so a different run-in or a
    // preset drawn on top of the one before would show.
    const fs::path frames = dir / "frames";
    const ToolRun render = run({"render", "--size", "48x27", "--frames", "31", "--fps", "30", "--preset",
                                "Kick Feedback", "--out", frames.string()});
    ASSERT_EQ(render.exitCode, 0) << render.messages;
    RgbaImage last = readPng(frames / "frame_0030.png");
    ASSERT_EQ(last.pixels.size(), cells[kKickFeedback].size());
    EXPECT_EQ(last.pixels, cells[kKickFeedback]);
}

TEST_F(PresetsCommand, ShowsTheInputPictureBehindTheModel) {
    const fs::path picture = dir / "red.svg";
    std::ofstream(picture) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="9">)"
                           << R"(<rect width="16" height="9" fill="#e01818"/></svg>)";
    const fs::path sheetPath = dir / "presets.png";
    const ToolRun presets =
        run({"presets", "--contact-sheet", sheetPath.string(), "--size", "48x27", "-i", picture.string()});
    ASSERT_EQ(presets.exitCode, 0) << presets.messages;
    // Studio has no post effects: the corners, away from the model, are the picture.
    const std::vector<uint8_t> studio = region(readPng(sheetPath), kStudio, false);
    for (const size_t pixel : {size_t{0}, size_t{kCellWidth - 1}, size_t{(kCellHeight - 1) * kCellWidth}}) {
        const uint8_t* p = &studio[pixel * 4];
        EXPECT_NEAR(p[0], 0xe0, 3);
        EXPECT_NEAR(p[1], 0x18, 3);
        EXPECT_NEAR(p[2], 0x18, 3);
    }
}

TEST_F(PresetsCommand, BadRequestsFailWithAClearMessageAndWriteNothing) {
    const fs::path brokenModel = dir / "broken.glb", brokenPicture = dir / "broken.png";
    std::ofstream(brokenModel) << "not a model";
    std::ofstream(brokenPicture) << "not a picture";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--shape", "Dodecahedron"}, "Shape: no element \"Dodecahedron\""},
        {{"--model", (dir / "absent.glb").string()}, "Model File: no such file: "},
        {{"--model", brokenModel.string()}, "cannot load the model " + brokenModel.string() + " ("},
        {{"-i", (dir / "absent.png").string()}, "input picture not found: "},
        {{"-i", brokenPicture.string()}, "cannot read the input picture " + brokenPicture.string()},
        {{"--size", "8x8"}, "--size \"8x8\": give the size of one cell as WxH"},
        {{"--size", "wide"}, "--size \"wide\": give the size of one cell as WxH"},
        {{"--set", "Sparkle=1"}, "unknown parameter \"Sparkle\""},
        {{"--set", "Render Mode=Sketch"}, "Render Mode: no element \"Sketch\""},
    };
    const fs::path sheetPath = dir / "sheets" / "presets.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"presets", "--contact-sheet", sheetPath.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun presets = run(args);
        EXPECT_NE(presets.exitCode, 0);
        EXPECT_NE(presets.messages.find("prismaloom: " + c.message), std::string::npos) << presets.messages;
        EXPECT_FALSE(fs::exists(sheetPath.parent_path()));
    }
}

}  // namespace
}  // namespace pl
