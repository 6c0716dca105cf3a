/*
 * Recognises a GLB and cuts it into its JSON text and binary data without copying, so the input
 * bytes must outlive the GlbChunks. splitGlb does not test the magic itself; looksLikeGlb answers
 * that separately. Reading runs front to back, and each chunk length is compared with the bytes
 * left before the position moves, which keeps size - at from wrapping.
 */
#include "import/glb_container.h"

#include "import/byte_order.h"

#include <cstring>

namespace pl::gltf {
namespace {

constexpr uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t kChunkBin = 0x004E4942;   // "BIN\0"

}  // namespace

bool looksLikeGlb(const uint8_t* bytes, size_t size) {
    return size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
}

Result splitGlb(const uint8_t* bytes, size_t size, GlbChunks& chunks) {
    chunks = GlbChunks{};
    if (size < kGlbHeaderBytes) return Result::kDataTooShort;
    const uint32_t version = loadLittleU32(bytes + 4);
    if (version < 2) return Result::kLegacyGltf;
    if (version > 2) return Result::kUnknownFormat;
    if (loadLittleU32(bytes + 8) > size) return Result::kDataTooShort;
    if (size < kGlbHeaderBytes + kGlbChunkHeaderBytes) return Result::kDataTooShort;

    const uint64_t jsonLength = loadLittleU32(bytes + 12);
    size_t at = kGlbHeaderBytes + kGlbChunkHeaderBytes;
    if (jsonLength > size - at) return Result::kDataTooShort;
    if (loadLittleU32(bytes + 16) != kChunkJson) return Result::kUnknownFormat;
    chunks.json = std::string_view(reinterpret_cast<const char*>(bytes + at), static_cast<size_t>(jsonLength));
    // In a 100-byte GLB with a jsonLength of 60, the position moves from 20 to 80, leaving 8 bytes
    // for the next chunk header and at most 12 for its data.
    at += static_cast<size_t>(jsonLength);

    if (size - at >= kGlbChunkHeaderBytes) {
        const uint64_t binLength = loadLittleU32(bytes + at);
        const uint32_t type = loadLittleU32(bytes + at + 4);
        at += kGlbChunkHeaderBytes;
        if (binLength > size - at) return Result::kDataTooShort;
        if (type != kChunkBin) return Result::kUnknownFormat;
        chunks.hasBin = true;
        chunks.bin = bytes + at;
        chunks.binSize = static_cast<size_t>(binLength);
    }
    return Result::kSuccess;
}

}  // namespace pl::gltf
