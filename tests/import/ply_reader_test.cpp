/*
 * Builds small PLY files in memory, runs them through loadPlyBytes and compares the resulting mesh
 * or error text with literal expectations. Most tests describe a body as Element tables, which
 * plyFile turns into text, little-endian or big-endian bytes, so one table can check several
 * formats against the same answer. Tests about header syntax, wrong counts or cut data write their
 * bytes by hand, because plyFile derives its counts from the data it is given. load gathers the
 * result, the message and the model in a Loaded, and its chunk size argument lets tests move the
 * reader's chunk edges. The last test goes through loadPly and the disk.
 */
#include "import/ply_reader.h"
#include "import/ply_reader_bytes.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

// Fixture writer ---------------------------------------------------------------

// A property: "float x" is {"float", "x"}; a list adds its count type.
struct Property {
    // For a list this is the type of the items; the type of the leading count is in countType.
    std::string type;
    std::string name;
    std::string countType;  // non-empty: a list
};

// An element's items hold their values in property order; a list's values are
// its count followed by its items.
struct Element {
    std::string name;
    std::vector<Property> properties;
    // The header's element count is taken from the size of this vector, so a file that claims more
    // items than it holds has to be written by hand.
    std::vector<std::vector<double>> items;
};

enum class Format { kAscii, kLittle, kBig };
constexpr Format kFormats[] = {Format::kAscii, Format::kLittle, Format::kBig};

// Gives the word for the header's format line, and doubles as the label in failure messages. The
// return after the switch covers a value outside the enumerators.
const char* formatName(Format format) {
    switch (format) {
        case Format::kAscii: return "ascii";
        case Format::kLittle: return "binary_little_endian";
        case Format::kBig: return "binary_big_endian";
    }
    return "";
}

// Converts to T first and then copies T's own bytes, so the file holds exactly sizeof(T) bytes. As
// int16_t, 300 is 0x012C: bytes 2C 01 in little-endian order, 01 2C after the reversal. The value
// must fit T, since converting an out-of-range double to an integer is undefined.
template <typename T>
void appendValue(std::string& out, double value, bool bigEndian) {
    const T typed = static_cast<T>(value);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &typed, sizeof(T));
    if (bigEndian) std::reverse(bytes, bytes + sizeof(T));  // the test machine is little-endian
    out.append(bytes, sizeof(T));
}

// Accepts both spellings of a type, such as uchar and uint8. A name that matches none of the tests
// is written as an eight-byte double, which is how double and float64 are handled; a mistyped name
// in a fixture would take the same path and put the following data out of step.
void appendBinary(std::string& out, const std::string& type, double value, bool bigEndian) {
    if (type == "char" || type == "int8") return appendValue<int8_t>(out, value, bigEndian);
    if (type == "uchar" || type == "uint8") return appendValue<uint8_t>(out, value, bigEndian);
    if (type == "short" || type == "int16") return appendValue<int16_t>(out, value, bigEndian);
    if (type == "ushort" || type == "uint16") return appendValue<uint16_t>(out, value, bigEndian);
    if (type == "int" || type == "int32") return appendValue<int32_t>(out, value, bigEndian);
    if (type == "uint" || type == "uint32") return appendValue<uint32_t>(out, value, bigEndian);
    if (type == "float" || type == "float32") return appendValue<float>(out, value, bigEndian);
    appendValue<double>(out, value, bigEndian);
}

// Seventeen significant digits are enough to bring a double back unchanged, so text fixtures carry
// the same values as binary ones and meshes can be compared exactly. The longest result is about
// 24 characters, well inside the buffer.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A whole PLY file; extraHeader lines go right after the format line.
std::string plyFile(Format format, const std::vector<Element>& elements, const std::string& extraHeader = "") {
    std::string out = std::string("ply\nformat ") + formatName(format) + " 1.0\n" + extraHeader;
    for (const Element& element : elements) {
        out += "element " + element.name + " " + std::to_string(element.items.size()) + "\n";
        for (const Property& property : element.properties) {
            out += "property " + (property.countType.empty() ? "" : "list " + property.countType + " ") +
                   property.type + " " + property.name + "\n";
        }
    }
    out += "end_header\n";
    // Bodies follow in the same order as the element declarations above, since PLY data has no
    // markers of its own between elements.
    for (const Element& element : elements) {
        for (const std::vector<double>& item : element.items) {
            // Position in the item's flat value list. It runs on from one property to the next, so
            // a list moves everything after it by its own length.
            size_t next = 0;
            for (const Property& property : element.properties) {
                // At the start of a list, next stands on the count. The item {3, 0, 1, 2}
                // therefore gives 1 + 3 = 4 values to write, while a scalar gives 1. An item too
                // short for its properties makes at() throw.
                const size_t values = property.countType.empty() ? 1 : 1 + static_cast<size_t>(item.at(next));
                for (size_t k = 0; k < values; ++k, ++next) {
                    // The first value of a list is its count and takes countType; the rest take
                    // the item type. With uchar counts and int items, a triangle is 1 + 3 * 4 = 13
                    // bytes.
                    const std::string& type = property.countType.empty() || k > 0 ? property.type : property.countType;
                    if (format == Format::kAscii) {
                        out += number(item.at(next)) + " ";
                    } else {
                        appendBinary(out, type, item.at(next), format == Format::kBig);
                    }
                }
            }
            if (format == Format::kAscii) out += "\n";
        }
    }
    return out;
}

