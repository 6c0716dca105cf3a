// `prismaloom library` end to end on a bundle of the test's own: a copy of the
// built plug-in with a small library beside it. One model is a cube whose
// faces are tagged as a video screen, one file is broken, and every other
// model is missing, as in a bundle copied without its library.
#include "host/commands/tool_run.h"
#include "import/image_decode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

// Copies raw memory, so numbers land in the machine's byte order. GLB is little-endian, which
// matches x86-64.
void append(std::string& bytes, const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
}

// A GLB of a unit cube (flat faces, outward winding) with one grey material of the given name.
std::string cubeGlb(const std::string& materialName) {
    // Each face gets four corners of its own, because a corner shared between faces could hold
    // just one normal. That makes 24 vertices and 36 indices.
    std::vector<float> positions, normals;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {1.0f, -1.0f}) {
            // u x v points along the face's normal, so the corners run counter-clockwise from outside.
            float n[3] = {0, 0, 0}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
            // Flipping u together with n keeps the winding outward on the negative sides: for -X,
            // u is -Y and v is +Z, and their cross product is -X.
            n[axis] = side;
            u[(axis + 1) % 3] = side;
            v[(axis + 2) % 3] = 1.0f;
            const auto base = static_cast<uint16_t>(positions.size() / 3);
            for (const auto& [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                for (int k = 0; k < 3; ++k) {
                    // Half of n plus or minus u and v puts each coordinate at -0.5 or 0.5, the
                    // bounds the JSON states below.
                    positions.push_back(0.5f * (n[k] + su * u[k] + sv * v[k]));
                    normals.push_back(n[k]);
                }
            for (const int corner : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + corner));
        }
    }
    // The floats come before the 16-bit indices so that each block starts at a multiple of 4:
    // positions at 0, normals at 288, indices at 576.
    std::string bin;
    append(bin, positions.data(), positions.size() * 4);
    append(bin, normals.data(), normals.size() * 4);
    append(bin, indices.data(), indices.size() * 2);
    const size_t p = positions.size() * 4, i = indices.size() * 2, count = positions.size() / 3;
    while (bin.size() % 4) bin += '\0';
    // The normals are as large as the positions, hence the index offset of 2 x p. The material
    // name goes in unescaped, so it must not contain quotes or backslashes.
    std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]}],)"
        R"("materials":[{"name":")" + materialName +
        R"(","pbrMetallicRoughness":{"baseColorFactor":[0.6,0.6,0.6,1],"metallicFactor":0}}],)"
        R"("buffers":[{"byteLength":)" + std::to_string(bin.size()) + R"(}],"bufferViews":[)" +
        R"({"buffer":0,"byteLength":)" + std::to_string(p) + "}," +
        R"({"buffer":0,"byteOffset":)" + std::to_string(p) + R"(,"byteLength":)" + std::to_string(p) + "}," +
        R"({"buffer":0,"byteOffset":)" + std::to_string(2 * p) + R"(,"byteLength":)" + std::to_string(i) + "}]," +
        R"("accessors":[{"bufferView":0,"componentType":5126,"type":"VEC3","count":)" + std::to_string(count) +
        R"(,"min":[-0.5,-0.5,-0.5],"max":[0.5,0.5,0.5]},)" +
        R"({"bufferView":1,"componentType":5126,"type":"VEC3","count":)" + std::to_string(count) + "}," +
        R"({"bufferView":2,"componentType":5123,"type":"SCALAR","count":)" + std::to_string(indices.size()) + "}]}";
    while (json.size() % 4) json += ' ';
    std::string glb;
    // The total counts the 12-byte header, two 8-byte chunk headers and both chunks. Both must
    // already be padded to a multiple of 4 here, because GLB chunks are aligned and the lengths
    // include the padding.
    const uint32_t header[3] = {0x46546C67u, 2u, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size())};
    const uint32_t jsonChunk[2] = {static_cast<uint32_t>(json.size()), 0x4E4F534Au};
    const uint32_t binChunk[2] = {static_cast<uint32_t>(bin.size()), 0x004E4942u};
    append(glb, header, sizeof header);
    append(glb, jsonChunk, sizeof jsonChunk);
    glb += json;
    append(glb, binChunk, sizeof binChunk);
    return glb + bin;
}

