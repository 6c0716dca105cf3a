// OBJ import: fan triangulation and its edge flags, corner welding, groups by
// material and name tags, the point-cloud fallback, the MTL-to-PBR rules, the
// derived textures (metal-rough, normal maps from bump maps), texture lookup
// and sharing, and the messages. Fixtures are OBJ/MTL text and tiny PNGs
// written into a fresh temporary folder per test.
#include "import/obj_reader.h"

#include "import/image_decode.h"
#include "import/obj_corner_welder.h"
#include "import/obj_texture_maps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "support/stb_image_write.h"

namespace pl {
namespace {

namespace fs = std::filesystem;

// The four bytes lie in the order the PNG writer expects for four channels, so a vector of these
// is handed over directly as pixel data with a row stride of width * 4.
struct Rgba {
    uint8_t r, g, b, a;
};

// A fresh folder for one test's files, removed afterwards.
class ObjReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pl_obj_XXXXXX").string();
        // mkdtemp replaces the X characters in place and creates the folder, so it needs a
        // writable buffer, and dir_ may take the name only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::string& text) const {
        // A name may contain a sub-folder, as in "model/maps/metal.png", so the parent is created
        // before the file is opened.
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // A PNG whose pixels all have one colour.
    void writePng(const std::string& name, int width, int height, Rgba colour) const {
        std::vector<Rgba> pixels(size_t(width) * height, colour);
        writePng(name, width, height, pixels);
    }
    void writePng(const std::string& name, int width, int height, const std::vector<Rgba>& pixels) const {
        fs::create_directories(fs::path(path(name)).parent_path());
        // stbi_write_png returns 0 on failure. The assertion leaves just this helper, so the
        // calling test runs on, already marked as failed.
        ASSERT_NE(stbi_write_png(path(name).c_str(), width, height, 4, pixels.data(), width * 4), 0);
    }

    // Writes model.obj (and model.mtl when mtl is given) into modelFolder_
    // and loads it.
    bool load(const std::string& obj, const std::string& mtl = "") {
        // Without MTL text neither the library file nor the mtllib line is written. That line
        // would shift the OBJ text down by one, which matters to tests that compare line numbers
        // in parser messages.
        if (!mtl.empty()) write(modelFolder_ + "model.mtl", mtl);
        write(modelFolder_ + "model.obj", (mtl.empty() ? std::string() : "mtllib model.mtl\n") + obj);
        // Model and message are reset here so that a table-driven test can load repeatedly without
        // seeing the previous case. References into model_ from an earlier load are invalid from
        // this point on.
        model_ = ImportedModel();
        error_.clear();
        return loadObj(path(modelFolder_ + "model.obj"), model_, error_);
    }

    // Loads a one-triangle OBJ using material "m" of the given MTL text and
    // returns that material.
    ImportedMaterial loadMaterial(const std::string& mtl) {
        // The caller passes just the property lines, since the newmtl line is put in front here.
        // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a
        // function that returns a material.
        EXPECT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n", "newmtl m\n" + mtl)) << error_;
        EXPECT_EQ(model_.materials.size(), 1u);
        return model_.materials.empty() ? ImportedMaterial() : model_.materials[0];
    }

    // A bad index records a failure and yields an empty picture instead of reading outside the
    // list. That picture is static because the function returns a reference. For a valid index the
    // reference points into model_.images and lasts until the next load.
    const RgbaImage& image(int32_t index) const {
        static const RgbaImage none;
        if (index < 0 || size_t(index) >= model_.images.size()) {
            ADD_FAILURE() << "no image " << index;
            return none;
        }
        return model_.images[size_t(index)];
    }