// What one load left behind. mesh() throws when there is no mesh, so tests normally assert ok
// first. It returns a reference into this object, so calling it on a temporary is good only until
// the end of that full expression.
struct Loaded {
    bool ok = false;
    std::string error;
    ImportedModel model;
    const ImportedMesh& mesh() const { return model.meshes.at(0); }
};

// chunkBytes is handed straight to the reader. Tests leave it at 0 unless they want to force small
// chunks.
Loaded load(const std::string& bytes, size_t chunkBytes = 0) {
    Loaded loaded;
    loaded.ok = loadPlyBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded.model,
                             loaded.error, chunkBytes);
    return loaded;
}

// Packs a colour with red in the lowest byte and alpha in the highest: rgba(30, 255, 0, 128) is
// 0x8000FF1E.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

// Compares floats exactly, because the same values reach the reader from each format and any
// difference means the paths diverge. The checks are EXPECT, so one call reports all the arrays
// that differ, labelled with what.
void expectSameMesh(const ImportedMesh& a, const ImportedMesh& b, const std::string& what) {
    EXPECT_EQ(a.positions, b.positions) << what;
    EXPECT_EQ(a.normals, b.normals) << what;
    EXPECT_EQ(a.uvs, b.uvs) << what;
    EXPECT_EQ(a.colors, b.colors) << what;
    EXPECT_EQ(a.indices, b.indices) << what;
    EXPECT_EQ(a.edgeFlags, b.edgeFlags) << what;
    EXPECT_EQ(a.isPoints, b.isPoints) << what;
}

const Property kX{"float", "x"}, kY{"float", "y"}, kZ{"float", "z"};
// The usual face layout: a one-byte count followed by four-byte signed indices.
const Property kFaceList{"int", "vertex_indices", "uchar"};

// Vertices with every attribute, and faces cycling through triangle, quad
// and pentagon (the first three faces are exactly those).
std::vector<Element> fullMesh(int vertexCount = 6, int faceCount = 3) {
    Element vertex{"vertex",
                   {kX, kY, kZ, {"float", "nx"}, {"float", "ny"}, {"float", "nz"}, {"float", "u"}, {"float", "v"},
                    {"uchar", "red"}, {"uchar", "green"}, {"uchar", "blue"}, {"uchar", "alpha"}},
                   {}};
    // Each attribute depends on the vertex number where possible, so a value read from the wrong
    // vertex shows up. Vertex 3 is at (3, 3.5, -3) with u 0.375 and red 30. The remainder keeps
    // red within a uchar: vertex 26 gets 260 - 256 = 4.
    for (int i = 0; i < vertexCount; ++i) {
        const double d = i;
        vertex.items.push_back({d, d + 0.5, -d, 0, 0, 1, 0.125 * d, 0.2, double(10 * i % 256), 255, 0, 128});
    }
    Element face{"face", {kFaceList}, {}};
    for (int f = 0; f < faceCount; ++f) {
        // Corner counts run 3, 4, 5, 3, 4, 5 and so on, so face records differ in length and
        // cannot be read with a fixed stride.
        const int corners = 3 + f % 3;
        std::vector<double> item = {double(corners)};
        // Pentagons start one vertex later, and each group of three faces moves up by one. Face 2
        // is 1 2 3 4 5 and face 3 is 1 2 3. With 6000 faces the highest index is 1 + 4 + 1999 =
        // 2004, so callers need more vertices than that.
        for (int k = 0; k < corners; ++k) item.push_back((f % 3 == 2 ? 1 : 0) + k + f / 3);
        face.items.push_back(item);
    }
    return {vertex, face};
}

// Formats ------------------------------------------------------------------------

