// The glTF reader on GLB and .gltf fixtures written by a small writer below:
// container and parse failures, buffers, offsets, compressed views, the
// scene walk, meshes, skins, animations, morph targets, extras requests and
// materials with their textures.
#include "import/gltf_materials.h"
#include "import/gltf_reader.h"
#include "import/gltf_reader_bytes.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/gltf_file.h"
#include "support/stb_image_write.h"
#include "support/sanitizer.h"

namespace pl {
namespace {

namespace fs = std::filesystem;

// ---- Fixture writer -------------------------------------------------------------

using test::GltfFile;
using test::kByte;
using test::kUnsignedByte;
using test::kShort;
using test::kUnsignedShort;
using test::kUnsignedInt;
using test::kFloat;
using test::bytesOf;
using test::base64;
using test::appendU32;

// A mesh of the given primitives placed by one node in one scene.
std::string oneNodeBody(const std::string& primitives, const std::string& more = "") {
    // Returns members without the outer braces or the asset entry, since GltfFile wraps them, so
    // anything passed as more must begin with its own comma. Several tests search this text for
    // {"mesh":0} or {"nodes":[0]} and replace it. Changing the spacing here would make their find
    // return npos, and replace would then throw.
    return R"("meshes":[{"primitives":[)" + primitives + R"(]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0)" +
           more;
}

// A triangle: positions, one primitive, one node.
GltfFile triangleFile() {
    // The positions become accessor 0 because they are the first thing added. Tests that build on
    // this file write "POSITION":0 literally and count their own accessors from 1, so nothing may
    // be added ahead of them. The nine floats make a 36-byte buffer.
    GltfFile file;
    const int positions = file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    file.body = oneNodeBody(R"({"attributes":{"POSITION":)" + std::to_string(positions) + "}}");
    return file;
}

// The write callback for stb_image_write. The context is the std::string handed over by pngOf, and
// each call appends, so the result is right however many pieces the encoder delivers.
void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Encodes an RGB image whose pixels all have the given red and zero green and blue. Tests can then
// recognise a decoded image by its first byte alone, for example 200 in pixels[0].
std::string pngOf(int width, int height, uint8_t red) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 3));
    // Pixels are three bytes apart, so stepping by 3 touches the red byte and leaves the other two
    // at the zero the vector started with.
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = red;
    std::string png;
    EXPECT_NE(stbi_write_png_to_func(appendBytes, &png, width, height, 3, pixels.data(), width * 3), 0);
    return png;
}

// A temporary directory, removed with everything in it.
class TempDir {
public:
    // mkdtemp replaces the six X characters in place, which is why pattern is a writable string
    // and is copied into path_ after the call. If the directory can't be made, path_ stays empty.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pl_gltf_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor. An empty
    // path_ means the constructor made no directory, so there is nothing to remove.
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // Joins the text without creating or checking anything, so it can name a file that doesn't
    // exist. An empty argument gives the directory itself with a trailing slash.
    std::string path(const std::string& relative) const { return path_ + "/" + relative; }
    // Creates missing parent folders and replaces an existing file of the same name, which lets a
    // loop rewrite one model file for each case. The path is returned so that a call can sit
    // directly inside loadFile.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const fs::path file = fs::path(path_) / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the caller gets the path and opens it.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::string path_;
};

// The outcome of one load, keeping the message beside the flag so a failed assertion can print
// why. The model is kept on failure too, but tests look into it after ok has been asserted.
struct Loaded {
    bool ok = false;
    std::string error;
    ImportedModel model;
    // Uses at(), so a test that asks for a mesh the reader didn't produce ends with an exception
    // and not with a read past the vector.
    const ImportedMesh& mesh(size_t i = 0) const { return model.meshes.at(i); }
};

// Loads bytes as if they were the file at path (which need not exist).
Loaded loadBytes(const std::string& bytes, const std::string& path = "/nonexistent-pl-dir/model.glb") {
    // The default path lies in a folder that doesn't exist, so a fixture loaded this way has to
    // carry its data inside itself. A relative .bin name can't be found, and some tests count on
    // that.
    Loaded loaded;
    loaded.ok = loadGltfBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), path, loaded.model, loaded.error);
    return loaded;
}

// Goes through the entry point that opens the file itself. It is needed wherever the test is about
// a missing file or about buffers and images found beside the model.
Loaded loadFile(const std::string& path) {
    Loaded loaded;
    loaded.ok = loadGltf(path, loaded.model, loaded.error);
    return loaded;
}

// The messages are compared whole, so rewording one in the reader means changing it here too. This
// one answers for container, JSON and schema errors, including a bad reference or a node with two
// parents.
const char kNotValid[] = "not a valid glTF/GLB file";
// Expected from the checks that follow a successful parse: byte ranges, but also index values at
// or above the vertex count, parent cycles, and animation samplers with too few values.
const char kOffsets[] = "the file's internal offsets don't line up (corrupt or truncated)";
// Covers every reason a buffer can't be filled: a missing or short .bin, a remote URI, unusable
// base64, or a GLB binary chunk smaller than declared.
const char kBuffers[] = "could not load the model's buffers (.bin missing?)";
// Given when the file is sound but no mesh comes out of it, as with line primitives or a strip too
// short to make a triangle.
const char kNoGeometry[] = "glTF has no triangle or point geometry";

// ---- Containers, parsing and buffers ----------------------------------------------

TEST(GltfReader, LoadsTheSameTriangleFromEveryContainer) {
    TempDir dir;
    const GltfFile file = triangleFile();
    // The .bin has to exist before split.gltf is loaded below, since that container stores nothing
    // but its name.
    dir.write("split.bin", file.bin);
    // Elements of a braced list are evaluated left to right, so the three files are written and
    // loaded one after the other while the directory still exists.
    const std::vector<Loaded> loads = {
        loadFile(dir.write("model.glb", file.glb())),
        loadFile(dir.write("embedded.gltf", file.embedded())),
        loadFile(dir.write("split.gltf", file.external("split.bin"))),
    };
    for (const Loaded& loaded : loads) {
        ASSERT_TRUE(loaded.ok) << loaded.error;
        ASSERT_EQ(loaded.model.meshes.size(), 1u);
        EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        // The fixture has no index accessor, so these indices are made by the reader: a primitive
        // without indices uses its vertices in order.
        EXPECT_EQ(loaded.mesh().indices, (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(loaded.mesh().node, 0);
        EXPECT_EQ(loaded.model.upAxis, 1);
        EXPECT_TRUE(loaded.error.empty());
    }
}

// The binary cases start from one good GLB and damage a single field, so the refusal can come from
// that field alone. The offsets follow the GLB layout: version at 4, total length at 8, JSON chunk
// length at 12, chunk type at 16, JSON text from 20.
TEST(GltfReader, RefusesDamagedContainersAndDocuments) {
    const std::string glb = triangleFile().glb();
    // Patches a copy, so each case starts from the undamaged bytes. The value is written in host
    // order, which matches GLB's little-endian fields on a little-endian machine.
    const auto withU32 = [&](size_t at, uint32_t value) {
        std::string copy = glb;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A JSON chunk length equal to the whole file's size must overrun, because the chunk starts 20
    // bytes in. 0x4E4942 is the type of a binary chunk, put where the JSON type belongs. Cutting
    // four bytes off the end leaves the header promising more than there is. The last case nests
    // 200 arrays, which is balanced JSON and is refused for its depth alone.
    const Case cases[] = {
        {"fewer than 12 bytes, even valid JSON", "{}"},
        {"GLB version 1", withU32(4, 1)},
        {"GLB version 3", withU32(4, 3)},
        {"header length past the end", withU32(8, static_cast<uint32_t>(glb.size() + 1))},
        {"JSON chunk past the end", withU32(12, static_cast<uint32_t>(glb.size()))},
        {"first chunk not JSON", withU32(16, 0x4E4942)},
        {"truncated in the binary chunk", glb.substr(0, glb.size() - 4)},
        {"byte-order mark", "\xEF\xBB\xBF" + triangleFile().embedded()},
        {"unbalanced brackets", R"({"asset":{"version":"2.0"},"nodes":[{}})"},
        {"root not an object", R"([{"asset":{"version":"2.0"}}])"},
        {"glTF 1.0 version", R"({"asset":{"version":"1.0"},"meshes":[]})"},
        {"glTF 1.0 dictionary", R"({"asset":{"version":"2.0"},"meshes":{"a":{}}})"},
        {"name not a string", R"({"asset":{"version":"2.0"},"nodes":[{"name":3}]})"},
        {"wrong fixed array length", R"({"asset":{"version":"2.0"},"nodes":[{"translation":[1,2]}]})"},
        {"duplicate list key", R"({"asset":{"version":"2.0"},"nodes":[{"children":[],"children":[]}]})"},
        {"reference out of range", R"({"asset":{"version":"2.0"},"nodes":[{"mesh":4}]})"},
        {"negative reference", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[-2]}]})"},
        {"node with two parents", R"({"asset":{"version":"2.0"},"nodes":[{"children":[2]},{"children":[2]},{}]})"},
        {"scene root that is a child", R"({"asset":{"version":"2.0"},"nodes":[{"children":[1]},{}],"scenes":[{"nodes":[1]}]})"},
        {"missing required accessor", R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":"x"}}]}]})"},
        {"nesting too deep", R"({"asset":{"version":"2.0"},"extras":)" + std::string(200, '[') + std::string(200, ']') + "}"},
    };
    // All cases share one message, so the what text streamed into the assertions is what tells a
    // failing case from the others.
    for (const Case& c : cases) {
        const Loaded loaded = loadBytes(c.bytes);
        EXPECT_FALSE(loaded.ok) << c.what;
        EXPECT_EQ(loaded.error, kNotValid) << c.what;
    }
}

