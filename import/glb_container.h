// The GLB container: a 12-byte header, a JSON chunk and an optional binary
// chunk. Internal to the glTF reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pl::gltf {

struct GlbChunks {
    std::string_view json;
    bool hasBin = false;
    const uint8_t* bin = nullptr;
    size_t binSize = 0;
};

inline constexpr size_t kGlbHeaderBytes = 12;
inline constexpr size_t kGlbChunkHeaderBytes = 8;

// True when the bytes start with the GLB magic "glTF" (anything else is read as JSON text).
bool looksLikeGlb(const uint8_t* bytes, size_t size);

// Splits a GLB into its chunks, checking every length against the real size
// of the input (a smaller length in the header is accepted). Only the chunk
// right after the JSON chunk is looked at; it must be the binary chunk, and
// fewer than 8 bytes after the JSON chunk mean there is none.
// kLegacyGltf for version 1, kUnknownFormat for later versions or a wrong
// chunk type, kDataTooShort for lengths past the end of the input.
Result splitGlb(const uint8_t* bytes, size_t size, GlbChunks& chunks);

}  // namespace pl::gltf
