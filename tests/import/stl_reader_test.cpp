/*
 * Checks the STL reader end to end: small binary and text files are built in memory, loaded, and
 * the resulting positions compared exactly with the floats they were built from. Most tests go
 * through loadBytes, which hands the bytes to loadStlBytes, and positionsOf, which turns a load
 * without meshes into an empty list so that success and failure share one comparison. Tables of
 * named cases cover the choice between binary and text and the parsing of numbers. Separate tests
 * cover chunk sizes, running time and real files on disk, the last through a temporary directory
 * that is removed when its object goes out of scope.
 */
#include "import/model_import.h"
#include "import/stl_reader.h"
#include "import/stl_reader_bytes.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

// Fixture writers ----------------------------------------------------------

using Positions = std::vector<float>;

// Triangle i of a small test set: distinct, recognisable corners.
Positions triangles(int count) {
    // Triangle 1, for example, has corners (1, -1.5, 1000), (1.25, -1.5, 1001) and (1.5, -1.5,
    // 1002). For the small counts used here every value is exact in a float, so results can be
    // compared with == and need no tolerance.
    Positions positions;
    for (int i = 0; i < count; ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            positions.push_back(static_cast<float>(i) + 0.25f * static_cast<float>(corner));
            positions.push_back(static_cast<float>(-i) - 0.5f);
            positions.push_back(1000.0f + static_cast<float>(corner));
        }
    }
    return positions;
}

// A binary STL: the 80-byte header starts with headerText; count overrides
// the stored triangle count; trailing bytes follow the triangles.
std::string binaryStl(const Positions& positions, const std::string& headerText = "binary test",
                      std::optional<uint32_t> count = std::nullopt, size_t trailing = 0) {
    // Nine floats make one triangle; the division drops an incomplete one at the end.
    const uint32_t triangleCount = static_cast<uint32_t>(positions.size() / 9);
    std::string bytes(80, '\0');
    std::memcpy(bytes.data(), headerText.data(), std::min<size_t>(headerText.size(), 80));
    // Only the stored number changes, not the triangles written below. Two triangles with a count
    // of 1000 still give 84 + 2 * 50 = 184 bytes, while the count asks for 50084.
    const uint32_t stored = count.value_or(triangleCount);
    bytes.append(reinterpret_cast<const char*>(&stored), 4);  // the test machine is little-endian
    for (uint32_t t = 0; t < triangleCount; ++t) {
        // The value is no unit vector and occurs in no corner from triangles(), so a reader that
        // took the normal for a position would fail the comparison.
        const float normal[3] = {9.0f, 9.0f, 9.0f};  // must be ignored
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        bytes.append(reinterpret_cast<const char*>(&positions[t * 9]), 36);
        // The two bytes after the corners complete the record: 12 + 36 + 2 = 50. The size rule 84
        // + 50n depends on this stride.
        bytes.append(2, '\0');
    }
    bytes.append(trailing, '\x7f');
    return bytes;
}

// Everything one load produced. A fresh one is made per load, so an error or mesh from an earlier
// case cannot leak into the next.
struct Loaded {
    bool ok = false;
    std::string error;
    ImportedModel model;
};

Loaded loadBytes(const std::string& bytes, size_t chunkBytes = 0) {
    Loaded loaded;
    loaded.ok = loadStlBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded.model,
                             loaded.error, chunkBytes);
    return loaded;
}

// Looks at the first mesh only; a test that cares about the number of meshes has to check it
// separately.
Positions positionsOf(const Loaded& loaded) {
    return loaded.model.meshes.empty() ? Positions{} : loaded.model.meshes[0].positions;
}

// The process id in the name keeps test processes running at the same time apart. Two objects in
// one process would share the directory, and the first destroyed would delete the other's files,
// so keep one alive at a time.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("pl_stl_test_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller gets the path and opens the file.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Binary or text ------------------------------------------------------------