TEST(GltfReader, TellsAMissingFileFromAnUnreadableOne) {
    TempDir dir;
    EXPECT_EQ(loadFile(dir.path("absent.glb")).error, "file not found");
    // The empty file exists and can be opened, so it gets past the not-found check and is refused
    // as content with too few bytes.
    EXPECT_EQ(loadFile(dir.write("empty.glb", "")).error, kNotValid);
}

TEST(GltfReader, AcceptsWhatLenientWritersProduce) {
    // Trailing commas, a smaller header length, bytes after the binary chunk,
    // JSON escapes in a URI and an unknown required extension.
    GltfFile file = triangleFile();
    // Inserting before the last character puts the comma right in front of the brace that closes
    // the whole document.
    std::string lenient = file.embedded();
    lenient.insert(lenient.size() - 1, ",");
    EXPECT_TRUE(loadBytes(lenient).ok);

    std::string glb = file.glb() + "tail bytes";
    // 20 covers just the 12-byte header and the 8-byte chunk header, far less than the real
    // content. A length that is too small is tolerated, while the damaged-container test shows
    // that one byte too many is refused.
    const uint32_t shorter = 20;
    std::memcpy(glb.data() + 8, &shorter, 4);
    EXPECT_TRUE(loadBytes(glb).ok);

    TempDir dir;
    // The raw string below keeps the backslash, so the JSON holds sub\/data.bin. The reader must
    // turn the escape into a plain slash before it looks for the file in sub.
    dir.write("sub/data.bin", file.bin);
    EXPECT_TRUE(loadFile(dir.write("escaped.gltf", file.external(R"(sub\/data.bin)"))).ok);

    // Naming an unknown extension as required doesn't fail the load. Required Draco is the
    // exception, tested next.
    file.body += R"(,"extensionsRequired":["EXT_unknown_thing"],"extensionsUsed":["EXT_unknown_thing"])";
    EXPECT_TRUE(loadBytes(file.glb()).ok);
}

TEST(GltfReader, RequiredDracoFailsBeforeTheBuffersLoad) {
    // The second name merely contains the word draco, so the refusal reaches beyond the exact
    // extension name, and the message must quote the name found in the file.
    for (const char* name : {"KHR_draco_mesh_compression", "KHR_mesh_quantization_draco"}) {
        GltfFile file = triangleFile();
        file.body += std::string(R"(,"extensionsRequired":[")") + name + "\"]";
        // Were the buffers loaded first, the error would be kBuffers. Getting the Draco message
        // proves the order of the two checks, and the user is told the more useful reason.
        const Loaded loaded = loadBytes(file.external("missing.bin"));  // the buffer cannot load
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error, std::string("uses ") + name + " (re-export without Draco compression)");
    }
}

TEST(GltfReader, BufferFailures) {
    TempDir dir;
    GltfFile file = triangleFile();
    // The buffer declares 36 bytes. This copy has 8, so it can be opened but not fill the buffer.
    // The other copy is complete and has a real space in its name, to be reached through %20.
    dir.write("folder/short.bin", file.bin.substr(0, 8));
    dir.write("folder/with space.bin", file.bin);
    struct Case {
        const char* what;
        std::string json;
        bool ok;
    };
    // AAAA decodes to 3 bytes of the 36 needed. In the padding case, AA== gives 1 byte and the 60
    // letters after it give 45, so there would be 46 bytes, enough to fill the buffer. The refusal
    // must therefore come from the padding in the middle and not from the length.
    const Case cases[] = {
        {"missing .bin", file.external("nothing.bin"), false},
        {"file shorter than byteLength", file.external("short.bin"), false},
        {"remote URI", file.external("https://example.invalid/data.bin"), false},
        {"data URI without base64", file.json(file.bufferWithLength(R"("uri":"data:application/octet-stream,abc",)")),
         false},
        {"base64 shorter than byteLength", file.json(file.bufferWithLength(R"("uri":"data:;base64,AAAA",)")), false},
        {"padding inside the base64",
         file.json(file.bufferWithLength(std::string(R"("uri":"data:;base64,AA==)") + std::string(60, 'A') + "\",")), false},
        {"percent-decoded name", file.external("with%20space.bin"), true},
    };
    for (const Case& c : cases) {
        // The model is rewritten in the same folder for every case, so relative names resolve next
        // to the two .bin files written above.
        const Loaded loaded = loadFile(dir.write("folder/model.gltf", c.json));
        EXPECT_EQ(loaded.ok, c.ok) << c.what << ": " << loaded.error;
        if (!c.ok) {
            EXPECT_EQ(loaded.error, kBuffers) << c.what;
        }
    }
}

TEST(GltfReader, BufferNamesCannotLeaveTheModelsFolder) {
    // Outside the folder lies a copy too short to load; only a copy beside
    // the model, found by the name's last component, makes the load succeed.
    TempDir dir;
    // In the first loop a reader that followed the names outside would fail as well, for lack of
    // bytes. The second loop tells them apart: there it succeeds only by using the complete copy
    // in the model's folder.
    GltfFile file = triangleFile();
    dir.write("outside.bin", file.bin.substr(0, 4));
    // A climb with .., a climb hidden behind a subfolder, and an absolute path. All three point at
    // the same short file outside, and all end in outside.bin.
    const std::vector<std::string> names = {"../outside.bin", "sub/../../outside.bin", dir.path("outside.bin")};
    for (const std::string& name : names) {
        EXPECT_EQ(loadFile(dir.write("folder/model.gltf", file.external(name))).error, kBuffers) << name;
    }
    // Written after the first loop on purpose. With this copy already in place, the names above
    // would load and the expected failures would not occur.
    dir.write("folder/outside.bin", file.bin);
    for (const std::string& name : names) {
        EXPECT_TRUE(loadFile(dir.write("folder/model.gltf", file.external(name))).ok) << name;
    }
}

TEST(GltfReader, BinaryChunkShorterThanBufferZero) {
    GltfFile file = triangleFile();
    // Declares 40 bytes for a buffer without a URI, which takes its data from the binary chunk,
    // while that chunk holds 36.
    std::string text = file.json(R"({"byteLength":)" + std::to_string(file.bin.size() + 4) + "}");
    std::string glb = file.glb();
    // The original JSON length is needed to find where the binary chunk begins, which is at 20
    // plus this value.
    const uint32_t jsonLength = *reinterpret_cast<const uint32_t*>(glb.data() + 12);
    // GLB chunks are padded to a multiple of four, and JSON chunks use spaces. A text of 61 bytes
    // becomes (61 + 3) & ~3 = 64, while one of 64 stays at 64.
    text.resize((text.size() + 3) & ~size_t{3}, ' ');
    std::string out = glb.substr(0, 12);
    appendU32(out, static_cast<uint32_t>(text.size()));
    // Rebuilds the container around the new text: the old 12-byte header, the new length, the four
    // letters that are the chunk type, the text, then the binary chunk copied unchanged with its
    // own header.
    out += "JSON" + text + glb.substr(20 + jsonLength);
    EXPECT_EQ(loadBytes(out).error, kBuffers);
}

