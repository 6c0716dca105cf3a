/*
 * Pins how the names in a folder are ordered and which of them a model listing keeps. The
 * comparison is asked in both directions for every pair, so a tie is told apart from an order. The
 * listing runs on real temporary folders, which each listing test wipes before filling and removes
 * at the end.
 */
#include "plugin/model_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pl {
namespace {

TEST(FolderOrder, NumbersCompareByValueLettersWithoutCase) {
    struct Case {
        const char *a, *b;
        bool aFirst, bFirst;
    };
    // Digit runs compare as numbers, the rest character by character: in x007b.obj against x7.obj
    // the runs tie at 7, then '.' sorts before 'b', so x7.obj comes first.
    const Case cases[] = {
        {"model2.obj", "Model10.obj", true, false},
        {"a.obj", "a1.obj", true, false},
        {"scan9.obj", "scan10.obj", true, false},
        {"Scan2.glb", "scan9.obj", true, false},
        {"x007.obj", "x7.obj", false, false},  // equal runs
        {"x007b.obj", "x7.obj", false, true},
        {"ABC.obj", "abd.obj", true, false},
        {"same.obj", "SAME.obj", false, false},
        {"9.obj", "a.obj", true, false},
        {"", "a", true, false},
        {"12345678901234567890a", "12345678901234567891", true, false},  // longer than any integer type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderOrderLess(c.a, c.b), c.aFirst) << c.a << " < " << c.b;
        EXPECT_EQ(folderOrderLess(c.b, c.a), c.bFirst) << c.b << " < " << c.a;
    }
}

TEST(FolderListing, KeepsModelFilesInFolderOrder) {
    const auto dir = std::filesystem::temp_directory_path() / "prismaloom-listing-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub.obj");  // a folder named like a model file
    for (const char* name : {"scan10.obj", "scan9.obj", "Scan2.glb", ".hidden.obj", "notes.txt", "part.PLY",
                             "mesh.stl", "scene.gltf"})
        std::ofstream(dir / name) << "x";
    const std::vector<std::string> listed = listModelFolder(dir.string() + "/");
    // The names are picked by extension in either case, so the folder sub.obj is listed too, while
    // the dot file and notes.txt drop out.
    const std::vector<std::string> expected = {"mesh.stl", "part.PLY", "Scan2.glb", "scan9.obj", "scan10.obj",
                                               "scene.gltf", "sub.obj"};
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(listModelFolder((dir / "missing").string()).empty());
    std::filesystem::remove_all(dir);
}

TEST(FolderListing, KeepsAtMostFiveHundred) {
    const auto dir = std::filesystem::temp_directory_path() / "prismaloom-listing-cap";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Each temporary stream creates an empty file and closes it at once.
    for (int i = 0; i < 510; ++i) std::ofstream(dir / ("m" + std::to_string(i) + ".obj"));
    const std::vector<std::string> listed = listModelFolder(dir.string());
    ASSERT_EQ(listed.size(), kMaxFolderFiles);
    EXPECT_EQ(listed.front(), "m0.obj");
    // Sorting has to come before the cut: by value the first 500 of m0 to m509 end at m499,
    // whatever order the disk returns.
    EXPECT_EQ(listed.back(), "m499.obj");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pl