TEST(PlyReader, ReadsEveryVertexAttributeAndCutsPolygonsIntoFans) {
    for (Format format : kFormats) {
        const Loaded loaded = load(plyFile(format, fullMesh()));
        ASSERT_TRUE(loaded.ok) << formatName(format) << ": " << loaded.error;
        EXPECT_EQ(loaded.model.upAxis, 1);
        ASSERT_EQ(loaded.model.meshes.size(), 1u);
        const ImportedMesh& mesh = loaded.mesh();
        ASSERT_EQ(mesh.positions.size(), 18u);
        // Three floats per vertex: this is y of vertex 5, written as 5 + 0.5.
        EXPECT_EQ(mesh.positions[3 * 5 + 1], 5.5f);
        ASSERT_EQ(mesh.normals.size(), 18u);
        // Floats 9 to 11 are the normal of vertex 3.
        EXPECT_EQ((std::vector<float>(mesh.normals.begin() + 9, mesh.normals.begin() + 12)),
                  (std::vector<float>{0, 0, 1}));
        ASSERT_EQ(mesh.uvs.size(), 12u);
        EXPECT_EQ(mesh.uvs[2 * 4], 0.5f);
        EXPECT_FLOAT_EQ(mesh.uvs[2 * 4 + 1], 0.8f) << "v is stored as 1 - v";
        ASSERT_EQ(mesh.colors.size(), 6u);
        EXPECT_EQ(mesh.colors[3], rgba(30, 255, 0, 128));
        // The triangle stays as it is, the quad 0 1 2 3 becomes two triangles around corner 0, and
        // the pentagon 1 2 3 4 5 becomes three around corner 1.
        EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 2, 3, 1, 2, 3, 1, 3, 4, 1, 4, 5}));
        // One byte per triangle, marking edges that are cuts through a polygon and not part of its
        // outline. Value 2 stands for the edge from the last corner back to the first, 4 for the
        // edge from the first to the second, and 6 for both. The quad gives 2 then 4, the pentagon
        // 2, 6, 4.
        EXPECT_EQ(mesh.edgeFlags, (std::vector<uint8_t>{0, 2, 4, 2, 6, 4}));
        EXPECT_FALSE(mesh.isPoints);
        EXPECT_EQ(mesh.material, -1);
        EXPECT_TRUE(loaded.model.materials.empty());
    }
}

