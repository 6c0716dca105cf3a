// The dispatcher's own checks: which files reach a loader and which messages
// come back when none can. Readers are tested in their own files.
#include "import/file_bytes.h"
#include "import/model_file_types.h"
#include "import/model_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pl {
namespace {

namespace fs = std::filesystem;

// Tests write their input through write() and pass the returned path to the code under test. The
// folder carries the name of the running test, so two tests of this fixture do not see each
// other's files.
class ModelImport : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("prismaloom-import-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name is the same on each run, so files left by a run that stopped before
        // TearDown are cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. Binary mode keeps line breaks and zero bytes as given.
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path dir;
};

TEST(ModelFileTypes, ExtensionOfTheLastPathComponent) {
    struct Case {
        const char* path;
        const char* extension;
        bool model;
    };
    const Case cases[] = {
        {"model.GLB", "glb", true},   {"dir.x/model", "", false},  {"name.", "", false},
        {".obj", "obj", true},        {"/a/b/c.Obj", "obj", true}, {"scene.gltf", "gltf", true},
        {"scan.ply", "ply", true},    {"part.stl", "stl", true},   {"notes.txt", "txt", false},
        {"archive.obj.zip", "zip", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileExtensionLower(c.path), c.extension) << c.path;
        EXPECT_EQ(isModelFile(c.path), c.model) << c.path;
    }
}

TEST_F(ModelImport, FailuresBeforeAnyLoaderRuns) {
    // A folder named like a model exists on disk and has a supported extension, but is still
    // reported as not found.
    fs::create_directories(dir / "x.obj");
    const std::string noExtension = write("model", "solid x\n");
    const std::string fbx = write("model.fbx", "Kaydara FBX Binary");
    struct Case {
        std::string path;
        const char* message;
    };
    // The empty path has neither a file nor an extension and reports the file, so that check comes
    // before the one on the type. With no extension the type message ends in its bare dot.
    const Case cases[] = {
        {"", "file not found"},
        {(dir / "missing.obj").string(), "file not found"},
        {(dir / "x.obj").string(), "file not found"},
        {"/dev/null", "file not found"},
        {fbx, "unsupported file type .fbx"},
        {noExtension, "unsupported file type ."},
    };
    for (const Case& c : cases) {
        ImportedModel model;
        // The record and the message start with leftovers, so the checks below prove that a failed
        // import resets them.
        model.upAxis = 2;
        model.meshes.emplace_back();
        std::string error = "stale";
        EXPECT_FALSE(importModelFile(c.path, model, error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
        EXPECT_TRUE(model.meshes.empty()) << "a failed load hands on a fresh record";
        EXPECT_EQ(model.upAxis, 1);
    }
}

TEST_F(ModelImport, ExtensionsChooseTheLoaderWhateverTheirCase) {
    // An upper-case extension still reaches the STL reader: a valid ASCII STL loads.
    const std::string path = write("PART.STL",
                                   "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                   "vertex 0 1 0\nendloop\nendfacet\nendsolid part\n");
    ImportedModel model;
    std::string error;
    ASSERT_TRUE(importModelFile(path, model, error)) << error;
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].positions.size(), 9u);
    EXPECT_EQ(model.upAxis, 2);

    // An empty OBJ is a loader failure with a message, never a success without meshes.
    const std::string empty = write("EMPTY.OBJ", "");
    // The record still holds the STL mesh from above, so an empty mesh list here shows that the
    // failed load cleared it.
    EXPECT_FALSE(importModelFile(empty, model, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(model.meshes.empty());
}

TEST_F(ModelImport, WholeFileRead) {
    // The three old bytes show that a successful read of an empty file replaces the buffer's
    // content.
    std::vector<uint8_t> bytes = {1, 2, 3};
    const std::string empty = write("empty.bin", "");
    EXPECT_TRUE(readFileBytes(empty, bytes));
    EXPECT_TRUE(bytes.empty());
    // The explicit length keeps the zero byte; without it the string would end after "ab".
    const std::string data = write("data.bin", std::string("ab\0cd", 5));
    ASSERT_TRUE(readFileBytes(data, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 0, 'c', 'd'}));
    EXPECT_FALSE(readFileBytes((dir / "missing").string(), bytes));
    EXPECT_FALSE(readFileBytes(dir.string(), bytes)) << "a directory is not a file";
}

}  // namespace
}  // namespace pl
