// STL reader on arbitrary bytes: read in place and streamed in small chunks,
// the two must agree, and a success must hold whole triangles.
#include "fuzz/imported_mesh_checks.h"
#include "import/stl_reader_bytes.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::ImportedModel whole;
    std::string wholeError;
    const bool loaded = pl::loadStlBytes(data, size, whole, wholeError);

    pl::ImportedModel chunked;
    std::string chunkedError;
    const bool chunkedLoaded = pl::loadStlBytes(data, size, chunked, chunkedError, 1 + size % 37);

    if (loaded != chunkedLoaded || wholeError != chunkedError || !pl::sameMeshes(whole, chunked)) __builtin_trap();
    if (loaded) {
        if (whole.meshes.size() != 1 || !wholeError.empty() || whole.upAxis != 2) __builtin_trap();
        const pl::ImportedMesh& mesh = whole.meshes[0];
        if (!pl::meshContractHolds(mesh) || mesh.positions.size() % 9 != 0 || !mesh.indices.empty()) __builtin_trap();
    } else if (wholeError != "STL has no triangles" || !whole.meshes.empty()) {
        __builtin_trap();
    }
    return 0;
}