TEST(StlReader, ChoosesBinaryOrTextInTheGivenOrder) {
    const Positions two = triangles(2);
    const std::string text = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\n"
                             "vertex 7 8 9\nendloop\nendfacet\nendsolid t\n";
    // The three vertices take 38 characters; padding to 83 stops one byte short of the 84 that a
    // binary header and count need.
    std::string shortText = "vertex 1 2 3 vertex 4 5 6 vertex 7 8 9";
    shortText.resize(83, ' ');
    const Positions textTriangle = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* name;
        std::string bytes;
        Positions expected;  // empty: "STL has no triangles"
    };
    // Two triangles make 184 bytes. With a stored count of 1, 84 + 50 = 134 fits, so one triangle
    // is read and the rest ignored; with 3, 234 does not fit and the bytes are read as text, which
    // holds no "vertex" and so gives no triangles.
    const Case cases[] = {
        // The size matching 84 + 50n decides before anything the header says.
        {"exact size, header says solid", binaryStl(two, "solid part"), two},
        {"exact size, header says solid and facet", binaryStl(two, "solid facet"), two},
        {"exact size, zero triangles", binaryStl({}), {}},
        // Otherwise "solid" with "facet" in the first 1024 bytes is text.
        {"solid + facet, trailing bytes", binaryStl(two, "solid x facet", std::nullopt, 10), {}},
        {"text file", text, textTriangle},
        // Otherwise a count that fits is binary (the tail ignored), else text.
        {"trailing garbage", binaryStl(two, "binary", std::nullopt, 33), two},
        {"solid, wrong count that fits", binaryStl(two, "solid part", 1), Positions(two.begin(), two.begin() + 9)},
        {"solid, count too large", binaryStl(two, "solid part", 3), {}},
        {"truncated binary", binaryStl(two, "binary", 1000), {}},
        {"count zero with data", binaryStl(two, "binary", 0), {}},
        {"83 bytes are text", shortText, textTriangle},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadBytes(c.bytes);
        EXPECT_EQ(loaded.ok, !c.expected.empty()) << c.name;
        // A successful load must leave the error empty, not merely return true.
        EXPECT_EQ(loaded.error, c.expected.empty() ? "STL has no triangles" : "") << c.name;
        EXPECT_EQ(positionsOf(loaded), c.expected) << c.name;
    }
}

TEST(StlReader, DeliversBareZUpTriangles) {
    const Loaded loaded = loadBytes(binaryStl(triangles(3)));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.model.upAxis, 2);
    ASSERT_EQ(loaded.model.meshes.size(), 1u);
    const ImportedMesh& mesh = loaded.model.meshes[0];
    EXPECT_EQ(mesh.positions, triangles(3));
    EXPECT_TRUE(mesh.normals.empty()) << "facet normals are not read";
    // Without indices, each run of nine floats in positions is a triangle of its own, and corners
    // are not shared.
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.edgeFlags.empty());
    EXPECT_FALSE(mesh.isPoints);
    EXPECT_EQ(mesh.material, -1);
    EXPECT_EQ(mesh.node, -1);
    EXPECT_EQ(mesh.skin, -1);
    EXPECT_EQ(mesh.screen, 0);
    EXPECT_FALSE(mesh.logo);
    EXPECT_TRUE(loaded.model.materials.empty());
}

// Text ----------------------------------------------------------------------