// Text is the reference here, and both binary orders must match it exactly. The second body gives
// the vertex properties eleven different type names, with values such as 4000000000 that need the
// full unsigned range, and counts and indices wider than a byte where needed.
TEST(PlyReader, AllFormatsGiveTheSameRecord) {
    const std::vector<std::vector<Element>> bodies = {
        fullMesh(),
        // every type, as positions and as face indices
        {{"vertex",
          {{"char", "x"}, {"short", "y"}, {"double", "z"}, {"int", "nx"}, {"uint", "ny"}, {"ushort", "nz"},
           {"int8", "u"}, {"uint8", "v"}, {"float32", "r"}, {"float64", "g"}, {"int16", "b"}},
          {{-7, -300, 1e-3, -70000, 4000000000.0, 65535, -1, 250, 0.75, 0.5, 17},
           {7, 300, -2.5, 70000, 1, 2, 3, 4, 5, 6, 7},
           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         {"face", {{"uint", "vertex_index", "ushort"}}, {{3, 2, 1, 0}}}},
    };
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Loaded ascii = load(plyFile(Format::kAscii, bodies[i]));
        ASSERT_TRUE(ascii.ok) << ascii.error;
        for (Format format : {Format::kLittle, Format::kBig}) {
            const Loaded binary = load(plyFile(format, bodies[i]));
            ASSERT_TRUE(binary.ok) << binary.error;
            expectSameMesh(binary.mesh(), ascii.mesh(), std::string(formatName(format)) + " body " + std::to_string(i));
        }
    }
}

// Unsigned integers scale by their full range: 32768 / 257 is 127.5, which rounds to 128. Floating
// types scale from 0..1, so 0.25 * 255 = 63.75 gives 64. Signed integers are taken as 0..255 and
// limited, so -5 gives 0 and 300 gives 255. Green, blue and alpha are absent from these files and
// come out as 255.
TEST(PlyReader, ColoursAreScaledByTheirType) {
    struct Case {
        const char* type;
        const char* name;
        double value;
        uint32_t expected;  // the packed colour
    };
    // For the splat rows, f_dc_0 of 1 gives 0.78209 * 255 = 199.4, so 199. A value of 2 gives
    // 1.064 before the limit and hence 255.
    const Case cases[] = {
        {"uchar", "red", 128, rgba(128, 255, 255)},
        {"uchar", "r", 0, rgba(0, 255, 255)},
        {"uint8", "diffuse_red", 77, rgba(77, 255, 255)},
        {"ushort", "red", 65535, rgba(255, 255, 255)},
        {"ushort", "red", 32768, rgba(128, 255, 255)},
        {"uint16", "red", 257, rgba(1, 255, 255)},
        {"float", "red", 0.5, rgba(128, 255, 255)},
        {"float", "red", 1.5, rgba(255, 255, 255)},
        {"float", "red", -0.2, rgba(0, 255, 255)},
        {"double", "red", 0.25, rgba(64, 255, 255)},
        {"char", "red", -5, rgba(0, 255, 255)},
        {"short", "red", 300, rgba(255, 255, 255)},
        {"int", "red", 51, rgba(51, 255, 255)},
        // Gaussian splats: 0.5 + 0.28209 * f_dc, limited to 0..1.
        {"float", "f_dc_0", 1.0, rgba(199, 255, 255)},
        {"float", "f_dc_0", 0.0, rgba(128, 255, 255)},
        {"float", "f_dc_0", -3.0, rgba(0, 255, 255)},
        {"float", "f_dc_0", 2.0, rgba(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const std::vector<Element> body = {{"vertex", {kX, kY, kZ, {c.type, c.name}}, {{1, 2, 3, c.value}}}};
        for (Format format : kFormats) {
            const Loaded loaded = load(plyFile(format, body));
            ASSERT_TRUE(loaded.ok) << loaded.error;
            EXPECT_EQ(loaded.mesh().colors, std::vector<uint32_t>{c.expected})
                << c.type << " " << c.name << " " << c.value << " " << formatName(format);
        }
    }
}

// nx, u and red decide whether the mesh gets normals, texture coordinates and colours at all; the
// other components alone give nothing. Once the group exists, a missing ny or nz is 0, a missing v
// counts as 0 and is stored as 1 - 0 = 1, and missing colour channels are 255. Coordinates outside
// 0..1 are not wrapped: v of 3 becomes -2.
TEST(PlyReader, WhichVectorsTheMeshGetsFollowsThePropertyNames) {
    struct Case {
        const char* name;
        std::vector<Property> properties;
        std::vector<double> values;
        // An empty vector means that the mesh must not have that attribute at all.
        std::vector<float> normals, uvs;
        std::vector<uint32_t> colors;
    };
    const Case cases[] = {
        {"positions only", {kX, kY, kZ}, {1, 2, 3}, {}, {}, {}},
        {"nx alone gives normals", {kX, kY, kZ, {"float", "nx"}}, {1, 2, 3, 0.5}, {0.5f, 0, 0}, {}, {}},
        {"ny without nx gives none", {kX, kY, kZ, {"float", "ny"}}, {1, 2, 3, 0.5}, {}, {}, {}},
        {"u without v stores v as 1", {kX, kY, kZ, {"float", "u"}}, {1, 2, 3, 0.25}, {}, {0.25f, 1.0f}, {}},
        {"s and t", {kX, kY, kZ, {"float", "s"}, {"float", "t"}}, {1, 2, 3, 0.25, 0.75}, {}, {0.25f, 0.25f}, {}},
        {"texture_u and texture_v",
         {kX, kY, kZ, {"double", "texture_u"}, {"double", "texture_v"}}, {1, 2, 3, 2, 3}, {}, {2.0f, -2.0f}, {}},
        {"texture_s and texture_t", {kX, kY, kZ, {"float", "texture_s"}, {"float", "texture_t"}},
         {1, 2, 3, 0.5, 0}, {}, {0.5f, 1.0f}, {}},
        {"v without u gives none", {kX, kY, kZ, {"float", "v"}}, {1, 2, 3, 0.5}, {}, {}, {}},
        {"green without red gives none", {kX, kY, kZ, {"uchar", "green"}}, {1, 2, 3, 9}, {}, {}, {}},
        {"alpha named a", {kX, kY, kZ, {"uchar", "red"}, {"uchar", "a"}}, {1, 2, 3, 1, 2}, {}, {}, {rgba(1, 255, 255, 2)}},
        {"the later of two names wins", {kX, kY, kZ, {"uchar", "red"}, {"uchar", "r"}}, {1, 2, 3, 1, 2}, {}, {},
         {rgba(2, 255, 255)}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = load(plyFile(Format::kAscii, {{"vertex", c.properties, {c.values}}}));
        ASSERT_TRUE(loaded.ok) << c.name << ": " << loaded.error;
        EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{1, 2, 3})) << c.name;
        EXPECT_EQ(loaded.mesh().normals, c.normals) << c.name;
        EXPECT_EQ(loaded.mesh().uvs, c.uvs) << c.name;
        EXPECT_EQ(loaded.mesh().colors, c.colors) << c.name;
    }
}

// A splat file has no faces, so it loads as points, and its colour comes from the three f_dc
// values. For 1, 0 and -1 that is 199, 128 and 56, the last from (0.5 - 0.28209) * 255 = 55.6.
TEST(PlyReader, GaussianSplatFileIsAColouredPointSet) {
    std::vector<Property> properties = {kX, kY, kZ, {"float", "nx"}, {"float", "ny"}, {"float", "nz"},
                                        {"float", "f_dc_0"}, {"float", "f_dc_1"}, {"float", "f_dc_2"}};
    for (int i = 0; i < 45; ++i) properties.push_back({"float", "f_rest_" + std::to_string(i)});
    for (const char* name : {"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"}) {
        properties.push_back({"float", name});
    }
    std::vector<double> splat = {1, 2, 3, 0, 0, 0, 1.0, 0.0, -1.0};
    // Nine values are given and 45 + 8 more are filled in, 62 in all. The filler also covers the
    // f_rest properties, and two identical splats show that the reader steps over the whole record
    // to reach the second.
    splat.resize(properties.size(), -9.0);  // opacity, scale, rotation: ignored
    for (Format format : {Format::kLittle, Format::kAscii}) {
        const Loaded loaded = load(plyFile(format, {{"vertex", properties, {splat, splat}}}));
        ASSERT_TRUE(loaded.ok) << loaded.error;
        EXPECT_TRUE(loaded.mesh().isPoints);
        EXPECT_TRUE(loaded.mesh().indices.empty());
        EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{1, 2, 3, 1, 2, 3}));
        EXPECT_EQ(loaded.mesh().colors, (std::vector<uint32_t>{rgba(199, 128, 56), rgba(199, 128, 56)}));
    }
}