TEST(GltfReader, OffsetsPastTheirBufferFailValidation) {
    struct Case {
        const char* what;
        std::string accessorMore;  // appended to the POSITION accessor
        std::string viewJson;      // replaces its view when not empty
    };
    // The data is 36 bytes. An accessor offset of 4 needs 4 + 36 = 40, and so does the shifted
    // view. A stride of 16 needs 2 * 16 + 12 = 44. The huge offset is 2^64 - 1, to which adding 36
    // in 64 bits gives 35, so a plain sum would seem to fit. Nine sparse indices fit exactly, but
    // nine values need 108 bytes. The unbacked accessor would need 48 GB of zeros.
    const Case cases[] = {
        {"accessor past its view", R"(,"byteOffset":4)", ""},
        {"view past its buffer", "", R"({"buffer":0,"byteOffset":4,"byteLength":36})"},
        {"stride past the view", "", R"({"buffer":0,"byteLength":36,"byteStride":16})"},
        {"huge offset that would wrap", R"(,"byteOffset":18446744073709551615)", ""},
        {"sparse entries past their views",
         R"(,"sparse":{"count":9,"indices":{"bufferView":0,"componentType":5125},"values":{"bufferView":0}})", ""},
        {"unbacked count beyond any real file", "", ""},
    };
    for (const Case& c : cases) {
        GltfFile file;
        const int view = file.addView(bytesOf(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        // Replaces just the description of the view. The bytes stay in the buffer, so the JSON is
        // the single thing that is wrong.
        if (!c.viewJson.empty()) file.views[static_cast<size_t>(view)] = c.viewJson;
        // rfind with position 0 can match nowhere but at the start, so this asks whether the
        // case's name begins with "unbacked". Renaming that case would silently change which
        // accessor it builds.
        const bool unbacked = std::string(c.what).rfind("unbacked", 0) == 0;
        file.addAccessor(unbacked ? -1 : view, kFloat, unbacked ? 4000000000u : 3, "VEC3", c.accessorMore);
        file.body = oneNodeBody(R"({"attributes":{"POSITION":0}})");
        const auto started = std::chrono::steady_clock::now();
        const Loaded loaded = loadBytes(file.glb());
        EXPECT_EQ(loaded.error, kOffsets) << c.what;
        // Checks that the sizes are refused by arithmetic, before any memory is allocated or
        // filled for them. kTimingScale stretches the one-second limit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1) * pl::test::kTimingScale) << c.what;
    }
}

TEST(GltfReader, IndexValuesMustStayBelowTheVertexCount) {
    GltfFile file;
    const int positions = file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // With three vertices the valid indices are 0 to 2. The index accessor's own byte range is
    // correct, so the value 3 can be caught only by reading the indices.
    const int indices = file.indices({0, 1, 3});
    file.body = oneNodeBody(R"({"attributes":{"POSITION":)" + std::to_string(positions) +
                            R"(},"indices":)" + std::to_string(indices) + "}");
    EXPECT_EQ(loadBytes(file.glb()).error, kOffsets);
}

// ---- Compressed views ---------------------------------------------------------------

// A grid of n x n vertices, two triangles per cell.
struct Grid {
    // Three floats per vertex, stored row by row, so vertex (i, j) of a grid with side n is number
    // j * n + i.
    std::vector<float> positions;
    std::vector<uint32_t> indices;
};

// Makes n * n vertices and 6 * (n - 1) * (n - 1) indices: 81 and 384 for n = 9. Coordinates are
// small whole numbers, and the height i * j % 7 keeps the surface from being flat, so the encoded
// streams carry varied data.
Grid gridOf(int n) {
    Grid grid;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) grid.positions.insert(grid.positions.end(), {float(i), float(j), float(i * j % 7)});
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The corners of one cell: a and b on this row, c and d above them on the next. With n
            // = 9, i = 2 and j = 1 they are 11, 12, 20 and 21. The two triangles run along their
            // shared edge b-c in opposite directions, which gives both the same winding.
            const uint32_t a = uint32_t(j * n + i), b = a + 1, c = a + uint32_t(n), d = c + 1;
            grid.indices.insert(grid.indices.end(), {a, c, b, b, c, d});
        }
    return grid;
}

// Reserves the worst-case size, encodes, then shrinks to the number of bytes written. The stride
// has to be a multiple of four, as meshoptimizer's vertex codec requires.
std::string encodeVertices(const void* data, size_t count, size_t stride) {
    std::string out(meshopt_encodeVertexBufferBound(count, stride), '\0');
    out.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(out.data()), out.size(), data, count, stride));
    return out;
}

// The codec for triangle lists, matching the view mode TRIANGLES. The number of indices must be a
// multiple of three.
std::string encodeTriangles(const std::vector<uint32_t>& indices, size_t vertices) {
    std::string out(meshopt_encodeIndexBufferBound(indices.size(), vertices), '\0');
    out.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(out.data()), out.size(), indices.data(),
                                         indices.size()));
    return out;
}

// The codec for indices in any arrangement, matching the view mode INDICES. Its stream differs
// from that of encodeTriangles, so the mode written in the view must agree with the encoder used.
std::string encodeSequence(const std::vector<uint32_t>& indices, size_t vertices) {
    std::string out(meshopt_encodeIndexSequenceBound(indices.size(), vertices), '\0');
    out.resize(meshopt_encodeIndexSequence(reinterpret_cast<unsigned char*>(out.data()), out.size(), indices.data(),
                                           indices.size()));
    return out;
}

TEST(GltfReader, DecodesCompressedViewsWithEveryModeAndFilter) {
    const Grid grid = gridOf(9);
    const size_t vertices = grid.positions.size() / 3;
    // Octahedral normals (8-bit), all pointing up.
    std::vector<float> up(vertices * 4, 0.0f);
    // The filter's input has four floats per normal. Setting the third makes the vector (0, 0, 1),
    // and the fourth stays 0.
    for (size_t i = 0; i < vertices; ++i) up[4 * i + 2] = 1.0f;
    std::vector<int8_t> octahedral(vertices * 4);
    // Writes four signed bytes per vertex, which is why the view below has a stride of 4 although
    // the accessor reads a VEC3.
    meshopt_encodeFilterOct(octahedral.data(), vertices, 4, 8, up.data());
    // Exponential-filtered positions (stride 12).
    std::vector<uint32_t> exponential(vertices * 3);
    // Packs each float into 32 bits with a 15-bit mantissa. The size per vertex stays 12 bytes, so
    // after decoding the view can be read as ordinary float positions.
    meshopt_encodeFilterExp(exponential.data(), vertices, 12, 15, grid.positions.data());

    for (const char* indexMode : {"TRIANGLES", "INDICES"}) {
        GltfFile file;
        // The vertex codec is applied to the filtered data, not to the floats. The reader has to
        // undo the two in the opposite order: decode the stream first, then reverse the filter.
        const int positionView = file.addCompressedView(encodeVertices(exponential.data(), vertices, 12), vertices, 12,
                                                        "ATTRIBUTES", "EXPONENTIAL");
        const int normalView =
            file.addCompressedView(encodeVertices(octahedral.data(), vertices, 4), vertices, 4, "ATTRIBUTES", "OCTAHEDRAL");
        // Both encoders get the same indices, and both passes must give them back unchanged, so
        // the two index modes are held to one expected result.
        const std::string indexBytes = std::string(indexMode) == "TRIANGLES" ? encodeTriangles(grid.indices, vertices)
                                                                            : encodeSequence(grid.indices, vertices);
        const int indexView = file.addCompressedView(indexBytes, grid.indices.size(), 4, indexMode);
        // Accessor numbers follow the order of these calls, and the body below refers to them as
        // 0, 1 and 2.
        file.addAccessor(positionView, kFloat, vertices, "VEC3");
        file.addAccessor(normalView, kByte, vertices, "VEC3", R"(,"normalized":true)");
        file.addAccessor(indexView, kUnsignedInt, grid.indices.size(), "SCALAR");
        file.body = oneNodeBody(R"({"attributes":{"POSITION":0,"NORMAL":1},"indices":2})") +
                    R"(,"extensionsUsed":["EXT_meshopt_compression","KHR_mesh_quantization"])";
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << indexMode << ": " << loaded.error;
        EXPECT_EQ(loaded.mesh().indices, grid.indices) << indexMode;
        ASSERT_EQ(loaded.mesh().positions.size(), grid.positions.size());
        for (size_t i = 0; i < grid.positions.size(); ++i) EXPECT_NEAR(loaded.mesh().positions[i], grid.positions[i], 1e-3);
        ASSERT_EQ(loaded.mesh().normals.size(), vertices * 3);
        // The padding byte is gone: the reader returns three floats per normal, so z is at 3 * i +
        // 2. The tolerance allows for the eight-bit encoding.
        for (size_t i = 0; i < vertices; ++i) EXPECT_NEAR(loaded.mesh().normals[3 * i + 2], 1.0f, 0.01f);
    }
}

