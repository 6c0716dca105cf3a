/*
 * Checks the lookup of library entries by index, then the choice of the library folder from the
 * path of the plug-in binary. The second test builds a real folder tree and adds head.glb files
 * from the lowest-priority place to the highest, so each expectation relies on the files written
 * before it.
 */
#include "plugin/library_directory.h"
#include "plugin/library_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pl {
namespace {

// The size check comes first because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(LibraryTable, PathsOfFirstLastAndPastTheEnd) {
    EXPECT_TRUE(endsWith(libraryPath(0), "Resources/Library/head.glb")) << libraryPath(0);
    EXPECT_TRUE(endsWith(libraryPath(55), "Resources/Library/torus_field.glb")) << libraryPath(55);
    // Index 55 is the last entry, so 56 is the first that must give the fallbacks.
    EXPECT_EQ(libraryPath(56), "");
    EXPECT_TRUE(endsWith(libraryPath(35), "/soccer_ball_pro.glb"));
    EXPECT_TRUE(endsWith(libraryPath(45), "/lips.glb"));
    EXPECT_TRUE(endsWith(libraryPath(44), "/eight_ball.glb"));
    EXPECT_STREQ(libraryEntryName(0), "Head");
    EXPECT_STREQ(libraryEntryName(56), "?");
    EXPECT_EQ(libraryEntrySeparator(56), 0);
}

TEST(LibraryDirectory, OwnBundleFirstThenAFlatLibraryThenTheSiblingBundle) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "prismaloom-library-test";
    // A head.glb left by an aborted run would break the first expectation, which needs none.
    fs::remove_all(root);
    const fs::path own = root / "Renamed.bundle/Contents";
    const fs::path sibling = root / "Prismaloom.bundle/Contents";
    fs::create_directories(own / "Linux-x86_64");
    fs::create_directories(own / "Resources/Library");
    fs::create_directories(sibling / "Resources/Library");
    // No file is created here; only the path's text is used.
    const std::string binary = (own / "Linux-x86_64/Prismaloom.so").string();
    // Results are compared as text, so the ".." parts stay: one step up reaches Contents, three
    // reach root.
    const std::string ownLibrary = (own / "Linux-x86_64").string() + "/../Resources/Library/";
    const std::string siblingLibrary =
        (own / "Linux-x86_64").string() + "/../../../Prismaloom.bundle/Contents/Resources/Library/";

    EXPECT_EQ(chooseLibraryDirectory(binary), ownLibrary) << "neither has head.glb: own bundle anyway";
    // The temporary stream closes at the semicolon, so the file exists before the next call.
    std::ofstream(sibling / "Resources/Library/head.glb") << "x";
    EXPECT_EQ(chooseLibraryDirectory(binary), siblingLibrary);
    // A flat install: a Library folder right beside the binary comes before a sibling bundle.
    fs::create_directories(own / "Linux-x86_64/Library");
    std::ofstream(own / "Linux-x86_64/Library/head.glb") << "x";
    EXPECT_EQ(chooseLibraryDirectory(binary), (own / "Linux-x86_64").string() + "/Library/");
    EXPECT_EQ(chooseLibraryDirectory((own / "Linux-x86_64").string() + "\\Prismaloom.dll"),
              (own / "Linux-x86_64").string() + "/Library/")
        << "a Windows path with a backslash before the file name";
    std::ofstream(own / "Resources/Library/head.glb") << "x";
    EXPECT_EQ(chooseLibraryDirectory(binary), ownLibrary) << "a renamed bundle still finds its own library";
    // A bare file name has no folder to search from, which gives an empty result.
    EXPECT_EQ(chooseLibraryDirectory("Prismaloom.so"), "");
    fs::remove_all(root);
}

}  // namespace
}  // namespace pl
