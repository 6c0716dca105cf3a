// PLY reader on arbitrary bytes: read in place and streamed in small chunks,
// the two must agree, a success must satisfy the record's contract and a
// failure must carry one of the reader's messages.
#include "fuzz/imported_mesh_checks.h"
#include "import/ply_reader_bytes.h"

#include <cstdint>
#include <string>

namespace {

bool isPlyMessage(const std::string& error) {
    for (const char* message : {"not a PLY file", "truncated PLY header", "unsupported PLY property type",
                                "unsupported PLY format", "PLY has no vertices", "PLY data is truncated or malformed"}) {
        if (error == message) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::ImportedModel whole;
    std::string wholeError;
    const bool loaded = pl::loadPlyBytes(data, size, whole, wholeError);

    pl::ImportedModel chunked;
    std::string chunkedError;
    const bool chunkedLoaded = pl::loadPlyBytes(data, size, chunked, chunkedError, 1 + size % 37);

    if (loaded != chunkedLoaded || wholeError != chunkedError || !pl::sameMeshes(whole, chunked)) __builtin_trap();
    if (loaded) {
        if (whole.meshes.size() != 1 || !wholeError.empty() || whole.upAxis != 1) __builtin_trap();
        if (!pl::meshContractHolds(whole.meshes[0])) __builtin_trap();
    } else if (!isPlyMessage(wholeError) || !whole.meshes.empty()) {
        __builtin_trap();
    }
    return 0;
}