TEST(GltfReader, CompressedViewFailures) {
    const Grid grid = gridOf(4);
    const size_t vertices = grid.positions.size() / 3;
    // A sound stream of 16 vertices of 12 bytes. The cases damage either the stream or the count
    // declared for it.
    const std::string good = encodeVertices(grid.positions.data(), vertices, 12);
    struct Case {
        const char* what;
        std::string compressed;
        size_t count;
        const char* error;
    };
    // At 12 bytes per vertex, 3,000,000,000 vertices would be 36 GB and are refused as a size.
    // 100,000,000 would be 1.2 GB, which is under the 2 GiB limit, so that case must be refused by
    // comparing the count with the length of the stream.
    const Case cases[] = {
        {"garbage bytes", std::string(good.size(), '\x7f'), vertices, "compressed geometry could not be decoded"},
        {"truncated stream", good.substr(0, good.size() / 2), vertices, "compressed geometry could not be decoded"},
        {"zero count", good, 0, "compressed geometry is an impossible size"},
        {"more than 2 GiB", good, 3000000000u, "compressed geometry is an impossible size"},
        // Refused before the 1.2 GB would be allocated.
        {"far more than its bytes can hold", good, 100000000u, "compressed geometry could not be decoded"},
    };
    for (const Case& c : cases) {
        GltfFile file;
        file.addCompressedView(c.compressed, c.count, 12, "ATTRIBUTES");
        // The accessor has no view, so nothing reads the compressed one. The expected errors
        // therefore show that compressed views are decoded whether they are used or not, and that
        // the failure isn't found through an accessor.
        file.addAccessor(-1, kFloat, 3, "VEC3");
        file.body = oneNodeBody(R"({"attributes":{"POSITION":0}})");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(loadBytes(file.glb()).error, c.error) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1) * pl::test::kTimingScale) << c.what;
    }

    // The compressed range past its buffer: caught with the offsets, since
    // the range is checked against the buffer's declared length first.
    GltfFile file;
    const int view = file.addCompressedView(good, vertices, 12, "ATTRIBUTES");
    std::string& json = file.views[static_cast<size_t>(view)];
    // 13 is the length of "byteLength": with its quotes and colon, so key and number are replaced
    // together. Searching for the number as well picks the member that gives the compressed
    // length, which then claims 64 bytes more than exist.
    json.replace(json.find(R"("byteLength":)" + std::to_string(good.size())), 13 + std::to_string(good.size()).size(),
                 R"("byteLength":)" + std::to_string(good.size() + 64));
    file.addAccessor(view, kFloat, vertices, "VEC3");
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0}})");
    EXPECT_EQ(loadBytes(file.glb()).error, kOffsets);
}

// ---- Primitive types, quantised attributes, sparse accessors ---------------------------

TEST(GltfReader, PrimitiveModes) {
    struct Case {
        int mode;
        std::vector<uint32_t> indices;  // expected; empty for points
        bool isPoints;
    };
    // Five indices give one whole triangle as a list, and three as a strip or a fan. The strip's
    // second triangle is 2, 1, 3 and not 1, 2, 3, because every other triangle of a strip has to
    // be flipped to keep the same winding. In the fan each triangle starts at vertex 0.
    const Case cases[] = {
        {0, {}, true},
        {4, {0, 1, 2}, false},  // the fifth index is a partial triangle and dropped with the fourth
        {5, {0, 1, 2, 2, 1, 3, 2, 3, 4}, false},
        {6, {0, 1, 2, 0, 2, 3, 0, 3, 4}, false},
    };
    for (const Case& c : cases) {
        GltfFile file;
        const int positions = file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, "VEC3");
        const int indices = file.indices({0, 1, 2, 3, 4});
        file.body = oneNodeBody(R"({"attributes":{"POSITION":)" + std::to_string(positions) + R"(},"indices":)" +
                                std::to_string(indices) + R"(,"mode":)" + std::to_string(c.mode) + "}");
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << c.mode << ": " << loaded.error;
        EXPECT_EQ(loaded.mesh().isPoints, c.isPoints) << c.mode;
        EXPECT_EQ(loaded.mesh().indices, c.indices) << c.mode;
        // All five vertices stay, 15 floats, even where the triangle list uses just three of them.
        // The reader doesn't drop vertices that no triangle refers to.
        EXPECT_EQ(loaded.mesh().positions.size(), 15u) << c.mode;
    }
}

TEST(GltfReader, LinesAloneAreNoGeometry) {
    // Modes 1, 2 and 3 are glTF's lines, line loop and line strip. The file is valid, so the
    // complaint must be about geometry and not about format.
    for (int mode : {1, 2, 3}) {
        GltfFile file;
        const int positions = file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        file.body = oneNodeBody(R"({"attributes":{"POSITION":)" + std::to_string(positions) + R"(},"mode":)" +
                                std::to_string(mode) + "}");
        EXPECT_EQ(loadBytes(file.glb()).error, kNoGeometry) << mode;
    }
    GltfFile strip;  // a strip of two vertices makes no triangle either
    strip.floats({0, 0, 0, 1, 0, 0}, "VEC3");
    strip.body = oneNodeBody(R"({"attributes":{"POSITION":0},"mode":5})");
    EXPECT_EQ(loadBytes(strip.glb()).error, kNoGeometry);
}

TEST(GltfReader, DracoPrimitivesAreSkipped) {
    // The extension is used by the primitive but not listed as required, so the file passes the
    // early refusal. Each such primitive is then skipped on its own, and a different message
    // applies when nothing else is left.
    const std::string draco = R"({"attributes":{"POSITION":1},"extensions":{"KHR_draco_mesh_compression":{"bufferView":0,"attributes":{"POSITION":0}}}})";
    GltfFile file;
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    file.addAccessor(-1, kFloat, 3, "VEC3");  // a Draco attribute: no view
    file.body = oneNodeBody(draco + "," + draco);
    EXPECT_EQ(loadBytes(file.glb()).error, "uses Draco mesh compression (re-export without it)");

    // One plain primitive beside the compressed one is enough for the load to succeed, with a
    // single mesh as the result.
    file.body = oneNodeBody(draco + R"(,{"attributes":{"POSITION":0}})");
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.model.meshes.size(), 1u);
}

TEST(GltfReader, QuantisedAttributesReadAsFloats) {
    // Integer attributes as compressors write them, each vertex padded to 4 bytes.
    GltfFile file;
    // Four 16-bit values per vertex and a stride of 8, the fourth being padding. The accessor
    // isn't normalised, so 100 must come out as 100.0 and not as a fraction of 65535.
    const int positions = file.addAccessor(file.addView(bytesOf(std::vector<uint16_t>{0, 0, 0, 0, 100, 0, 0, 0, 0, 200, 0, 0}), 8),
                                           kUnsignedShort, 3, "VEC3");
    const int normals = file.addAccessor(file.addView(bytesOf(std::vector<int8_t>{0, 0, 127, 0, 0, -128, 0, 0, 0, 0, 64, 0}), 4),
                                         kByte, 3, "VEC3", R"(,"normalized":true)");
    // Two of every four bytes are used. Normalised unsigned bytes are divided by 255, so 51
    // becomes 0.2, and the second coordinate is passed on without being flipped.
    const int uvs = file.addAccessor(file.addView(bytesOf(std::vector<uint8_t>{0, 255, 0, 0, 51, 0, 0, 0, 255, 255, 0, 0}), 4),
                                     kUnsignedByte, 3, "VEC2", R"(,"normalized":true)");
    const int colors = file.addAccessor(
        file.addView(bytesOf(std::vector<uint16_t>{65535, 0, 0, 32768, 0, 65535, 0, 65535, 0, 0, 65535, 0})),
        kUnsignedShort, 3, "VEC4", R"(,"normalized":true)");
    file.body = oneNodeBody(R"({"attributes":{"POSITION":)" + std::to_string(positions) + R"(,"NORMAL":)" +
                            std::to_string(normals) + R"(,"TEXCOORD_0":)" + std::to_string(uvs) + R"(,"COLOR_0":)" +
                            std::to_string(colors) + "}}") +
                R"(,"extensionsRequired":["KHR_mesh_quantization"],"extensionsUsed":["KHR_mesh_quantization"])";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{0, 0, 0, 100, 0, 0, 0, 200, 0}));
    // Signed normalised values are clamped to -1 (glTF's rule for -128).
    EXPECT_EQ(loaded.mesh().normals, (std::vector<float>{0, 0, 1, 0, -1, 0, 0, 0, 64 / 127.0f}));
    EXPECT_EQ(loaded.mesh().uvs, (std::vector<float>{0, 1, 51 / 255.0f, 0, 1, 1}));
    // Colours are packed with red in the lowest byte and alpha in the highest. For the first
    // vertex, 32768 / 65535 * 255 is about 127.5, slightly above, and rounds to 0x80, giving
    // 0x800000FF.
    EXPECT_EQ(loaded.mesh().colors, (std::vector<uint32_t>{0x800000FFu, 0xFF00FF00u, 0x00FF0000u}));
}