struct Rgba {
    uint8_t r, g, b, a;
};

// One cell's picture area (without its label) or its label strip, from a sheet
// of cells x cells of 48 x 40, 8 to a row, 8 pixels apart, a 16-pixel label under each.
constexpr int kCellWidth = 48, kCellHeight = 40, kGap = 8, kLabel = 16, kColumns = 8, kRows = 7;

// Cell 55 is column 7 of row 6, so its picture starts at x = 8 + 7 x 56 = 400 and y = 8 + 6 x 64 =
// 392, and its label at y = 432. Nothing here checks the bounds, so the sheet's size has to be
// confirmed before the call.
std::vector<Rgba> region(const RgbaImage& sheet, int cell, bool label) {
    const int left = kGap + (cell % kColumns) * (kCellWidth + kGap);
    const int top = kGap + (cell / kColumns) * (kCellHeight + kLabel + kGap) + (label ? kCellHeight : 0);
    std::vector<Rgba> pixels;
    for (int y = top; y < top + (label ? kLabel : kCellHeight); ++y)
        for (int x = left; x < left + kCellWidth; ++x) {
            const uint8_t* p = &sheet.pixels[(static_cast<size_t>(y) * sheet.width + x) * 4];
            pixels.push_back({p[0], p[1], p[2], p[3]});
        }
    return pixels;
}

bool same(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// An empty list counts as uniform; pixels[0] is read only when there is a pixel to compare.
bool uniform(const std::vector<Rgba>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [&](const Rgba& p) { return same(p, pixels[0]); });
}

// Passing both ends makes areas of different size unequal instead of reading past the shorter one.
bool samePixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// Pixels of a strong colour: the test card's bars, never a lit grey.
size_t colourfulCount(const std::vector<Rgba>& pixels) {
    // A grey has nearly equal channels whatever the light, so the spread between the largest and
    // smallest tells colour from brightness.
    return std::count_if(pixels.begin(), pixels.end(), [](const Rgba& p) {
        return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80;
    });
}

class LibraryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. The folder is cleared first in case an earlier run with the same id left files
        // behind.
        dir = fs::temp_directory_path() / ("prismaloom_library_" + std::to_string(getpid()));
        fs::remove_all(dir);
        const fs::path contents = dir / "Prismaloom.bundle" / "Contents";
        binaryFolder = contents / "Linux-x86_64";
        fs::create_directories(binaryFolder);
        fs::create_directories(contents / "Resources" / "Library");
        fs::copy_file(PL_PLUGIN_FILE, binaryFolder / "Prismaloom.so");
        // The plug-in names its library as a path from its own folder.
        library = binaryFolder.string() + "/../Resources/Library/";
        // Each temporary stream closes at the end of its statement, so the file is complete before
        // the tool opens it.
        std::ofstream(library + "head.glb", std::ios::binary) << cubeGlb("TV_Screen_1");
        std::ofstream(library + "skull.glb", std::ios::binary) << "not a model";
    }
    // GoogleTest calls this after a failed ASSERT too, so the copied plug-in does not pile up in
    // the temporary folder.
    void TearDown() override { fs::remove_all(dir); }

    ToolRun runLibrary(const std::vector<std::string>& args) {
        // The plug-in option goes before the command name. It points at the copy, so the library
        // is looked up beside the copy and not beside the built plug-in.
        std::vector<std::string> all{"--plugin", (binaryFolder / "Prismaloom.so").string(), "library"};
        all.insert(all.end(), args.begin(), args.end());
        return runTool(all, dir / "messages.txt");
    }

    fs::path dir, binaryFolder;
    // Kept with its "/../" unresolved, because the tests search the messages for this exact text.
    std::string library;
};