    // Rows are stored without padding, four bytes a pixel: in a picture 4 wide, pixel (2, 1)
    // starts at byte (1 * 4 + 2) * 4 = 24. The coordinates are not checked.
    static Rgba pixel(const RgbaImage& image, int x, int y) {
        const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    fs::path dir_;
    std::string modelFolder_;  // "" or a sub-folder ending in '/'
    ImportedModel model_;
    std::string error_;
};

// The six vertices run around the outline in order, so a triangle up to a hexagon can be made by
// listing the first three to six of them.
constexpr const char* kSixVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0.5 1.5 0\nv 0 1 0\nv -0.5 0.5 0\n";

// --- Faces -----------------------------------------------------------------

TEST_F(ObjReaderTest, PolygonsBecomeFansWithTheirDiagonalsFlagged) {
    struct Case {
        const char* face;
        std::vector<uint32_t> indices;
        std::vector<uint8_t> flags;
    };
    // A flag of 2 marks the edge from a triangle's third corner back to its first as a diagonal,
    // and 4 marks the edge from first to second. In the quad, triangle 0 1 2 closes along 2-0 and
    // gets 2, while 0 2 3 opens along 0-2 and gets 4. The inner triangles of larger fans have a
    // diagonal on both sides, hence 6. A plain triangle has none and gets 0.
    const Case cases[] = {
        {"f 1 2 3", {0, 1, 2}, {0}},
        {"f 1 2 3 4", {0, 1, 2, 0, 2, 3}, {2, 4}},
        {"f 1 2 3 4 5", {0, 1, 2, 0, 2, 3, 0, 3, 4}, {2, 6, 4}},
        {"f 1 2 3 4 5 6", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {2, 6, 6, 4}},
        // The fan starts at the face's first corner, whatever its number.
        {"f 3 4 5 1", {0, 1, 2, 0, 2, 3}, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_TRUE(load(std::string(kSixVertices) + c.face + "\n")) << error_;
        ASSERT_EQ(model_.meshes.size(), 1u);
        EXPECT_EQ(model_.meshes[0].indices, c.indices);
        EXPECT_EQ(model_.meshes[0].edgeFlags, c.flags);
    }
}

TEST_F(ObjReaderTest, QuadCornersKeepTheirPositionsInFanOrder) {
    ASSERT_TRUE(load(std::string(kSixVertices) + "f 2 3 5 1\n")) << error_;
    const ImportedMesh& mesh = model_.meshes[0];
    // Output vertices appear in corner order: file vertices 2, 3, 5, 1.
    EXPECT_EQ(mesh.positions, (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(model_.upAxis, 1);
    EXPECT_FALSE(mesh.isPoints);
    // The value -1 stands for none in the material, node and skin fields.
    EXPECT_EQ(mesh.material, -1);
    EXPECT_EQ(mesh.node, -1);
    EXPECT_EQ(mesh.skin, -1);
}

TEST_F(ObjReaderTest, CornersWeldByPositionTextureAndNormalIndex) {
    struct Case {
        const char* name;
        std::string faces;
        size_t vertices;
        std::vector<uint32_t> indices;
    };
    // Four positions, four texture coordinates and two normals. The counts matter to the cases
    // below: -4/-4/-2 resolves to 1/1/1, and a texture index of 9 or a normal index of 7 lies
    // outside its list.
    const std::string attributes = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nvn 0 1 0\n";
    // A corner reuses a vertex when its position, texture and normal indices all match. In the
    // second case 1/4/1 differs from 1/1/1 and becomes vertex 3, 3/3/1 is found again as 2, and
    // 4/4/1 becomes 4, which makes five vertices. The last case shows that a face naming a corner
    // twice still yields its two triangles, although they have no area.
    const Case cases[] = {
        {"shared edge, same triples", "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n", 4, {0, 1, 2, 0, 2, 3}},
        {"same position, other texture coordinate", "f 1/1/1 2/2/1 3/3/1\nf 1/4/1 3/3/1 4/4/1\n", 5, {0, 1, 2, 3, 2, 4}},
        {"same position, other normal", "f 1/1/1 2/2/1 3/3/1\nf 1/1/2 3/3/1 4/4/1\n", 5, {0, 1, 2, 3, 2, 4}},
        {"position only", "f 1 2 3\nf 1 3 4\n", 4, {0, 1, 2, 0, 2, 3}},
        {"relative indices", "f -4/-4/-2 -3/-3/-2 -2/-2/-2\nf 1/1/1 3/3/1 4/4/1\n", 4, {0, 1, 2, 0, 2, 3}},
        // Invalid normal and texture indices count as none, and weld as such.
        {"out-of-range normal and uv", "f 1/9/7 2//7 3/9/2\nf 1 2 3/-20/2\n", 3, {0, 1, 2, 0, 1, 2}},
        {"repeated corner in one face", "f 1 2 1 3\n", 3, {0, 1, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(attributes + c.faces)) << error_;
        ASSERT_EQ(model_.meshes.size(), 1u);
        EXPECT_EQ(model_.meshes[0].positions.size(), c.vertices * 3);
        EXPECT_EQ(model_.meshes[0].indices, c.indices);
    }
}

TEST_F(ObjReaderTest, FaceWithACornerOutsideTheVertexListIsDropped) {
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    struct Case {
        const char* name;
        std::string faces;
        std::vector<uint32_t> indices;
        size_t vertices;
    };
    // In the first case the first face makes vertices 0 to 2 and the dropped face adds file vertex
    // 4 as number 3. The last face then reads 1, 3, 2. Dropping a face must leave the numbers
    // already handed out intact, or later faces would point at the wrong vertices.
    const Case cases[] = {
        // The middle face yields nothing; its corner on vertex 4, welded before
        // the bad corner was met, stays behind unreferenced.
        {"beyond the list", "f 1 2 3\nf 4 1 9\nf 2 4 3\n", {0, 1, 2, 1, 3, 2}, 4},
        {"relative index before the list", "f 1 2 3\nf -9 1 2\nf 2 4 3\n", {0, 1, 2, 1, 3, 2}, 4},
        // The list is the whole file's: a vertex given after the face counts.
        {"vertex defined after the face", "f 1 2 5\nv 5 5 5\nf 2 4 3\n", {0, 1, 2, 1, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(v + c.faces)) << error_;
        ASSERT_EQ(model_.meshes.size(), 1u);
        const ImportedMesh& mesh = model_.meshes[0];
        EXPECT_EQ(mesh.indices, c.indices);
        // A dropped face must leave no flag behind either, because the flags are matched to
        // triangles by position: one flag for three indices.
        EXPECT_EQ(mesh.edgeFlags.size(), c.indices.size() / 3);
        EXPECT_EQ(mesh.positions.size(), c.vertices * 3);
    }
}

TEST_F(ObjReaderTest, TextureCoordinatesFlipToTopDownAndNormalsAreKeptPerVertex) {
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.1\nvn 0 0 1\nf 1/1/1 2/1 3\n")) << error_;
    const ImportedMesh& mesh = model_.meshes[0];
    // Some corners have a normal or uv: all vertices get one, zeros where missing.
    EXPECT_EQ(mesh.uvs, (std::vector<float>{0.25f, 0.9f, 0.25f, 0.9f, 0, 0}));
    EXPECT_EQ(mesh.normals, (std::vector<float>{0, 0, 1, 0, 0, 0, 0, 0, 0}));

    // The file still lists a texture coordinate and a normal, but no corner refers to them, so the
    // mesh carries neither array.
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.1\nvn 0 0 1\nf 1 2 3\n")) << error_;
    EXPECT_TRUE(model_.meshes[0].normals.empty());
    EXPECT_TRUE(model_.meshes[0].uvs.empty());
}

TEST_F(ObjReaderTest, VertexColoursArePackedRgba) {
    // Components are limited to 1, non-positive ones become 0, alpha is 255.
    ASSERT_TRUE(load("v 0 0 0 1 0 0.5\nv 1 0 0 2 -1 0.2\nv 0 1 0 0.1 0.6 1\nf 1 2 3\n")) << error_;
    // Red sits in the lowest byte and alpha in the highest. The first colour has red 1 = FF, green
    // 0 = 00 and blue 0.5 * 255 = 127.5, rounded to 80, which gives FF8000FF. In the second, 2 is
    // limited to FF, -1 becomes 00 and 0.2 gives 51 = 33.
    EXPECT_EQ(model_.meshes[0].colors, (std::vector<uint32_t>{0xFF8000FFu, 0xFF3300FFu, 0xFFFF991Au}));
    // Without colours in the file the parser supplies white for every vertex.
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")) << error_;
    EXPECT_EQ(model_.meshes[0].colors, (std::vector<uint32_t>(3, 0xFFFFFFFFu)));
}

// --- Groups ----------------------------------------------------------------

TEST_F(ObjReaderTest, MeshesSplitByMaterialScreenAndLogo) {
    const std::string mtl = "newmtl A\nKd 1 0 0\nnewmtl B\nKd 0 1 0\n";
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char* name;
        std::string obj;
        // (material, screen, logo, triangles) per mesh, in order.
        std::vector<std::tuple<int32_t, int32_t, bool, size_t>> meshes;
    };
    // Mesh order follows the material index and then the screen number, not the file: screen_2
    // comes first in the first case, yet its mesh is second. A material set by usemtl stays in
    // force across new object and group names. An unknown material name counts as no material, -1,
    // and such faces come before those of material 0.
    const Case cases[] = {
        {"screen and body, one material",
         v + "usemtl A\no screen_2\nf 1 2 3\no Body\nf 1 2 3\n",
         {{0, 0, false, 1}, {0, 2, false, 1}}},
        {"shapes with the same tags merge", v + "usemtl B\ng Hull\nf 1 2 3\ng Body\nf 1 2 3\nf 1 2 3\n",
         {{1, 0, false, 3}}},
        {"materials in index order, none first",
         v + "usemtl B\nf 1 2 3\nusemtl A\nf 1 2 3\nusemtl nosuch\nf 1 2 3\n",
         {{-1, 0, false, 1}, {0, 0, false, 1}, {1, 0, false, 1}}},
        {"logo spot, then the screen it cannot be",
         v + "g logo_panel\nf 1 2 3\ng logo_screen\nf 1 2 3\ng Video-3\nf 1 2 3\n",
         {{-1, 0, true, 2}, {-1, 3, false, 1}}},
        {"faces before any name", v + "f 1 2 3\ng TV_Screen_2\nf 1 2 3\n", {{-1, 0, false, 1}, {-1, 2, false, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.obj, mtl)) << error_;
        ASSERT_EQ(model_.meshes.size(), c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            const auto& [material, screen, logo, triangles] = c.meshes[i];
            EXPECT_EQ(model_.meshes[i].material, material) << i;
            EXPECT_EQ(model_.meshes[i].screen, screen) << i;
            EXPECT_EQ(model_.meshes[i].logo, logo) << i;
            EXPECT_EQ(model_.meshes[i].indices.size(), triangles * 3) << i;
            // Flags have to stay in step with the triangles when several shapes are merged into
            // one mesh.
            EXPECT_EQ(model_.meshes[i].edgeFlags.size(), triangles) << i;
        }
    }
}

TEST_F(ObjReaderTest, EachGroupWeldsItsOwnVertices) {
    // The screen shape is opened twice and ends up as one mesh. Its second face, 3 2 4, finds file
    // vertices 3 and 2 as 2 and 1 and adds just vertex 4 as number 3. The body mesh starts again
    // at 0 although it uses the same file vertices. Having screen number 0, it comes first.
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ng screen\nf 1 2 3\ng body\nf 2 4 3\ng screen\nf 3 2 4\n"))
        << error_;
    ASSERT_EQ(model_.meshes.size(), 2u);
    EXPECT_EQ(model_.meshes[0].positions, (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(model_.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(model_.meshes[1].screen, 1);
    EXPECT_EQ(model_.meshes[1].positions.size(), 4u * 3);
    EXPECT_EQ(model_.meshes[1].indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

// The welder hands out each group's indices in order of first appearance,
// however the triples fall: one per position, many piled on one position
// (which moves that position into the hash table), spread over groups.
TEST(ObjCornerWelder, WeldsEveryTripleOnceWhateverItsLayout) {
    // The three functions turn a running number i into the position, texture and normal index of a
    // corner. They are plain function pointers, so the lambdas in the table must not capture
    // anything.
    struct Case {
        const char* name;
        uint32_t groups;
        int32_t (*v)(int32_t i);
        int32_t (*t)(int32_t i);
        int32_t (*n)(int32_t i);
    };
    // In each layout a triple occurs once within its group. In the last one i = 0, 1 and 2 give
    // the same triple but go to groups 0, 1 and 2, so three entries must result, each being vertex
    // 0 of its group.
    const Case cases[] = {
        {"one triple per position", 1, [](int32_t i) { return i; }, [](int32_t i) { return i; },
         [](int32_t) { return -1; }},
        {"all on one position", 1, [](int32_t) { return 0; }, [](int32_t i) { return i; },
         [](int32_t i) { return i % 7 - 1; }},
        {"a few on each position", 1, [](int32_t i) { return i / 3; }, [](int32_t i) { return i % 3; },
         [](int32_t) { return 0; }},
        {"groups share positions", 3, [](int32_t i) { return i / 3 % 50; }, [](int32_t i) { return i / 150; },
         [](int32_t) { return -1; }},
    };
    constexpr int32_t kCount = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjCornerWelder welder(kCount, 16);
        // Groups are numbered from 0 in the order they are added, and they are added before
        // corners are welded into them.
        for (uint32_t g = 0; g < c.groups; ++g) EXPECT_EQ(welder.addGroup(), g);
        // The first round inserts every triple. The second feeds the same ones again and must get
        // the same numbers back with nothing inserted, even after the storage has grown or changed
        // its form in between.
        for (int32_t round = 0; round < 2; ++round) {
            // The expected vertex number counts up separately for each group and restarts with
            // each round. With three groups, i = 7 belongs to group 1 and is that group's vertex
            // 2.
            std::vector<uint32_t> next(c.groups, 0);
            for (int32_t i = 0; i < kCount; ++i) {
                const uint32_t group = uint32_t(i) % c.groups;
                bool inserted = false;
                ASSERT_EQ(welder.weld(group, c.v(i), c.t(i), c.n(i), inserted), next[group]++) << i;
                ASSERT_EQ(inserted, round == 0) << i;
            }
        }
        // The count is still kCount after two rounds, so repeated corners left no entry. Entries
        // stand in insertion order, which lets entry i be compared with the functions at i: its
        // group is i % groups and its vertex i / groups.
        ASSERT_EQ(welder.entries().size(), size_t(kCount));
        for (size_t i = 0; i < welder.entries().size(); ++i) {
            const ObjCornerWelder::Entry& e = welder.entries()[i];
            EXPECT_EQ(e.v, c.v(int32_t(i)));
            EXPECT_EQ(e.t, c.t(int32_t(i)));
            EXPECT_EQ(e.n, c.n(int32_t(i)));
            EXPECT_EQ(e.group, i % c.groups);
            EXPECT_EQ(e.vertex, i / c.groups);
        }
    }
}

// --- Point clouds and messages ---------------------------------------------

TEST_F(ObjReaderTest, VerticesWithoutPolygonsLoadAsAPointCloud) {
    struct Case {
        const char* name;
        std::string obj;
        std::vector<float> positions;
        std::vector<uint32_t> colors;
    };
    // Faces with two corners and line elements produce no triangles, so such a file is treated
    // like one with bare vertices, and its vertices become the points.
    const Case cases[] = {
        {"only vertices", "v 1 2 3\nv 4 5 6\n", {1, 2, 3, 4, 5, 6}, {0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"coloured vertices", "v 1 2 3 1 0 0\nv 4 5 6 0 0 1\n", {1, 2, 3, 4, 5, 6}, {0xFF0000FFu, 0xFFFF0000u}},
        {"two-corner faces and lines are no polygons", "v 1 2 3\nv 4 5 6\nf 1 2\nl 1 2\n", {1, 2, 3, 4, 5, 6},
         {0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.obj)) << error_;
        ASSERT_EQ(model_.meshes.size(), 1u);
        const ImportedMesh& mesh = model_.meshes[0];
        EXPECT_TRUE(mesh.isPoints);
        EXPECT_EQ(mesh.positions, c.positions);
        EXPECT_EQ(mesh.colors, c.colors);
        // A point mesh carries neither indices nor edge flags, and it has no material or screen
        // even when the file names some elements.
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_TRUE(mesh.edgeFlags.empty());
        EXPECT_EQ(mesh.material, -1);
        EXPECT_EQ(mesh.screen, 0);
    }
}

TEST_F(ObjReaderTest, Messages) {
    struct Case {
        const char* name;
        std::string obj;
        std::string error;
    };
    // In the fourth case the file does have a vertex, yet it fails instead of turning into a point
    // cloud: a three-corner face was present and had to be dropped. The fallback applies to files
    // without polygons, not to files whose polygons are unusable.
    const Case cases[] = {
        {"only normals", "vn 0 0 1\nvn 0 1 0\n", "OBJ has no faces or vertices"},
        {"empty file", "", "OBJ has no faces or vertices"},
        {"only comments", "# nothing\n\n", "OBJ has no faces or vertices"},
        {"every face outside the vertex list", "v 0 0 0\nf 1 2 3\n", "OBJ has no faces or vertices"},
        // The parser's own text, without its trailing line break.
        {"zero index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
         "Failed parse `f' line(e.g. zero value for face index. line 4.)"},
        {"zero index, CRLF lines", "v 0 0 0\r\nf 1 0 2\r\n", "Failed parse `f' line(e.g. zero value for face index. line 2.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(load(c.obj));
        EXPECT_EQ(error_, c.error);
    }

    ImportedModel model;
    std::string error;
    // loadObj is called directly because load() would first write the file that has to be missing
    // here.
    EXPECT_FALSE(loadObj(path("missing.obj"), model, error));
    EXPECT_EQ(error, "Cannot open file [" + path("missing.obj") + "]");
}

TEST_F(ObjReaderTest, MissingMaterialLibraryIsNoError) {
    // Written by hand, since load() would name a library that it also creates. The unresolved
    // material name "red" then leaves the mesh at material -1 and the list empty.
    write("model.obj", "mtllib nowhere.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    ImportedModel model;
    std::string error;
    ASSERT_TRUE(loadObj(path("model.obj"), model, error)) << error;
    EXPECT_TRUE(model.materials.empty());
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].material, -1);
}

TEST_F(ObjReaderTest, PathWithoutFolderLooksBesideTheWorkingDirectory) {
    write("model.mtl", "newmtl m\nmap_Kd wood.png\n");
    write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    writePng("wood.png", 1, 1, Rgba{10, 20, 30, 255});
    // The working directory belongs to the whole process. It is restored before the first
    // assertion, because a failing one would return with the process still inside the folder that
    // TearDown deletes.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    ImportedModel model;
    std::string error;
    const bool loaded = loadObj("model.obj", model, error);
    fs::current_path(previous);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].baseColorTexture, 0);
    ASSERT_EQ(model.images.size(), 1u);
    // A path without a folder part is treated as lying in ".", which therefore shows up in the
    // texture's name.
    EXPECT_EQ(model.images[0].name, "./wood.png");
}

// --- Materials -------------------------------------------------------------

TEST_F(ObjReaderTest, RoughnessComesFromPrOrElseFromShininess) {
    struct Case {
        const char* mtl;
        float roughness;
        float metallic;
    };
    // Without a usable Pr the roughness is 1 - sqrt(Ns / 1000), kept between 0.05 and 1. Ns 250
    // gives 1 - sqrt(0.25) = 0.5, and the default shininess of 1 gives 1 - 0.0316228. A positive
    // Pr replaces this result, but Pr 0 counts as not given, so Ns 250 still yields 0.5.
    const Case cases[] = {
        {"Ns 250\n", 0.5f, 0.0f},
        {"Ns 0\n", 1.0f, 0.0f},
        {"Ns 1000\n", 0.05f, 0.0f},  // 1 - 1 = 0, raised to the floor
        {"Ns 4000\n", 0.05f, 0.0f},
        {"Ns -20\n", 1.0f, 0.0f},
        {"Ns 250\nPr 0.3\nPm 0.7\n", 0.3f, 0.7f},
        {"Ns 250\nPr 0\n", 0.5f, 0.0f},
        // The parser's shininess when the file gives none is 1.
        {"Kd 1 1 1\n", 1.0f - 0.0316228f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtl);
        const ImportedMaterial m = loadMaterial(c.mtl);
        EXPECT_NEAR(m.roughnessFactor, c.roughness, 1e-5f);
        EXPECT_FLOAT_EQ(m.metallicFactor, c.metallic);
    }
}

TEST_F(ObjReaderTest, ColoursOpacityAndNameTags) {
    // This picture exists for all cases, whereas gone.png is not written, so the cases naming it
    // show what happens when a texture cannot be found.
    writePng("tex.png", 1, 1, Rgba{255, 255, 255, 255});
    struct Case {
        const char* name;
        std::string mtl;
        std::array<float, 4> base;
        std::array<float, 3> emissive;
        bool blend;
    };
    // The colour factor multiplies the texture, so black would hide it; black or nearly black Kd
    // therefore becomes white once a texture is found, while its opacity is kept. Without the
    // texture, black stays black. An emissive map with black Ke gets a factor of 1 in the same
    // way. Blending starts somewhere between opacity 0.9995, which still counts as opaque, and
    // 0.998.
    const Case cases[] = {
        {"plain", "Kd 0.2 0.3 0.4\nKe 0.1 0 0\n", {0.2f, 0.3f, 0.4f, 1}, {0.1f, 0, 0}, false},
        {"black Kd with a texture shows the texture", "Kd 0 0 0\nd 0.5\nmap_Kd tex.png\n", {1, 1, 1, 0.5f}, {0, 0, 0}, true},
        {"nearly black Kd with a texture", "Kd 0.003 0.003 0.003\nmap_Kd tex.png\n", {1, 1, 1, 1}, {0, 0, 0}, false},
        {"coloured Kd with a texture", "Kd 0.2 0.3 0.4\nmap_Kd tex.png\n", {0.2f, 0.3f, 0.4f, 1}, {0, 0, 0}, false},
        {"texture without Kd: the parser's grey", "map_Kd tex.png\n", {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0}, false},
        {"black Kd, texture missing", "Kd 0 0 0\nmap_Kd gone.png\n", {0, 0, 0, 1}, {0, 0, 0}, false},
        {"black Ke with an emissive map", "Ke 0 0 0\nmap_Ke tex.png\n", {0, 0, 0, 1}, {1, 1, 1}, false},
        {"Ke with an emissive map", "Ke 0.5 0.25 0\nmap_Ke tex.png\n", {0, 0, 0, 1}, {0.5f, 0.25f, 0}, false},
        {"almost opaque", "Kd 1 1 1\nd 0.9995\n", {1, 1, 1, 0.9995f}, {0, 0, 0}, false},
        {"just translucent", "Kd 1 1 1\nd 0.998\n", {1, 1, 1, 0.998f}, {0, 0, 0}, true},
        {"Tr is the inverse of d", "Kd 1 1 1\nTr 0.25\n", {1, 1, 1, 0.75f}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedMaterial m = loadMaterial(c.mtl);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.baseColorFactor[i], c.base[size_t(i)]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.emissiveFactor[i], c.emissive[size_t(i)]) << i;
        EXPECT_EQ(m.blend, c.blend);
        EXPECT_EQ(m.alphaCutoff, -1.0f);
    }

    struct Tags {
        const char* name;
        int32_t screen;
        bool logo, hollow, tint;
    };
    // Materials follow the same name rules as shapes: the logo word beats the screen word, so
    // "logo_screen" has screen number 0.
    const Tags tags[] = {
        {"Screen_3", 3, false, false, false},
        {"logo_screen", 0, true, false, false},
        {"eye_hollow", 0, false, true, false},
        {"LeftIris", 0, false, false, true},
        {"paint", 0, false, false, false},
    };
    for (const Tags& t : tags) {
        SCOPED_TRACE(t.name);
        // The face uses no material, yet the material is expected in the list: those of the
        // library are kept even when unused.
        ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", std::string("newmtl ") + t.name + "\nKd 1 1 1\n"));
        ASSERT_EQ(model_.materials.size(), 1u);
        const ImportedMaterial& m = model_.materials[0];
        EXPECT_EQ(m.name, t.name);
        EXPECT_EQ(m.screen, t.screen);
        EXPECT_EQ(m.logo, t.logo);
        EXPECT_EQ(m.hollow, t.hollow);
        EXPECT_EQ(m.tint, t.tint);
    }
}

TEST_F(ObjReaderTest, FacesIndexMaterialsInLibraryOrder) {
    // The face refers to the second material alone and still gets index 1. Leaving out the unused
    // first one would shift the index and break the link between mesh and material.
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl second\nf 1 2 3\n",
                     "newmtl first\nKd 1 0 0\nnewmtl second\nKd 0 1 0\n"))
        << error_;
    ASSERT_EQ(model_.materials.size(), 2u);
    EXPECT_EQ(model_.materials[0].name, "first");
    EXPECT_EQ(model_.materials[1].name, "second");
    EXPECT_EQ(model_.meshes[0].material, 1);
}

// --- Textures --------------------------------------------------------------

TEST_F(ObjReaderTest, TextureFilesAreDecodedOncePerLoad) {
    writePng("wood.png", 2, 1, Rgba{200, 100, 50, 255});
    writePng("ao.png", 1, 1, Rgba{90, 90, 90, 255});
    ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n",
                     "newmtl a\nmap_Kd wood.png\nmap_Ka wood.png\n"
                     "newmtl b\nmap_Kd wood.png\nmap_Ke wood.png\nmap_Ka ao.png\n"))
        << error_;
    // Both materials name wood.png, four times in all, and share image 0; ao.png is met later and
    // becomes image 1. Indices follow the order in which pictures are first loaded.
    ASSERT_EQ(model_.materials.size(), 2u);
    const ImportedMaterial& a = model_.materials[0];
    const ImportedMaterial& b = model_.materials[1];
    EXPECT_EQ(a.baseColorTexture, 0);
    EXPECT_EQ(a.occlusionTexture, -1);  // map_Ka naming the diffuse map is no occlusion map
    EXPECT_EQ(b.baseColorTexture, 0);
    EXPECT_EQ(b.emissiveTexture, 0);
    EXPECT_EQ(b.occlusionTexture, 1);
    ASSERT_EQ(model_.images.size(), 2u);
    EXPECT_EQ(model_.images[0].name, path("wood.png"));
    EXPECT_EQ(model_.images[0].width, 2);
    EXPECT_EQ(model_.images[1].name, path("ao.png"));
}

TEST_F(ObjReaderTest, TextureNamesAsOtherSystemsWriteThem) {
    // Putting the model one level down gives the test a parent folder of its own, so
    // "../outside.png" points at a real file that must not be picked.
    modelFolder_ = "model/";
    // Each picture has its own red value, which tells the cases which file was opened. Where a
    // name exists twice, the values separate the two: 3 or 4 for metal.png and 5 or 6 for
    // outside.png.
    writePng("model/wood.png", 1, 1, Rgba{1, 0, 0, 255});
    writePng("model/textures/stone.png", 1, 1, Rgba{2, 0, 0, 255});
    writePng("model/maps/metal.png", 1, 1, Rgba{3, 0, 0, 255});
    writePng("model/metal.png", 1, 1, Rgba{4, 0, 0, 255});
    writePng("outside.png", 1, 1, Rgba{5, 0, 0, 255});
    writePng("model/outside.png", 1, 1, Rgba{6, 0, 0, 255});
    struct Case {
        const char* name;
        std::string mapKd;
        int red;  // red byte of the picture found; -1 = none
    };
    // A relative name is tried as written first, so "maps/metal.png" finds 3 and not the 4 beside
    // the model. When that fails or is not allowed, the bare file name is looked up beside the
    // model and in textures/. The climbing path therefore ends at 6, the copy next to the model,
    // not at 5 in the parent folder.
    const Case cases[] = {
        {"beside the model", "wood.png", 1},
        {"Windows path", "C:\\Users\\me\\wood.png", 1},
        {"backslashes into a texture folder", "textures\\stone.png", 2},
        {"only the file name, found in textures/", "stone.png", 2},
        {"a sub-folder as written comes first", "maps/metal.png", 3},
        {"climbing out is never opened as written", "../outside.png", 6},
        {"absolute path", "/no/such/folder/wood.png", 1},
        {"trailing spaces", "wood.png  ", 1},
        {"missing", "nothing.png", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both line endings are run because a carriage return left on the end of the name would
        // make the lookup miss.
        for (const char* lineEnd : {"\n", "\r\n"}) {
            const ImportedMaterial m = loadMaterial("map_Kd " + c.mapKd + lineEnd + "Kd 1 1 1" + lineEnd);
            if (c.red < 0) {
                // A missing texture is no load error: loadMaterial still expects success, and the
                // material just has no picture.
                EXPECT_EQ(m.baseColorTexture, -1);
                EXPECT_TRUE(model_.images.empty());
            } else {
                ASSERT_EQ(m.baseColorTexture, 0) << lineEnd;
                EXPECT_EQ(pixel(image(0), 0, 0).r, c.red);
            }
        }
    }
}

TEST_F(ObjReaderTest, RoughnessAndMetallicMapsCombineIntoOnePicture) {
    // Roughness 2x1: red 10, 20. Metallic 4x2: red 100 + x + 10 * y.
    writePng("rough.png", 2, 1, std::vector<Rgba>{{10, 0, 0, 255}, {20, 0, 0, 255}});
    // The other channels hold 7, a value absent from the expected result, so reading anything but
    // red from the metallic map would be noticed.
    std::vector<Rgba> metal;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) metal.push_back(Rgba{uint8_t(100 + x + 10 * y), 7, 7, 7});
    writePng("metal.png", 4, 2, metal);

    ImportedMaterial m = loadMaterial("map_Pr rough.png\nmap_Pm metal.png\n");
    ASSERT_GE(m.metallicRoughnessTexture, 0);
    const RgbaImage& both = image(m.metallicRoughnessTexture);
    EXPECT_EQ(both.name, "metal-rough");
    ASSERT_EQ(both.width, 4);  // the larger map's size
    ASSERT_EQ(both.height, 2);
    // The roughness map is stretched to 4x2 by repeating pixels, not by blending. Columns 0 and 1
    // take its first pixel, 10, columns 2 and 3 its second, 20, and both rows use its single row.
    const uint8_t green[2][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgba p = pixel(both, x, y);
            EXPECT_EQ(p.r, 255);
            EXPECT_EQ(p.g, green[y][x]) << x << "," << y;
            EXPECT_EQ(p.b, 100 + x + 10 * y) << x << "," << y;
            EXPECT_EQ(p.a, 255);
        }
    // The maps carry the values alone when the factors are not given.
    EXPECT_FLOAT_EQ(m.roughnessFactor, 1.0f);
    EXPECT_FLOAT_EQ(m.metallicFactor, 1.0f);
    // Just the combined picture is stored; the two source maps do not appear in the image list.
    EXPECT_EQ(model_.images.size(), 1u);

    struct Case {
        const char* mtl;
        int width;        // 0 = no combined picture
        int green, blue;  // of pixel (0, 0)
        float roughness, metallic;
    };
    // A channel without a map is filled with 255, so the factor alone decides: in the third case
    // green 255 times 0.5, derived from Ns 250, gives roughness 0.5. Once a roughness map is
    // found, Ns is ignored and the factor is 1 unless Pr is given. A lone roughness map leaves
    // metallic at 0, so its blue of 255 has no effect. With both files missing, the result is as
    // if no map had been named.
    const Case cases[] = {
        {"Pr 0.4\nPm 0.3\nmap_Pr rough.png\nmap_Pm metal.png\n", 4, 10, 100, 0.4f, 0.3f},
        {"map_Pr rough.png\n", 2, 10, 255, 1.0f, 0.0f},
        {"Pm 0.5\nmap_Pm metal.png\nNs 250\n", 4, 255, 100, 0.5f, 0.5f},
        {"map_Pr rough.png\nmap_Pm gone.png\nNs 250\n", 2, 10, 255, 1.0f, 0.0f},
        {"map_Pr gone.png\nmap_Pm gone.png\nNs 250\n", 0, 0, 0, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtl);
        m = loadMaterial(c.mtl);
        EXPECT_FLOAT_EQ(m.roughnessFactor, c.roughness);
        EXPECT_FLOAT_EQ(m.metallicFactor, c.metallic);
        if (c.width == 0) {
            EXPECT_EQ(m.metallicRoughnessTexture, -1);
            continue;
        }
        ASSERT_GE(m.metallicRoughnessTexture, 0);
        const RgbaImage& picture = image(m.metallicRoughnessTexture);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(pixel(picture, 0, 0).g, c.green);
        EXPECT_EQ(pixel(picture, 0, 0).b, c.blue);
    }
}

TEST_F(ObjReaderTest, CombinedPictureTakesTheRoughnessSizeOnATie) {
    // Both maps have 4 pixels, 1x4 against 2x2, which makes the tie. The 16 bytes are those 4
    // pixels with four channels, each byte set to the same value.
    RgbaImage rough{"", 1, 4, std::vector<uint8_t>(16, 50)};
    RgbaImage metal{"", 2, 2, std::vector<uint8_t>(16, 60)};
    const RgbaImage both = combineMetalRough(&rough, &metal);
    EXPECT_EQ(both.width, 1);
    EXPECT_EQ(both.height, 4);
    // Bytes 1 and 2 are green and blue of the first pixel, which hold roughness and metallic.
    EXPECT_EQ(both.pixels[1], 50);
    EXPECT_EQ(both.pixels[2], 60);
}

// A 3x1 height map: a bright column between two dark ones.
std::vector<Rgba> ridge() { return {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}; }

TEST_F(ObjReaderTest, BumpMapsBecomeNormalMaps) {
    writePng("ridge.png", 3, 1, ridge());
    struct Case {
        const char* name;
        std::string mtl;
        // Red and blue of the left pixel (its right neighbour is higher); the
        // right pixel mirrors red; the middle one points straight up.
        int leftRed, leftBlue;
    };
    // The expected bytes fit a left normal of (-8m, 0, 1) brought to length 1, where m is the
    // multiplier. For m = 1, blue is 127.5 + 127.5 / sqrt(65) = 143.3, stored as 143, and red is
    // 127.5 - 127.5 * 8 / sqrt(65) = 1.0. For m = 0.5 the root is sqrt(17), which gives 158 and 4.
    // A smaller m flattens the slope, so red moves towards 128 and blue towards 255.
    const Case cases[] = {
        {"bump, multiplier 1", "bump ridge.png\n", 1, 143},
        {"map_bump with -bm 0.5", "map_bump -bm 0.5 ridge.png\n", 4, 158},
        {"tiny multiplier is raised to 0.05", "map_Bump -bm 0.01 ridge.png\n", 80, 246},
        {"non-positive multiplier counts as 1", "bump -bm -3 ridge.png\n", 1, 143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedMaterial m = loadMaterial(c.mtl);
        ASSERT_GE(m.normalTexture, 0);
        // The multiplier is already worked into the pixels, so the scale stays at 1 and the bump
        // strength is not applied twice.
        EXPECT_FLOAT_EQ(m.normalScale, 1.0f);
        const RgbaImage& normals = image(m.normalTexture);
        EXPECT_EQ(normals.name, path("ridge.png"));
        ASSERT_EQ(normals.width, 3);
        // Neighbours wrap around the edges. The left pixel sees the dark right one on its other
        // side, so its slope is exactly the reverse of the right pixel's. The middle has equal
        // neighbours and no slope.
        const Rgba left = pixel(normals, 0, 0), middle = pixel(normals, 1, 0), right = pixel(normals, 2, 0);
        EXPECT_EQ(left.r, c.leftRed);
        // With a single row, the pixels above and below are the pixel itself, so there is no
        // vertical slope and green stays at its midpoint, 127.5 rounded to 128.
        EXPECT_EQ(left.g, 128);
        EXPECT_EQ(left.b, c.leftBlue);
        EXPECT_EQ(left.a, 255);
        EXPECT_EQ(right.r, 255 - c.leftRed);
        EXPECT_EQ(right.b, c.leftBlue);
        EXPECT_EQ(middle.r, 128);
        EXPECT_EQ(middle.g, 128);
        EXPECT_EQ(middle.b, 255);
    }
}

TEST_F(ObjReaderTest, HeightGradientRunsDownTheRowsAndWraps) {
    // 1x3 column: bright top row. Rows count from the top; row 0's upper
    // neighbour is the last row.
    RgbaImage column{"", 1, 3, {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}};
    const RgbaImage normals = heightToNormalMap(column, 1.0f);
    // Row 1: the row above is higher, so dy < 0; row 2: the row below (row 0) is higher.
    EXPECT_EQ(normals.pixels[4 * 1 + 1], 1);
    EXPECT_EQ(normals.pixels[4 * 2 + 1], 254);
    EXPECT_EQ(normals.pixels[4 * 0 + 1], 128);
    EXPECT_EQ(normals.pixels[4 * 1 + 0], 128);
}

TEST_F(ObjReaderTest, MapsThatAreAlreadyNormalMapsStayAsTheyAre) {
    // Bluish with red and green near half: a normal map given as a bump map.
    std::vector<Rgba> bluish;
    // Red runs from 100 to 150 and green from 150 down to 125 while blue stays at 230. The pixels
    // differ from one another, so a conversion by mistake would change them.
    for (int i = 0; i < 6; ++i) bluish.push_back(Rgba{uint8_t(100 + i * 10), uint8_t(150 - i * 5), 230, 255});
    writePng("bluish.png", 3, 2, bluish);
    // Red well away from half: not a normal map, though blue is high.
    writePng("reddish.png", 3, 2, Rgba{240, 128, 255, 255});
    writePng("ridge.png", 3, 1, ridge());
    struct Case {
        const char* name;
        std::string mtl;
        const char* file;
        bool unchanged;
    };
    // A bump map is converted unless its pixels already look like normals, whereas a norm map is
    // taken over without that test. Naming a norm map also rules out the bump map, even when the
    // norm file is missing; the material then has no normal map.
    const Case cases[] = {
        {"bump that is a normal map", "bump bluish.png\n", "bluish.png", true},
        {"bump that only looks blue", "bump reddish.png\n", "reddish.png", false},
        {"norm is used as given, even a height map", "norm ridge.png\n", "ridge.png", true},
        {"norm wins over bump", "norm bluish.png\nbump ridge.png\n", "bluish.png", true},
        {"norm missing, nothing falls back", "norm gone.png\nbump ridge.png\n", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedMaterial m = loadMaterial(c.mtl);
        if (!c.file) {
            EXPECT_EQ(m.normalTexture, -1);
            continue;
        }
        ASSERT_GE(m.normalTexture, 0);
        const RgbaImage& normals = image(m.normalTexture);
        EXPECT_EQ(normals.name, path(c.file));
        RgbaImage original;
        // The source is decoded again with the project's own decoder, so the comparison shows
        // whether the import altered the pixels after decoding.
        ASSERT_TRUE(decodeImageFile(path(c.file), original));
        EXPECT_EQ(normals.pixels == original.pixels, c.unchanged);
    }
}

TEST_F(ObjReaderTest, NormalMapTestSamplesEveryKthPixel) {
    // 8192 pixels: every 2nd pixel is sampled; the odd ones are red and do not count.
    RgbaImage image{"", 128, 64, {}};
    // With 8192 pixels the step is 8192 / 4096 = 2, so even positions are read. They hold a
    // perfect upward normal, while a test that read the odd ones too would see far too much red.
    for (int i = 0; i < 128 * 64; ++i) {
        const bool sampled = i % 2 == 0;
        image.pixels.insert(image.pixels.end(), {uint8_t(sampled ? 128 : 255), uint8_t(sampled ? 128 : 0),
                                                 uint8_t(sampled ? 255 : 0), 255});
    }
    EXPECT_TRUE(looksLikeNormalMap(image));
    // At 4096 pixels every pixel is sampled, the red ones too.
    image.height = 32;
    // The pixel data is cut to match the new height of 32 rows. That leaves 128 * 32 = 4096
    // pixels, the step becomes 1, and the red half now counts.
    image.pixels.resize(128 * 32 * 4);
    EXPECT_FALSE(looksLikeNormalMap(image));
    // Red and green at the midpoint are not enough: blue has to be high as well, and 128 is not.
    const RgbaImage grey{"", 1, 1, {128, 128, 128, 255}};
    EXPECT_FALSE(looksLikeNormalMap(grey));
}

}  // namespace
}  // namespace pl