// Faces ---------------------------------------------------------------------------

TEST(PlyReader, FacesBecomeFansWithTheirDiagonalsFlagged) {
    // A face with n corners gives n - 2 triangles around its first listed corner, so the hexagon
    // starting at 5 gives four that all begin with 5. Faces with fewer than three corners give
    // none, and when no triangle is left the mesh is a point set.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> faces;
        std::vector<uint32_t> indices;
        std::vector<uint8_t> edgeFlags;
        bool isPoints;
    };
    const Case cases[] = {
        {"triangle", {{3, 0, 1, 2}}, {0, 1, 2}, {0}, false},
        {"quad", {{4, 0, 1, 2, 3}}, {0, 1, 2, 0, 2, 3}, {2, 4}, false},
        {"pentagon", {{5, 0, 1, 2, 3, 4}}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {2, 6, 4}, false},
        {"hexagon", {{6, 5, 4, 3, 2, 1, 0}}, {5, 4, 3, 5, 3, 2, 5, 2, 1, 5, 1, 0}, {2, 6, 6, 4}, false},
        {"indices out of range are kept", {{3, 0, 1, 99}}, {0, 1, 99}, {0}, false},
        {"lines and empty faces only: a point set", {{2, 0, 1}, {0}, {1, 3}}, {}, {}, true},
        {"short faces among polygons are dropped", {{2, 0, 1}, {3, 1, 2, 3}}, {1, 2, 3}, {0}, false},
    };
    // Six vertices in all cases. The 18 floats expected below show that vertices no face uses are
    // kept, and index 99 is truly out of range.
    Element vertex{"vertex", {kX, kY, kZ}, {}};
    for (int i = 0; i < 6; ++i) vertex.items.push_back({double(i), 0, 0});
    for (const Case& c : cases) {
        for (Format format : kFormats) {
            const Loaded loaded = load(plyFile(format, {vertex, {"face", {kFaceList}, c.faces}}));
            ASSERT_TRUE(loaded.ok) << c.name << ": " << loaded.error;
            EXPECT_EQ(loaded.mesh().indices, c.indices) << c.name << " " << formatName(format);
            EXPECT_EQ(loaded.mesh().edgeFlags, c.edgeFlags) << c.name << " " << formatName(format);
            EXPECT_EQ(loaded.mesh().isPoints, c.isPoints) << c.name << " " << formatName(format);
            EXPECT_EQ(loaded.mesh().positions.size(), 18u) << c.name;
        }
    }
}

// No face element at all has the same outcome as faces that yield no triangle: points, with no
// edge flags.
TEST(PlyReader, FileWithoutFacesIsAPointSet) {
    const Loaded loaded = load(plyFile(Format::kLittle, {{"vertex", {kX, kY, kZ}, {{1, 2, 3}, {4, 5, 6}}}}));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_TRUE(loaded.mesh().isPoints);
    EXPECT_EQ(loaded.mesh().positions.size(), 6u);
    EXPECT_TRUE(loaded.mesh().edgeFlags.empty());
}