TEST_F(LibraryCommand, DrawsEveryModelIntoALabelledGridAndMarksTheMissingOnes) {
    struct Case {
        std::vector<std::string> options;
        bool videoOnScreen;
    };
    // Both rounds use the same bundle and sheet path, so the option is the only difference between
    // them.
    const Case cases[] = {{{}, false}, {{"--screens"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoOnScreen ? "with --screens" : "plain");
        const fs::path sheetPath = dir / "sheets" / "library.png";
        std::vector<std::string> args{"--contact-sheet", sheetPath.string(), "--size", "48x40"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runLibrary(args);
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        // skull.glb exists but cannot be parsed, while the other two are absent; all three must
        // give the same message.
        for (const char* file : {"skull.glb", "peace_hand.glb", "torus_field.glb"})
            EXPECT_NE(run.messages.find("Prismaloom: library model missing: " + library + file + "\n"),
                      std::string::npos)
                << run.messages;
        EXPECT_EQ(run.messages.find("library model missing: " + library + "head.glb"), std::string::npos);
        // 56 models fill the 8 x 7 grid exactly, and the cube is the one that loads.
        EXPECT_NE(run.messages.find("drew 1 of 56 library models at 48x40"), std::string::npos)
            << run.messages;

        RgbaImage sheet;
        ASSERT_TRUE(decodeImageFile(sheetPath.string(), sheet));
        // Both sides come to 456 pixels. These checks stop the test on a mismatch, before region()
        // reads by position.
        ASSERT_EQ(sheet.width, kColumns * kCellWidth + (kColumns + 1) * kGap);
        ASSERT_EQ(sheet.height, kRows * (kCellHeight + kLabel) + (kRows + 1) * kGap);
        for (int cell = 0; cell < kColumns * kRows; ++cell)
            EXPECT_FALSE(uniform(region(sheet, cell, true))) << "cell " << cell << " has no label";

        // This relies on the library's order: head is the first entry, skull the fourth, and cell
        // 55 holds the last model, which has no file here.
        const std::vector<Rgba> head = region(sheet, 0, false), skull = region(sheet, 3, false);
        EXPECT_FALSE(uniform(skull)) << "a missing model's cell carries a mark";
        EXPECT_TRUE(samePixels(skull, region(sheet, 55, false))) << "a broken file shows as missing, like an absent one";
        EXPECT_FALSE(samePixels(head, skull));
        // The top left pixel stands for the background, so the cube must not reach that corner.
        // More than 480 of the 1920 pixels have to differ from it.
        const size_t covered = std::count_if(head.begin(), head.end(), [&](const Rgba& p) { return !same(p, head[0]); });
        EXPECT_GT(covered, head.size() / 4) << "the cube is drawn over the background";
        // The wide gap between the limits, above 192 pixels with the video and below 39 without,
        // leaves room for edge pixels and small shading differences.
        if (c.videoOnScreen)
            EXPECT_GT(colourfulCount(head), head.size() / 10) << "the test card shows on the tagged screen";
        else
            EXPECT_LT(colourfulCount(head), head.size() / 50) << "the cube shows its grey material";
    }
}

TEST_F(LibraryCommand, BadRequestsFailWithAClearMessageAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The sizes are well formed but out of range, one too small and one too wide. The texts are
    // the start of each message, so wording that follows may change freely.
    const Case cases[] = {
        {{"--size", "8x8"}, "--size \"8x8\": give the size of one cell as WxH"},
        {{"--size", "2000x100"}, "--size \"2000x100\": give the size of one cell as WxH"},
        {{"--set", "Sparkle=1"}, "unknown parameter \"Sparkle\""},
        {{"--set", "Scale"}, "--set \"Scale\" is not of the form \"Name=value\""},
    };
    const fs::path sheetPath = dir / "sheets" / "library.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"--contact-sheet", sheetPath.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runLibrary(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.messages.find("prismaloom: " + c.message), std::string::npos) << run.messages;
        // The fixture never creates the sheets folder, so its absence shows that the request was
        // refused before any output was prepared.
        EXPECT_FALSE(fs::exists(sheetPath.parent_path()));
    }
}

}  // namespace
}  // namespace pl