TEST(GltfReader, ColoursRoundClampAndGetOpaqueAlphaFromRgb) {
    GltfFile file;
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // 0.5 * 255 = 127.5 rounds up to 0x80, 2.0 is held at 0xFF and -1.0 at 0. For the second
    // vertex, 0.0025 * 255 is about 0.64 and rounds to 1, where truncating would give 0. RGB has
    // no alpha, so the top byte must be 0xFF.
    file.floats({0.5f, 2.0f, -1.0f, 1.0f, 0.0f, 0.0025f, 0.0f, 0.0f, 0.0f}, "VEC3");
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0,"COLOR_0":1}})");
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.mesh().colors, (std::vector<uint32_t>{0xFF00FF80u, 0xFF0100FFu, 0xFF000000u}));
}

TEST(GltfReader, SparseAccessorsOverrideTheirBase) {
    GltfFile file;
    const int base = file.addView(bytesOf(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
    // Entries 1 and 3 are replaced, the first by 5, 5, 5 and the second by 7, 7, 7. Entries 0 and
    // 2 must show what lies beneath: the base view, or zeros.
    const int sparseIndices = file.addView(bytesOf(std::vector<uint16_t>{1, 3}));
    const int sparseValues = file.addView(bytesOf(std::vector<float>{5, 5, 5, 7, 7, 7}));
    const std::string sparse = R"(,"sparse":{"count":2,"indices":{"bufferView":)" + std::to_string(sparseIndices) +
                               R"(,"componentType":5123},"values":{"bufferView":)" + std::to_string(sparseValues) + "}}";
    file.addAccessor(base, kFloat, 4, "VEC3", sparse);
    file.addAccessor(-1, kFloat, 4, "VEC3", sparse);  // no base view: zeros under the entries
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":0}]},{"primitives":[{"attributes":{"POSITION":1},"mode":0}]}],"nodes":[{"mesh":0},{"mesh":1}])";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.mesh(0).positions, (std::vector<float>{0, 0, 0, 5, 5, 5, 0, 1, 0, 7, 7, 7}));
    EXPECT_EQ(loaded.mesh(1).positions, (std::vector<float>{0, 0, 0, 5, 5, 5, 0, 0, 0, 7, 7, 7}));

    // A sparse index at or past the count fails validation.
    GltfFile bad;
    const int view = bad.addView(bytesOf(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // The sparse count is 1, so just the 3 is an entry, and the 0 after it isn't. With three
    // elements the highest allowed index is 2.
    const int index = bad.addView(bytesOf(std::vector<uint16_t>{3, 0}));
    bad.addAccessor(view, kFloat, 3, "VEC3",
                    R"(,"sparse":{"count":1,"indices":{"bufferView":)" + std::to_string(index) +
                        R"(,"componentType":5123},"values":{"bufferView":)" + std::to_string(view) + "}}");
    bad.body = oneNodeBody(R"({"attributes":{"POSITION":0}})");
    EXPECT_EQ(loadBytes(bad.glb()).error, kOffsets);
}

// ---- Nodes and scenes -----------------------------------------------------------------

TEST(GltfReader, SceneWalkDecidesWhichNodesContribute) {
    struct Case {
        const char* what;
        std::string scenes;  // scenes and scene members
        std::vector<int32_t> meshNodes;
    };
    // Node 1 is a child of node 0, and node 2 stands apart. Scene 1 therefore gives node 2 alone,
    // scene 0 gives node 0 and, through it, node 1, and a file without scenes gives all three.
    const Case cases[] = {
        {"default scene", R"("scenes":[{"nodes":[0]},{"nodes":[2]}],"scene":1)", {2}},
        {"first scene without a default", R"("scenes":[{"nodes":[0]},{"nodes":[2]}])", {0, 1}},
        {"no scene: every node", "", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        GltfFile file;
        file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                    R"("nodes":[{"mesh":0,"children":[1],"name":"root"},{"mesh":0,"name":"child"},{"mesh":0,"name":"other"}])" +
                    (std::string(c.scenes).empty() ? "" : "," + c.scenes);
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << c.what << ": " << loaded.error;
        std::vector<int32_t> nodes;
        for (const ImportedMesh& mesh : loaded.model.meshes) nodes.push_back(mesh.node);
        EXPECT_EQ(nodes, c.meshNodes) << c.what;
        // Nodes outside the chosen scene are still stored. That keeps the file's numbering valid,
        // so mesh.node and parent can be used as indices into the list.
        ASSERT_EQ(loaded.model.nodes.size(), 3u) << c.what;
        EXPECT_EQ(loaded.model.nodes[1].parent, 0);
        EXPECT_EQ(loaded.model.nodes[1].name, "child");
    }
}

TEST(GltfReader, ParentCyclesAreRefused) {
    GltfFile file = triangleFile();
    // Each node has exactly one parent here, so the parser's rule against two parents doesn't
    // apply. The loop 0, 1, 0 is found by the later validation, hence the offsets message and not
    // kNotValid.
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0,"children":[1]},{"children":[0]}])";
    EXPECT_EQ(loadBytes(file.glb()).error, kOffsets);
}

TEST(GltfReader, NodesKeepMatrixAndTransformAsGiven) {
    GltfFile file = triangleFile();
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0}})");
    // 10 is the length of the replaced text {"mesh":0}. glTF allows either a matrix or separate
    // transform members, but this node has both, and the reader must hand on each as written
    // without choosing or combining.
    file.body.replace(file.body.find(R"({"mesh":0})"), 10,
                      R"({"mesh":0,"matrix":[2,0,0,0,0,2,0,0,0,0,2,0,1,2,3,1],"translation":[4,5,6],"rotation":[0,0,1,0]})");
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const ImportedNode& node = loaded.model.nodes.at(0);
    EXPECT_TRUE(node.hasMatrix);
    // Matrices are stored column by column, so the translation 1, 2, 3 is in elements 12 to 14. It
    // stays apart from the node's own translation of 4, 5, 6.
    EXPECT_EQ(node.matrix[12], 1.0f);
    EXPECT_EQ(node.matrix[0], 2.0f);
    EXPECT_EQ(node.translation[2], 6.0f);
    EXPECT_EQ(node.rotation[2], 1.0f);
    EXPECT_EQ(node.scale[0], 1.0f);
}

TEST(GltfReader, MeshPlacedByTwoNodesIsReadForEach) {
    GltfFile file = triangleFile();
    // The scene's root is node 2, which has no mesh and reaches the other two as children. The
    // mesh name carries screen number 2. The first node's name has none, so 2 remains, while the
    // second says 3 and wins as the larger.
    file.body = R"("meshes":[{"name":"Screen_2","primitives":[{"attributes":{"POSITION":0}}]}],)"
                R"("nodes":[{"mesh":0,"name":"plain"},{"mesh":0,"name":"tv video 3"},{"children":[0,1]}],"scenes":[{"nodes":[2]}])";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.model.meshes.size(), 2u);
    EXPECT_EQ(loaded.mesh(0).node, 0);
    EXPECT_EQ(loaded.mesh(1).node, 1);
    EXPECT_EQ(loaded.mesh(0).screen, 2);  // the larger of the mesh's and the node's screen numbers
    EXPECT_EQ(loaded.mesh(1).screen, 3);
    EXPECT_EQ(loaded.mesh(0).positions, loaded.mesh(1).positions);
}