// Face indices are the file's values truncated to int32; values that int32
// cannot hold become -1 like any other index the model build drops.
TEST(PlyReader, FaceIndicesAreTruncatedToInt32) {
    const Element vertex{"vertex", {kX, kY, kZ}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    const Loaded loaded = load(plyFile(Format::kAscii, {vertex, {"face", {{"double", "vertex_indices", "uchar"}},
                                                                 {{3, 0, 1.9, -1}, {3, 2.5, 1e20, -3e9}}}}));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // Truncation is towards zero: 1.9 gives 1 and 2.5 gives 2. Stored as unsigned, -1 is
    // UINT32_MAX, and 1e20 and -3e9 end up as the same value because neither fits int32.
    EXPECT_EQ(loaded.mesh().indices, (std::vector<uint32_t>{0, 1, UINT32_MAX, 2, UINT32_MAX, UINT32_MAX}));
}

// Everything the reader does not use is read through, keeping binary data in step.
TEST(PlyReader, UnknownPropertiesListsAndElementsAreReadThrough) {
    // Ignored values sit between used ones, so a wrong skip shifts something that is checked. The
    // first vertex reads x 1, intensity 99, y 2, a list of two 7s, z 3, red 10; the second has an
    // empty list in that place. In the face, 5 is flags, 3 0 1 1 the corners, 2 9 9 texnumber and
    // 1 0.5 the last list, whose name merely begins like the index list's.
    const std::vector<Element> body = {
        {"vertex",
         {kX, {"double", "intensity"}, kY, {"float", "extra", "uchar"}, kZ, {"uchar", "red"}},
         {{1, 99, 2, 2, 7, 7, 3, 10}, {4, 99, 5, 0, 6, 20}}},
        {"material", {{"uchar", "ambient_red"}, {"int", "texture", "int"}}, {{1, 3, 1, 2, 3}, {2, 0}}},
        {"face",
         {{"int", "flags"}, kFaceList, {"uchar", "texnumber", "uchar"}, {"float", "vertex_indices_x", "uchar"}},
         {{5, 3, 0, 1, 1, 2, 9, 9, 1, 0.5}}},
        {"edge", {{"int", "vertex1"}, {"int", "vertex2"}}, {{0, 1}}},
    };
    for (Format format : kFormats) {
        const Loaded loaded = load(plyFile(format, body));
        ASSERT_TRUE(loaded.ok) << formatName(format) << ": " << loaded.error;
        EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{1, 2, 3, 4, 5, 6})) << formatName(format);
        EXPECT_EQ(loaded.mesh().colors, (std::vector<uint32_t>{rgba(10, 255, 255), rgba(20, 255, 255)}));
        // The triangle repeats vertex 1; the reader passes such triangles on unchanged.
        EXPECT_EQ(loaded.mesh().indices, (std::vector<uint32_t>{0, 1, 1})) << formatName(format);
    }
}

// Header ----------------------------------------------------------------------------

TEST(PlyReader, HeaderLinesItDoesNotKnowAreIgnored) {
    // Three vertices and one triangle, put after each header below. All the headers must therefore
    // describe the same layout; a property w wrongly counted as part of the vertex would shift the
    // positions.
    const std::string data = "1 2 3\n4 5 6\n7 8 9\n3 0 1 2\n";
    const std::string cases[] = {
        "ply\ncomment made by hand\nobj_info scanner 7\nformat ascii 1.0\nelement vertex 3\n"
        "property float x\nproperty float y\nproperty float z\nelement face 1\n"
        "property list uchar int vertex_indices\nend_header\n",
        // CRLF lines, a property before any element, two format lines (the last counts)
        "ply\r\nformat binary_big_endian 1.0\r\nproperty float w\r\nformat ascii 1.0\r\nelement vertex 3\r\n"
        "property float x\r\nproperty float y\r\nproperty float z\r\nelement face 1\r\n"
        "property list uchar int vertex_indices\r\nend_header\r\n",
        // no version number, spaces and tabs around the words
        "ply\n format\tascii\nelement  vertex   3 \n property float x\nproperty float y\nproperty float z\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header   \n",
    };
    for (const std::string& header : cases) {
        const Loaded loaded = load(header + data);
        ASSERT_TRUE(loaded.ok) << header << ": " << loaded.error;
        EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(loaded.mesh().indices, (std::vector<uint32_t>{0, 1, 2}));
    }
}

