/*
 * Runs each path in one table through fileExtensionLower and isModelFile, so the extension and the
 * model verdict are checked on the same input.
 */
#include "import/model_file_types.h"

#include <gtest/gtest.h>

namespace pl {
namespace {

TEST(ModelFileTypes, ExtensionOfTheLastPathComponent) {
    struct Case {
        const char* path;
        const char* extension;
        bool model;
    };
    // A dot in a folder name gives no extension, while ".obj" counts as one.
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

}  // namespace
}  // namespace pl