TEST(GltfReader, StopsCopyingMeshesOnceTheModelCannotBeBuilt) {
    // A million triangles placed by 20 nodes: reading stops at the mesh that
    // takes the model past the build's 12 million, which then refuses it.
    GltfFile file;
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // One byte per index keeps the fixture at about 3 MB. The bytes repeat 0, 1, 2, so each group
    // of three is the same valid triangle.
    std::string corners(3000000, '\0');
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = static_cast<char>(i % 3);
    file.addAccessor(file.addView(corners), kUnsignedByte, corners.size(), "SCALAR");
    std::string nodes;
    for (int i = 0; i < 20; ++i) nodes += std::string(i ? "," : "") + R"({"mesh":0})";
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"nodes":[)" + nodes + "]";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // After 12 copies the total is exactly 12 million, which isn't yet past the limit. The
    // thirteenth crosses it and is kept, so that the model handed on is over the limit. The load
    // itself still reports success, and all 20 nodes are listed.
    EXPECT_EQ(loaded.model.meshes.size(), 13u);
    EXPECT_EQ(loaded.model.nodes.size(), 20u);
}

// ---- Skins, animations and morph targets ---------------------------------------------

TEST(GltfReader, SkinsGetAnInverseBindMatrixPerJoint) {
    GltfFile file;
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    file.addAccessor(file.addView(bytesOf(std::vector<uint8_t>{0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0})), kUnsignedByte, 3,
                     "VEC4");
    file.floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0}, "VEC4");
    // An identity with the translation 7, 8, 9 in elements 12 to 14. Element 12 alone tells it
    // from the plain identity, where that element is 0.
    std::vector<float> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    file.floats(matrix, "MAT4");  // one matrix for two joints
    // Joint values on the vertices count within the skin's own joints list, so 0 and 1 mean nodes
    // 1 and 2 here. The second skin has no matrix accessor at all and must still get one matrix
    // for its one joint.
    file.body = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2}}]}],)"
                R"("nodes":[{"mesh":0,"skin":0},{"name":"hip"},{"name":"knee"}],)"
                R"("skins":[{"joints":[1,2],"inverseBindMatrices":3},{"joints":[2]}])";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.model.skins.size(), 2u);
    const ImportedSkin& withMatrices = loaded.model.skins[0];
    EXPECT_EQ(withMatrices.joints, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(withMatrices.inverseBindMatrices.size(), 2u);
    EXPECT_EQ(withMatrices.inverseBindMatrices[0].m[12], 7.0f);
    EXPECT_EQ(withMatrices.inverseBindMatrices[1].m[12], 0.0f);  // identity: no whole matrix left for it
    EXPECT_EQ(loaded.model.skins[1].inverseBindMatrices.size(), 1u);
    EXPECT_EQ(loaded.model.skins[1].inverseBindMatrices[0].m[0], 1.0f);

    const ImportedMesh& mesh = loaded.mesh();
    EXPECT_EQ(mesh.skin, 0);
    // The bytes are widened to 16 bits with their values unchanged. They aren't translated into
    // node numbers.
    EXPECT_EQ(mesh.joints, (std::vector<uint16_t>{0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(mesh.weights.size(), 12u);
    EXPECT_EQ(loaded.model.nodes[0].skin, 0);
}

TEST(GltfReader, AnimationsKeepTransformChannelsOnly) {
    // The triangle already holds accessor 0, so the accessors added here start at 1. The trailing
    // notes give the numbers that the samplers below refer to.
    GltfFile file = triangleFile();
    file.floats({0, 1, 2}, "SCALAR");                                       // 1: times
    file.floats({0, 0, 0, 1, 1, 1, 2, 2, 2}, "VEC3");                         // 2: translations
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC4");              // 3: rotations (3 keys)
    file.floats({0.5f}, "SCALAR");                                           // 4: one time
    // A cubic spline key has three VEC3 values in a row: in-tangent, value, out-tangent. Element 3
    // is thus the x of the value itself, and the 4 there must still be at that place after
    // loading.
    std::vector<float> spline(9 * 1, 0.0f);
    spline[3] = 4;                                                           // the value between the tangents
    file.floats(spline, "VEC3");                                             // 5: cubic spline, one key
    file.floats({0, 0, 0}, "SCALAR");                                        // 6: morph weights
    file.floats({0}, "SCALAR");                                              // 7: a time of 0
    file.floats({1, 1, 1}, "VEC3");                                          // 8: one scale
    // Four animations: one with a translation, a rotation and a channel without a node, one with
    // weights alone, one cubic spline, and one whose single key is at time 0. The morph target on
    // the primitive gives the weights channel something to act on.
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0},"targets":[{"POSITION":0}]})",
                            R"(,"animations":[)"
                            R"({"name":"walk","samplers":[{"input":1,"output":2},{"input":1,"output":3,"interpolation":"STEP"}],)"
                            R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},{"sampler":1,"target":{"node":0,"path":"rotation"}},{"sampler":0,"target":{"path":"scale"}}]},)"
                            R"({"samplers":[{"input":1,"output":6}],"channels":[{"sampler":0,"target":{"node":0,"path":"weights"}}]},)"
                            R"({"samplers":[{"input":4,"output":5,"interpolation":"CUBICSPLINE"}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]},)"
                            R"({"name":"","samplers":[{"input":7,"output":8}],"channels":[{"sampler":0,"target":{"node":0,"path":"scale"}}]}])");
    file.body.replace(file.body.find(R"({"mesh":0})"), 10, R"({"mesh":0,"weights":[0]})");
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.model.animations.size(), 2u);  // weights only, and a duration of 0, are not stored

    const ImportedAnimation& walk = loaded.model.animations[0];
    EXPECT_EQ(walk.name, "walk");
    // The duration is the latest key time, 2, and not the number of keys.
    EXPECT_EQ(walk.duration, 2.0f);
    ASSERT_EQ(walk.channels.size(), 2u);  // the channel without a node is skipped
    EXPECT_EQ(walk.channels[0].path, 0);
    EXPECT_EQ(walk.channels[0].values.size(), 9u);
    // Path 0 is translation and 1 is rotation. Interpolation 1 stands for STEP here, and 2 for
    // CUBICSPLINE further down. Three rotation keys of four floats give the 12 values.
    EXPECT_EQ(walk.channels[1].path, 1);
    EXPECT_EQ(walk.channels[1].interpolation, 1);
    EXPECT_EQ(walk.channels[1].values.size(), 12u);

    const ImportedAnimation& spline3 = loaded.model.animations[1];
    // The second animation was dropped, yet it still counts, so the number comes from the position
    // in the file, starting at 1, and not from the place in the result.
    EXPECT_EQ(spline3.name, "Animation 3");  // named by its position among all of the file's
    EXPECT_EQ(spline3.duration, 0.5f);
    ASSERT_EQ(spline3.channels.size(), 1u);
    EXPECT_EQ(spline3.channels[0].interpolation, 2);
    ASSERT_EQ(spline3.channels[0].values.size(), 9u);  // in-tangent, value, out-tangent
    EXPECT_EQ(spline3.channels[0].values[3], 4.0f);
}

TEST(GltfReader, CubicSplineNeedsThreeValuesPerKey) {
    GltfFile file = triangleFile();
    file.floats({0, 1}, "SCALAR");
    // Two cubic spline keys need 2 * 3 = 6 values and the accessor has 2. Its own byte range is
    // valid, so the error comes from comparing the sampler's input and output counts.
    file.floats({0, 0, 0, 1, 1, 1}, "VEC3");  // two values for two keys: one per key
    file.body += R"(,"animations":[{"samplers":[{"input":1,"output":2,"interpolation":"CUBICSPLINE"}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}])";
    EXPECT_EQ(loadBytes(file.glb()).error, kOffsets);
}