// Text values are read in sequence: the line structure plays no part.
TEST(PlyReader, TextValuesIgnoreLineEnds) {
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                               "property float z\nend_header\n";
    // Two vertices of three properties take the first six numbers, wherever the lines end. The
    // first 9 becomes x of the second vertex, and the trailing 6 and 9 are left unread.
    EXPECT_EQ(load(header + "1 2 3 9\n4 5 6 9\n").mesh().positions, (std::vector<float>{1, 2, 3, 9, 4, 5}));
    // A form feed separates values like a space does, and the last value may end at the end of the
    // file without a line feed.
    EXPECT_EQ(load(header + "1\n2\r\n3 4\t5\f6").mesh().positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Exponents, hexadecimal, inf, a leading plus and a bare decimal point are all accepted: 0x10
    // is 16.
    EXPECT_EQ(load(header + "1e1 -2.5E-1 0x10 inf +4 .5").mesh().positions,
              (std::vector<float>{10, -0.25f, 16, INFINITY, 4, 0.5f}));
}

// Messages ----------------------------------------------------------------------------

std::string asciiHeader(const std::string& body) { return "ply\nformat ascii 1.0\n" + body + "end_header\n"; }

// Pins the exact message for each failure, and with it which problem is reported first when a file
// has several.
TEST(PlyReader, FailuresCarryTheirMessages) {
    const std::string xyz = "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n";
    // The 24 zero bytes are exactly two vertices of three floats. The face it declares has no data
    // yet; the cases below append a cut or oversized list, or remove 18 bytes so that the data
    // stops halfway through the first vertex's y.
    const std::string binaryXyz =
        "ply\nformat binary_little_endian 1.0\n" + xyz + "element face 1\nproperty list uint int vertex_indices\n"
        "end_header\n" + std::string(24, '\0');
    // The long comment pushes end_header past the first 65536 bytes.
    std::string farHeader = "ply\nformat ascii 1.0\ncomment " + std::string(70000, 'x') + "\n" + xyz + "end_header\n1 2 3 4 5 6\n";
    std::string edgeHeader = "ply\nformat ascii 1.0\n" + xyz + "comment ";
    // Pads the comment so that the ten characters of end_header finish exactly at byte 65536 and
    // the line feed is the first byte beyond. The word is found but its line is not complete,
    // hence a different message from the case above.
    edgeHeader += std::string(65536 - 10 - edgeHeader.size(), 'x') + "end_header\n1 2 3 4 5 6\n";
    const std::string splitHeader = "ply\nformat ascii 1.0\n" + xyz + "end_header";
    // Four billion vertices of 12 bytes would be 48 GB, yet the case that uses this is 1024 bytes
    // long. The count fits an unsigned 32-bit integer but not a signed one.
    const std::string claim = "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\n"
                              "property float y\nproperty float z\nend_header\n";
    const std::string twoMillion = [] {
        std::string list = "\x80\x84\x1e";  // 2,000,000 as little-endian uint (with its 4th byte below)
        // 2,000,000 is 0x001E8480, stored as 80 84 1E 00. The zero byte is added separately
        // because building a string from a plain literal stops at the first zero.
        list.push_back('\0');
        return list;
    }();

    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // A bad property type is reported ahead of a missing format, and a missing format ahead of
    // missing vertices. Strings with zero bytes inside are given an explicit length: the cut face
    // list is 12 bytes, a count of 3 followed by just two indices.
    const Case cases[] = {
        {"empty file", "", "not a PLY file"},
        {"no ply at the start", "PLY\nformat ascii 1.0\n" + xyz + "end_header\n1 2 3 4 5 6\n", "not a PLY file"},
        {"no end_header", "ply\nformat ascii 1.0\n" + xyz, "not a PLY file"},
        {"end_header beyond 64 KiB", farHeader, "not a PLY file"},
        {"no line feed after end_header", splitHeader, "truncated PLY header"},
        {"carriage return only", splitHeader + "\r", "truncated PLY header"},
        {"line feed beyond 64 KiB", edgeHeader, "truncated PLY header"},
        {"int24 list items", asciiHeader(xyz + "element face 0\nproperty list uchar int24 vertex_indices\n"),
         "unsupported PLY property type"},
        {"int48 list count", asciiHeader(xyz + "element face 0\nproperty list int48 int vertex_indices\n"),
         "unsupported PLY property type"},
        {"float16 scalar", asciiHeader(xyz + "property float16 w\n"), "unsupported PLY property type"},
        {"property without a type", asciiHeader(xyz + "property\n"), "unsupported PLY property type"},
        {"bad type before a missing format", "ply\n" + xyz + "property half w\nend_header\n",
         "unsupported PLY property type"},
        {"no format line", "ply\n" + xyz + "end_header\n1 2 3 4 5 6\n", "unsupported PLY format"},
        {"unknown format", "ply\nformat binary_middle_endian 1.0\n" + xyz + "end_header\n", "unsupported PLY format"},
        {"last format line unknown", "ply\nformat ascii 1.0\nformat binary 1.0\n" + xyz + "end_header\n",
         "unsupported PLY format"},
        {"no format and no elements", "ply\nend_header\n", "unsupported PLY format"},
        {"no elements", "ply\nformat ascii 1.0\nend_header\n", "PLY has no vertices"},
        {"zero vertices", asciiHeader("element vertex 0\nproperty float x\n"), "PLY has no vertices"},
        {"faces but no vertex element", asciiHeader("element face 1\nproperty list uchar int vertex_indices\n") + "3 0 1 2\n",
         "PLY has no vertices"},
        {"binary cut in the vertices", binaryXyz.substr(0, binaryXyz.size() - 18), "PLY data is truncated or malformed"},
        {"binary cut in the face list", binaryXyz + std::string("\x03\0\0\0\0\0\0\0\1\0\0\0", 12),
         "PLY data is truncated or malformed"},
        {"face list of two million", binaryXyz + twoMillion + std::string(64, '\0'),
         "PLY data is truncated or malformed"},
        {"text value that does not parse", asciiHeader(xyz) + "1 2 3 4 five 6\n", "PLY data is truncated or malformed"},
        {"too few text values", asciiHeader(xyz) + "1 2 3 4 5\n", "PLY data is truncated or malformed"},
        {"negative list count",
         asciiHeader(xyz + "element face 1\nproperty list char int vertex_indices\n") + "1 2 3 4 5 6\n-1\n",
         "PLY data is truncated or malformed"},
        {"a later element cut short",
         asciiHeader(xyz + "element extra 2\nproperty int k\n") + "1 2 3 4 5 6\n7\n", "PLY data is truncated or malformed"},
        {"four billion vertices in 1 KB", claim + std::string(1024 - claim.size(), '\0'),
         "PLY data is truncated or malformed"},
        {"four billion text vertices",
         "ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nend_header\n1 2 3\n",
         "PLY data is truncated or malformed"},
    };
    for (const Case& c : cases) {
        // Chunks of seven bytes split header words and values, and must lead to the same message
        // as the default.
        for (size_t chunk : {0, 7}) {
            const Loaded loaded = load(c.bytes, chunk);
            EXPECT_FALSE(loaded.ok) << c.name;
            EXPECT_EQ(loaded.error, c.error) << c.name << " (chunk " << chunk << ")";
            // A failed load must not hand over a partly filled mesh.
            EXPECT_TRUE(loaded.model.meshes.empty()) << c.name;
        }
    }
}

TEST(PlyReader, TextFaceClaimingAMillionIndicesFailsAtTheEndOfItsData) {
    // Reading stops at the first missing index instead of cutting a million
    // triangles from nothing: this 130-byte file used to take half a second
    // and 16 MB a load.
    const std::string xyz = "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n";
    // A count of one million is itself acceptable, as the next test shows, so the failure has to
    // come from the data running out after three indices.
    const std::string bytes = asciiHeader(xyz + "element face 1\nproperty list uint int vertex_indices\n") +
                              "1 2 3 4 5 6\n1000000 0 1 0\n";
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < 50; ++n) {
        const Loaded loaded = load(bytes);
        ASSERT_FALSE(loaded.ok);
        ASSERT_EQ(loaded.error, "PLY data is truncated or malformed");
    }
    // Fifty loads in 100 ms allows 2 ms for each, before kTimingScale is applied.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100) * pl::test::kTimingScale);
}

