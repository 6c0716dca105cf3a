// STL files, binary or ASCII, into one mesh of bare triangles (a soup: no
// indices, no normals; the model build computes normals). STL is Z up.
//
// Binary or ASCII is decided from the size and the triangle count first,
// because binary files often start their free 80-byte header with "solid".
#include "import/stl_reader.h"

#include "import/byte_order.h"
#include "import/large_buffers.h"
#include "import/stl_reader_bytes.h"
#include "import/text_number.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pl {
namespace {

constexpr size_t kBinaryHeaderBytes = 84;  // 80 free bytes, then the triangle count
constexpr size_t kTriangleBytes = 50;      // normal, 3 corners, attribute count
constexpr size_t kSniffBytes = 1024;       // where a text file must say "facet"

// The first occurrence of word in the bytes, or null. glibc's memmem where
// there is one (it is fast on long texts); the C++ library's search elsewhere.
const void* findWord(const void* bytes, size_t count, const char* word, size_t wordBytes) {
#if defined(_WIN32)
    const std::string_view text(static_cast<const char*>(bytes), count);
    const size_t at = text.find(std::string_view(word, wordBytes));
    return at == std::string_view::npos ? nullptr : text.data() + at;
#else
    return ::memmem(bytes, count, word, wordBytes);
#endif
}

bool containsWord(const uint8_t* bytes, size_t count, const char* word) {
    return findWord(bytes, count, word, std::strlen(word)) != nullptr;
}

// The reading the file needs; sniff holds its first min(size, 1024) bytes.
bool isBinary(const uint8_t* sniff, uint64_t size) {
    if (size < kBinaryHeaderBytes) return false;
    const uint32_t triangles = loadLittleU32(sniff + 80);
    const uint64_t binarySize = kBinaryHeaderBytes + kTriangleBytes * uint64_t(triangles);
    if (size == binarySize) return true;
    const size_t sniffed = static_cast<size_t>(std::min<uint64_t>(size, kSniffBytes));
    if (std::memcmp(sniff, "solid", 5) == 0 && containsWord(sniff, sniffed, "facet")) return false;
    return triangles != 0 && binarySize <= size;  // longer than needed: the tail is ignored
}

// The triangle count was checked against the file size, so the positions are
// sized exactly once and filled straight from the stream.
bool readBinary(ByteStream& in, std::vector<float>& positions) {
    const uint32_t triangles = loadLittleU32(in.data() + 80);
    in.consume(kBinaryHeaderBytes);
    resizeLarge(positions, size_t(triangles) * 9);
    float* out = positions.data();
    for (uint32_t left = triangles; left > 0;) {
        if (!in.fill(kTriangleBytes)) return false;
        const uint32_t batch = static_cast<uint32_t>(std::min<size_t>(left, in.available() / kTriangleBytes));
        const uint8_t* triangle = in.data();
        for (uint32_t i = 0; i < batch; ++i, triangle += kTriangleBytes, out += 9) {
            if constexpr (kHostIsBigEndian) {
                for (int k = 0; k < 9; ++k) {
                    const uint32_t bits = loadLittleU32(triangle + 12 + 4 * k);
                    std::memcpy(out + k, &bits, 4);
                }
            } else {
                std::memcpy(out, triangle + 12, 36);  // skip the facet normal
            }
        }
        in.consume(size_t(batch) * kTriangleBytes);
        left -= batch;
    }
    return true;
}

// Text: only the numbers after each "vertex" count; the other keywords and
// the solid's name are not read. A vertex whose numbers cannot be read at all
// is skipped; missing numbers are 0.
void readAscii(ByteStream& in, std::vector<float>& positions) {
    constexpr char kWord[] = "vertex";
    constexpr size_t kWordBytes = sizeof kWord - 1;
    in.endAtZeroByte();
    for (;;) {
        const void* hit = findWord(in.data(), in.available(), kWord, kWordBytes);
        if (!hit) {
            if (in.exhausted()) return;
            // Keep a tail that may be the start of a word split by the read.
            in.consume(in.available() - std::min(in.available(), kWordBytes - 1));
            in.more();
            continue;
        }
        in.consume(static_cast<size_t>(static_cast<const uint8_t*>(hit) - in.data()) + kWordBytes);
        float corner[3] = {0.0f, 0.0f, 0.0f};
        bool anyRead = false;
        for (float& value : corner) anyRead |= readTextFloat(in, value) == TextNumber::kParsed;
        if (anyRead) positions.insert(positions.end(), corner, corner + 3);
    }
}

}  // namespace

bool loadStlStream(ByteStream& in, ImportedModel& model, std::string& error) {
    in.fill(static_cast<size_t>(std::min<uint64_t>(in.size(), kSniffBytes)));
    ImportedMesh mesh;
    bool readAll = !in.failed();
    if (readAll) {
        if (isBinary(in.data(), in.size())) {
            readAll = readBinary(in, mesh.positions);
        } else {
            readAscii(in, mesh.positions);
        }
    }
    if (!readAll || in.failed()) {
        error = "could not read file";
        return false;
    }
    mesh.positions.resize(mesh.positions.size() / 9 * 9);  // whole triangles only
    if (mesh.positions.empty()) {
        error = "STL has no triangles";
        return false;
    }
    model.meshes.push_back(std::move(mesh));
    model.upAxis = 2;
    return true;
}

bool loadStlBytes(const uint8_t* data, size_t size, ImportedModel& model, std::string& error,
                  size_t chunkBytes) {
    ByteStream in;
    in.openMemory(data, size, chunkBytes);
    return loadStlStream(in, model, error);
}

bool loadStl(const std::string& path, ImportedModel& model, std::string& error) {
    ByteStream in;
    if (!in.openFile(path)) {
        error = "could not read file";
        return false;
    }
    return loadStlStream(in, model, error);
}

}  // namespace pl