TEST(GltfReader, MorphTargetsAreBakedAtTheirWeights) {
    struct Case {
        const char* what;
        std::string meshWeights;
        std::string nodeWeights;
        float expectedX;  // of vertex 1
        float expectedNormalZ;
    };
    // Target 0 moves x by 1, target 1 by 10; target 1 also tilts the normal by 1.
    const Case cases[] = {
        {"mesh defaults", R"([0.5,0])", "", 1.5f, 1.0f},
        {"node weights win", R"([0.5,0])", R"([0,0.25])", 3.5f, 1.25f},
        {"zero weights", R"([0,0])", "", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        GltfFile file;
        // The accessors in order: 0 base positions, 1 base normals, 2 and 3 the position offsets
        // of the two targets, 4 the normal offset of the second. Only vertex 1 has offsets that
        // aren't zero.
        file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        file.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
        file.floats({0, 0, 0, 1, 0, 0, 0, 0, 0}, "VEC3");
        file.floats({0, 0, 0, 10, 0, 0, 0, 0, 0}, "VEC3");
        file.floats({0, 0, 0, 0, 0, 1, 0, 0, 0}, "VEC3");
        file.body = R"("meshes":[{"weights":)" + c.meshWeights +
                    R"(,"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"targets":[{"POSITION":2},{"POSITION":3,"NORMAL":4}]}]}],"nodes":[{"mesh":0)" +
                    (c.nodeWeights.empty() ? "" : R"(,"weights":)" + c.nodeWeights) + "}]";
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << c.what << ": " << loaded.error;
        // positions[3] is the x of vertex 1, and normals[5] is the z of its normal. Vertex 0 has
        // no offsets and must stay where it was.
        EXPECT_FLOAT_EQ(loaded.mesh().positions[3], c.expectedX) << c.what;
        EXPECT_FLOAT_EQ(loaded.mesh().normals[5], c.expectedNormalZ) << c.what;
        EXPECT_EQ(loaded.mesh().positions[0], 0.0f) << c.what;
    }
}

// ---- Extras requests -------------------------------------------------------------------

TEST(GltfReader, ExtrasRequests) {
    struct Case {
        const char* what;
        std::string sceneExtras;  // empty: none
        std::string assetExtras;
        bool hideLogo;
        bool fullWire;
        int videoMap;
    };
    // The scene's extras are read before the asset's. A known video map ends the search, so with
    // Planar the asset's logo request is never applied. An unknown one doesn't, so after sideways
    // the asset's box counts, along with the scene's own wire request. Logo and wire requests
    // don't end the search, as the last case shows. Planar and SPHERICAL also show that letter
    // case is ignored in these values.
    const Case cases[] = {
        {"logo none", R"({"prismaloom_logo":"none"})", "", true, false, 0},
        {"logo shown, none in a later object", R"({"a":{"prismaloom_logo":"show"},"b":{"c":"none"}})", "", false, false, 0},
        {"wire full", "", R"({"prismaloom_wire":"full"})", false, true, 0},
        {"wire other", "", R"({"prismaloom_wire":"clean"})", false, false, 0},
        {"video map Planar stops the search", R"({"prismaloom_video_map": "Planar"})",
         R"({"prismaloom_video_map":"uv","prismaloom_logo":"none"})", false, false, 3},
        {"sideways is unknown: the asset is tried", R"({"prismaloom_video_map":"sideways","prismaloom_wire":"full"})",
         R"({"prismaloom_video_map":"box"})", false, true, 2},
        {"every known value", "", R"({"prismaloom_video_map":"SPHERICAL"})", false, false, 4},
        {"front", R"({"prismaloom_video_map":"front"})", "", false, false, 6},
        {"uv", R"({"prismaloom_video_map":"uv"})", "", false, false, 1},
        {"scene and asset both set flags", R"({"prismaloom_logo":"none"})", R"({"prismaloom_wire":"full"})", true, true, 0},
    };
    for (const Case& c : cases) {
        GltfFile file = triangleFile();
        // The asset object is replaced as a whole, so the version has to be repeated, as glTF
        // requires it.
        if (!c.assetExtras.empty()) file.asset = R"({"version":"2.0","extras":)" + c.assetExtras + "}";
        if (!c.sceneExtras.empty()) {
            // 13 is the length of the replaced text {"nodes":[0]}, the one scene that oneNodeBody
            // writes.
            file.body.replace(file.body.find(R"({"nodes":[0]})"), 13, R"({"nodes":[0],"extras":)" + c.sceneExtras + "}");
        }
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << c.what << ": " << loaded.error;
        EXPECT_EQ(loaded.model.hideLogo, c.hideLogo) << c.what;
        EXPECT_EQ(loaded.model.fullWire, c.fullWire) << c.what;
        EXPECT_EQ(loaded.model.videoMap, c.videoMap) << c.what;
    }
}

// ---- Materials and textures ------------------------------------------------------------

TEST(GltfReader, MaterialFactors) {
    GltfFile file;
    const std::string png = pngOf(2, 2, 200);
    // Views and accessors are numbered separately, so the image can take the first view while the
    // positions are still accessor 0.
    const int imageView = file.addView(png);
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // The mesh uses material 0 alone, but all seven are read and checked. They pair the two
    // material models in different ways, then try names, zero strengths and alpha modes.
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0},"material":0})") +
                R"(,"images":[{"bufferView":)" + std::to_string(imageView) + R"(,"mimeType":"image/png"}],"textures":[{"source":0}],)"
                R"("materials":[)"
                R"({"name":"spec gloss","extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseFactor":[0.1,0.2,0.3,0.4],"glossinessFactor":0.3}}},)"
                R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0.9,"roughnessFactor":0.2},"extensions":{"KHR_materials_pbrSpecularGlossiness":{"glossinessFactor":0.3}}},)"
                R"({"pbrMetallicRoughness":{"metallicFactor":0.9},"extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseTexture":{"index":0},"glossinessFactor":0.25}}},)"
                R"({"name":"Left_Iris hollow"},)"
                R"({"normalTexture":{"index":0,"scale":0},"occlusionTexture":{"index":0,"strength":0},"emissiveFactor":[1,0.5,0],"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":4}}},)"
                R"({"alphaMode":"MASK","alphaCutoff":0.25,"emissiveFactor":[1,1,1]},)"
                R"({"alphaMode":"BLEND","normalTexture":{"index":0,"scale":0.5}}])";
    const Loaded loaded = loadBytes(file.glb());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const std::vector<ImportedMaterial>& m = loaded.model.materials;
    ASSERT_EQ(m.size(), 7u);

    EXPECT_EQ(m[0].name, "spec gloss");
    // Roughness is one minus glossiness, 1 - 0.3 = 0.7. The specular-glossiness model has no
    // metallic value, so 0 is expected.
    EXPECT_FLOAT_EQ(m[0].roughnessFactor, 0.7f);
    EXPECT_EQ(m[0].metallicFactor, 0.0f);
    EXPECT_EQ(m[0].baseColorFactor[2], 0.3f);

    EXPECT_FLOAT_EQ(m[1].metallicFactor, 0.9f);  // the metal-rough block has a texture: it stays
    EXPECT_FLOAT_EQ(m[1].roughnessFactor, 0.2f);
    EXPECT_EQ(m[1].baseColorTexture, 0);

    EXPECT_EQ(m[2].metallicFactor, 0.0f);  // no texture in the metal-rough block: spec-gloss replaces it
    EXPECT_FLOAT_EQ(m[2].roughnessFactor, 0.75f);
    EXPECT_EQ(m[2].baseColorTexture, 0);

    EXPECT_EQ(m[3].metallicFactor, 0.0f);  // no block at all
    // A material without a metal-rough block gets the reader's own defaults, 0 and 0.6, and not
    // the 1 and 1 that glTF specifies. The material has nothing but its name, so the hollow and
    // tint flags must come from the words in it.
    EXPECT_FLOAT_EQ(m[3].roughnessFactor, 0.6f);
    EXPECT_TRUE(m[3].hollow);
    EXPECT_TRUE(m[3].tint);

    // A scale or strength of 0 is turned into 1, while other values are kept, as the 0.5 of the
    // last material shows.
    EXPECT_EQ(m[4].normalScale, 1.0f);
    EXPECT_EQ(m[4].occlusionStrength, 1.0f);
    EXPECT_EQ(m[4].normalTexture, 0);
    EXPECT_EQ(m[4].occlusionTexture, 0);
    // The emissive factor is multiplied by the strength extension: 1 * 4, 0.5 * 4 and 0 * 4.
    EXPECT_FLOAT_EQ(m[4].emissiveFactor[0], 4.0f);
    EXPECT_FLOAT_EQ(m[4].emissiveFactor[1], 2.0f);
    EXPECT_FLOAT_EQ(m[4].emissiveFactor[2], 0.0f);
    // -1 marks a material without an alpha test. Just the MASK material gets a real cutoff, and
    // BLEND is reported by its own flag.
    EXPECT_EQ(m[4].alphaCutoff, -1.0f);

    EXPECT_EQ(m[5].alphaCutoff, 0.25f);
    EXPECT_FALSE(m[5].blend);
    EXPECT_EQ(m[5].emissiveFactor[0], 1.0f);  // no strength extension: by 1
    EXPECT_TRUE(m[6].blend);
    EXPECT_EQ(m[6].alphaCutoff, -1.0f);
    EXPECT_EQ(m[6].normalScale, 0.5f);

    // One image for every slot: decoded once, unnamed (it has neither name nor URI).
    ASSERT_EQ(loaded.model.images.size(), 1u);
    EXPECT_EQ(loaded.model.images[0].name, "");
    EXPECT_EQ(loaded.model.images[0].width, 2);
    EXPECT_EQ(loaded.model.images[0].pixels[0], 200);
}