// The list belongs to an ignored property, so its million bytes have to be skipped and not stored.
// The vertex has no y or z, and both come out as 0.
TEST(PlyReader, ListCountsUpToAMillionAreRead) {
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
                        "property list uint uchar extra\nend_header\n";
    const float x = 2.0f;
    // The value's bytes are copied as they lie in memory, which matches the declared format on a
    // little-endian machine.
    bytes.append(reinterpret_cast<const char*>(&x), 4);
    const uint32_t count = 1000000;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(count, '\1');
    const Loaded loaded = load(bytes);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.mesh().positions, (std::vector<float>{2, 0, 0}));
}

// Streaming ------------------------------------------------------------------------------

// The reader goes through files in chunks; every chunk size must give the same
// record, whatever falls on a chunk edge (the header, a value, a face list).
TEST(PlyReader, ChunkEdgesChangeNothing) {
    // A binary vertex takes 8 * 4 + 4 = 36 bytes, so the vertices alone are 144000 bytes and
    // already pass the 131072 checked below.
    std::vector<Element> body = fullMesh(4000, 6000);
    // An unused element after the faces, with a list of two items and an empty one, so that chunk
    // edges also fall in data the reader skips at the end of the file.
    body.push_back({"extra", {{"double", "w"}, {"short", "list", "uchar"}}, {{1.5, 2, 7, 8}, {-2.5e-3, 0}}});
    for (Format format : kFormats) {
        const std::string bytes = plyFile(format, body);
        ASSERT_GT(bytes.size(), 2 * 65536u) << "the data must go past the first read of the header";
        const Loaded whole = load(bytes);
        ASSERT_TRUE(whole.ok) << whole.error;
        // Chunks of 1 to 3 bytes are smaller than a float and so split each one. The larger sizes
        // are not multiples of the 36-byte vertex, so the edges land at changing places within it.
        for (size_t chunk : {1, 2, 3, 5, 8, 13, 64, 4099}) {
            const Loaded chunked = load(bytes, chunk);
            ASSERT_TRUE(chunked.ok) << chunked.error;
            expectSameMesh(chunked.mesh(), whole.mesh(), std::string(formatName(format)) + " chunk " + std::to_string(chunk));
        }
    }
}

// Files ------------------------------------------------------------------------------------

TEST(PlyReader, ReadsFilesAndReportsUnreadableOnes) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("pl_ply_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "body.ply").string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before loadPly opens it.
    std::ofstream(path, std::ios::binary) << plyFile(Format::kBig, fullMesh());

    ImportedModel model;
    std::string error;
    EXPECT_TRUE(loadPly(path, model, error)) << error;
    ASSERT_EQ(model.meshes.size(), 1u);
    // The file on disk is big-endian and the reference is text read from memory, so this also ties
    // the two entry points together.
    expectSameMesh(model.meshes[0], load(plyFile(Format::kAscii, fullMesh())).mesh(), "file");

    // A directory exists but cannot be read as a file, and must give the same message as a path
    // that does not exist.
    for (const std::string& bad : {(dir / "missing.ply").string(), dir.string()}) {
        ImportedModel failed;
        // Without this, the message from the first bad path could satisfy the check for the
        // second.
        error.clear();
        EXPECT_FALSE(loadPly(bad, failed, error)) << bad;
        EXPECT_EQ(error, "could not read file") << bad;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pl
