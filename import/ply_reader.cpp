// PLY files (text, binary little- or big-endian) into one mesh: the header
// (ply_header.cpp), then the data (ply_data.cpp), then the result rules: a
// body without polygons is a point set. PLY is Y up.
#include "import/ply_reader.h"

#include "import/ply_data.h"
#include "import/ply_header.h"
#include "import/ply_reader_bytes.h"

#include <algorithm>
#include <string_view>

namespace pl {
namespace {

// True when the bytes hold "end_header" and a line feed after it.
bool headerEnds(const uint8_t* bytes, size_t count) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), count);
    const size_t word = text.find("end_header");
    return word != std::string_view::npos && text.find('\n', word) != std::string_view::npos;
}

// Reads until the window holds the whole header or the first 64 KiB (what the
// header parser may look at), so the data that follows is streamed like the rest.
bool readHeaderWindow(ByteStream& in) {
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(in.size(), kPlyHeaderWindowBytes));
    size_t want = std::min<size_t>(limit, 64);
    for (;;) {
        in.fill(want);
        if (in.failed()) return false;
        const size_t seen = std::min(in.available(), limit);
        if (seen >= limit || headerEnds(in.data(), seen)) return true;
        want = std::min(limit, seen * 2);
    }
}

}  // namespace

bool loadPlyStream(ByteStream& in, ImportedModel& model, std::string& error) {
    const char* const kReadFailed = "could not read file";
    if (!readHeaderWindow(in)) {
        error = kReadFailed;
        return false;
    }
    PlyHeader header;
    if (!parsePlyHeader(in.data(), in.available(), in.size(), header, error)) return false;
    in.consume(header.dataOffset);

    ImportedMesh mesh;
    bool sawPolygon = false;
    const bool ok = readPlyData(in, header, mesh, sawPolygon);
    if (in.failed()) {
        error = kReadFailed;
        return false;
    }
    if (!ok) {
        error = "PLY data is truncated or malformed";
        return false;
    }
    if (mesh.positions.empty()) {
        error = "PLY has no vertices";
        return false;
    }
    if (!sawPolygon) {
        mesh.isPoints = true;
        std::vector<uint32_t>().swap(mesh.indices);
        std::vector<uint8_t>().swap(mesh.edgeFlags);
    }
    model.meshes.push_back(std::move(mesh));
    model.upAxis = 1;
    return true;
}

bool loadPlyBytes(const uint8_t* data, size_t size, ImportedModel& model, std::string& error,
                  size_t chunkBytes) {
    ByteStream in;
    in.openMemory(data, size, chunkBytes);
    return loadPlyStream(in, model, error);
}

bool loadPly(const std::string& path, ImportedModel& model, std::string& error) {
    ByteStream in;
    if (!in.openFile(path)) {
        error = "could not read file";
        return false;
    }
    return loadPlyStream(in, model, error);
}

}  // namespace pl