TEST(GltfReader, TextureTransformChoosesTheTexcoordSet) {
    GltfFile file;
    file.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    file.floats({0, 0, 1, 0, 0, 1}, "VEC2");  // TEXCOORD_0
    // The two sets start with different values, 0 and 9, so the first u of the mesh shows which of
    // them was read.
    file.floats({9, 9, 8, 8, 7, 7}, "VEC2");  // TEXCOORD_1
    const std::string image = R"("images":[{"uri":"data:image/png;base64,)" + base64(pngOf(1, 1, 10)) + R"("}],"textures":[{"source":0}])";
    struct Case {
        const char* what;
        std::string view;
        int texCoord;
        float firstU;
    };
    // A texCoord inside the transform overrides the one beside it. When the set asked for doesn't
    // exist, the mesh takes set 0, but the material still reports the number 2 from the file.
    const Case cases[] = {
        {"transform names set 1", R"({"index":0,"texCoord":0,"extensions":{"KHR_texture_transform":{"texCoord":1,"offset":[0.5,0.25],"scale":[2,3],"rotation":0.5}}})", 1, 9},
        {"view names set 1", R"({"index":0,"texCoord":1})", 1, 9},
        {"set 2 missing: falls back to set 0", R"({"index":0,"texCoord":2})", 2, 0},
        {"transform without a set", R"({"index":0,"extensions":{"KHR_texture_transform":{"offset":[0.5,0.25]}}})", 0, 0},
    };
    for (const Case& c : cases) {
        file.body = oneNodeBody(R"({"attributes":{"POSITION":0,"TEXCOORD_0":1,"TEXCOORD_1":2},"material":0})") + "," +
                    image + R"(,"materials":[{"pbrMetallicRoughness":{"baseColorTexture":)" + c.view + "}}]";
        const Loaded loaded = loadBytes(file.glb());
        ASSERT_TRUE(loaded.ok) << c.what << ": " << loaded.error;
        const ImportedMaterial& material = loaded.model.materials.at(0);
        EXPECT_EQ(material.baseColorTexCoord, c.texCoord) << c.what;
        EXPECT_EQ(loaded.mesh().uvs.at(0), c.firstU) << c.what;
        EXPECT_EQ(material.baseColorTexture, 0) << c.what;
        // An image from a data URI without a name is called "embedded", whereas one from a buffer
        // view, as in the test above, stays unnamed.
        EXPECT_EQ(loaded.model.images.at(0).name, "embedded") << c.what;
    }
    // The body still holds the last case of the loop, the transform without a set, so its offset
    // must arrive as well. Adding a case at the end would change what is checked here.
    EXPECT_EQ(loadBytes(file.glb()).model.materials.at(0).uvOffset[0], 0.5f);
    file.body = oneNodeBody(R"({"attributes":{"POSITION":0,"TEXCOORD_0":1,"TEXCOORD_1":2},"material":0})") + "," +
                image + R"(,"materials":[{"pbrMetallicRoughness":{"baseColorTexture":)" + cases[0].view + "}}]";
    // Copied and not bound by reference, because the Loaded that owns the material is a temporary
    // and is gone after this statement.
    const ImportedMaterial transformed = loadBytes(file.glb()).model.materials.at(0);
    EXPECT_EQ(transformed.uvOffset[1], 0.25f);
    EXPECT_EQ(transformed.uvScale[1], 3.0f);
    EXPECT_EQ(transformed.uvRotation, 0.5f);
}

TEST(GltfReader, ImagesAreFoundDecodedOnceAndNamed) {
    TempDir dir;
    // The file's name has a real space and it lies in textures/, while the URI gives
    // wood%20grain.png with no folder. Finding it takes both percent-decoding and a look into that
    // subfolder.
    dir.write("textures/wood grain.png", pngOf(1, 1, 50));
    GltfFile file = triangleFile();
    const std::string png64 = base64(pngOf(1, 1, 90));
    // Textures 0 and 4 share the good file, 1 and 5 share the data URI that can't be used, and
    // texture 6 names no image. The second material thus asks again for images the first has
    // already tried.
    file.body += R"(,"images":[)"
                 R"({"uri":"wood%20grain.png"},)"                             // 0: beside the model, in textures/
                 R"({"uri":"data:image/png,)" + png64 + R"("},)"              // 1: no ;base64,
                 R"({"uri":"data:image/png;base64,)" + png64 + R"(","name":"Named"},)"  // 2
                 R"({"uri":"missing.png"}],)"                                 // 3
                 R"("textures":[{"source":0},{"source":1},{"source":2},{"source":3},{"source":0},{"source":1},{}],)"
                 R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},"emissiveTexture":{"index":1},"normalTexture":{"index":2},"occlusionTexture":{"index":3}},)"
                 R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":4},"metallicRoughnessTexture":{"index":5}},"emissiveTexture":{"index":6}}])";
    const Loaded loaded = loadFile(dir.write("model.gltf", file.embedded()));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const std::vector<ImportedMaterial>& m = loaded.model.materials;
    // The numbers in the material are positions in the model's image list, not those of the file.
    // Images that fail take no place, so the file's image 2 becomes number 1. -1 means the slot
    // has no usable texture.
    EXPECT_EQ(m[0].baseColorTexture, 0);
    EXPECT_EQ(m[0].emissiveTexture, -1);
    EXPECT_EQ(m[0].normalTexture, 1);
    EXPECT_EQ(m[0].occlusionTexture, -1);
    EXPECT_EQ(m[1].baseColorTexture, 0);            // the same image through another texture
    EXPECT_EQ(m[1].metallicRoughnessTexture, -1);   // the failed data URI, remembered
    EXPECT_EQ(m[1].emissiveTexture, -1);            // a texture without an image
    ASSERT_EQ(loaded.model.images.size(), 2u);
    // The name keeps the URI as written, with %20, although the file was found under its decoded
    // name.
    EXPECT_EQ(loaded.model.images[0].name, "wood%20grain.png");
    EXPECT_EQ(loaded.model.images[0].pixels[0], 50);
    EXPECT_EQ(loaded.model.images[1].name, "Named");
}

TEST(GltfReader, TextureImageIndexCachesFailures) {
    // A missing file is looked for once: after it appears, the cached failure still answers.
    TempDir dir;
    // Builds the parsed document by hand and calls the lookup directly, since a whole load offers
    // no moment at which to add the file between two lookups.
    gltf::Document doc;
    gltf::Image image;
    image.uri = "late.png";
    doc.images.push_back(image);
    gltf::Texture texture;
    texture.image = 0;
    doc.textures.push_back(texture);
    GltfImageCache cache;
    ImportedModel model;
    EXPECT_EQ(gltfTextureImageIndex(doc, 0, dir.path(""), cache, model), -1);
    // The file now exists and can be decoded, so the second -1 can come only from what the cache
    // remembers.
    dir.write("late.png", pngOf(1, 1, 1));
    EXPECT_EQ(gltfTextureImageIndex(doc, 0, dir.path(""), cache, model), -1);
    // The same document and model with a new cache find the image. The failure was therefore held
    // in the cache alone, which has to be shared within one load and not carried over to the next.
    GltfImageCache fresh;
    EXPECT_EQ(gltfTextureImageIndex(doc, 0, dir.path(""), fresh, model), 0);
    // The two failed lookups added nothing to the model, so its first image is the one just
    // decoded.
    EXPECT_EQ(model.images.size(), 1u);
}

}  // namespace
}  // namespace pl