TEST(StlReader, TextReadsTheNumbersAfterEachVertex) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A std::string rather than a char pointer, because the zero-byte case carries text beyond
        // the zero. Its explicit length 78 is 38 characters, the zero and 39 more; without it the
        // string would end at the zero and the case would prove nothing.
        std::string text;
        Positions expected;
    };
    const Case cases[] = {
        {"CRLF, tabs and runs of spaces",
         "solid a\r\n facet normal 0 0 1\r\n  outer loop\r\n\tvertex\t1   2\t3\r\n    vertex 4 5 6\r\n"
         "vertex   7 8 9  \r\nendloop\r\nendfacet\r\nendsolid a\r\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"numbers in every C form", "vertex -1.5e2 +.25 3.\nvertex 0x10 -INF 1e999\nvertex 1E-3 -0 7",
         {-150, 0.25f, 3, 16, -inf, inf, 0.001f, 0, 7}},
        {"numbers may sit on the next lines", "vertex\n1\n2\n3 vertex 4 5 6 vertex 7 8 9", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"facet normals and names are not read", "solid vertex_free\nfacet normal 5 5 5 vertex 1 1 1 vertex 2 2 2 vertex 3 3 3",
         {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {"7 vertices give 2 triangles",
         "vertex 1 0 0 vertex 2 0 0 vertex 3 0 0 vertex 4 0 0 vertex 5 0 0 vertex 6 0 0 vertex 7 0 0",
         {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0}},
        {"missing numbers are 0, unreadable vertices skipped",
         "vertex 1 x\nvertex junk\nvertex 2 3 y\nvertex 4 5 6 vertex", {1, 0, 0, 2, 3, 0, 4, 5, 6}},
        {"the text ends at a zero byte",
         std::string("vertex 1 2 3 vertex 4 5 6 vertex 7 8 9\0 vertex 1 1 1 vertex 2 2 2 vertex 3 3 3", 78),
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the word inside others", "endvertex 1 2 3 vertexes 9 vertex1 2 3 xvertex 4,5", {1, 2, 3, 1, 2, 3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadBytes(c.text);
        EXPECT_TRUE(loaded.ok) << c.name << ": " << loaded.error;
        // Float == treats -0 and 0 as equal, so the "-0" case does not check the sign. A NaN could
        // not be listed as expected, since it never equals itself.
        EXPECT_EQ(positionsOf(loaded), c.expected) << c.name;
    }
}

TEST(StlReader, TextWithoutWholeTrianglesHasNoTriangles) {
    // In turn: no vertex at all, two vertices where a triangle needs three, and vertices without a
    // readable number.
    for (const char* text : {"solid empty\nendsolid empty\n", "vertex 1 2 3\nvertex 4 5 6\n", "vertex a b c vertex"}) {
        const Loaded loaded = loadBytes(text);
        EXPECT_FALSE(loaded.ok) << text;
        EXPECT_EQ(loaded.error, "STL has no triangles") << text;
        EXPECT_TRUE(loaded.model.meshes.empty());
    }
}

TEST(StlReader, TextOfWordsWithoutSpacesReadsInLinearTime) {
    // Every "vertex" is followed by letters up to the end of the file: each
    // number the reader tries used to scan all the rest (256 KB took seconds).
    std::string text;
    while (text.size() < 256 * 1024) text += "vertexabcdefghijklmnopqrstuvwxyz";
    // The text is 8192 words of 32 letters. Scanning to the end from each would take about a
    // billion steps, one pass only 262144, so the limit separates the two by a wide margin. The
    // steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const Loaded loaded = loadBytes(text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1) * pl::test::kTimingScale);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error, "STL has no triangles");
}

// Streaming -------------------------------------------------------------------

// The reader goes through files in chunks; every chunk size must give the same
// record, whatever falls on a chunk edge ("vertex", a number, a triangle).
TEST(StlReader, ChunkEdgesChangeNothing) {
    std::string text = "solid s\r\n";
    for (int i = 0; i < 40; ++i) {
        text += "facet normal 0 0 1\r\n outer loop\r\n";
        for (int k = 0; k < 3; ++k) {
            // For i = 1 and k = 2 this writes "vertex 1.125000e0 -2.5 0x1p2", read as 1.125, -2.5
            // and 4. Cut pieces are often valid numbers themselves: "0x1" alone would give 1
            // instead of 4, so a number wrongly ended at a chunk edge shows up as a different
            // position.
            text += "  vertex " + std::to_string(i * 1.125) + "e0 -" + std::to_string(k) + ".5 0x1p" +
                    std::to_string(k) + "\r\n";
        }
        text += " endloop\r\nendfacet\r\n";
    }
    const std::string fixtures[] = {
        binaryStl(triangles(40), "solid header"),
        binaryStl(triangles(40), "tail", std::nullopt, 17),
        text,
    };
    for (const std::string& bytes : fixtures) {
        const Loaded whole = loadBytes(bytes);
        ASSERT_TRUE(whole.ok) << whole.error;
        // Without this check, two loads that lose the same triangles would still agree with each
        // other.
        ASSERT_EQ(positionsOf(whole).size(), 40u * 9u);
        // 1, 2 and 5 are shorter than the word "vertex", so it always spans chunks; 49, 50 and 51
        // lie around the size of a binary triangle, so the edges drift through the records or keep
        // a fixed place in them.
        for (size_t chunk : {1, 2, 5, 7, 49, 50, 51, 1000}) {
            EXPECT_EQ(positionsOf(loadBytes(bytes, chunk)), positionsOf(whole)) << "chunk " << chunk;
        }
    }
}

// Files -----------------------------------------------------------------------

TEST(StlReader, ReadsFilesAndReportsUnreadableOnes) {
    const TempDir dir;
    ImportedModel model;
    std::string error;
    EXPECT_TRUE(loadStl(dir.write("part.stl", binaryStl(triangles(5), "solid x")), model, error)) << error;
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].positions, triangles(5));

    // An empty name gives the path of the directory itself, which exists but cannot be read as a
    // file.
    for (const std::string& path : {dir.path("missing.stl"), dir.path("")}) {
        ImportedModel failed;
        // Clearing first makes sure the message compared below comes from this call and not from
        // the previous one.
        error.clear();
        EXPECT_FALSE(loadStl(path, failed, error)) << path;
        EXPECT_EQ(error, "could not read file") << path;
    }
    // Through the dispatcher a missing file is "file not found" instead.
    error.clear();
    EXPECT_FALSE(importModelFile(dir.path("missing.stl"), model, error));
    EXPECT_EQ(error, "file not found");
}

}  // namespace
}  // namespace pl
