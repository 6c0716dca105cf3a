// Decoding the buffer views compressed with EXT_meshopt_compression, once,
// in place, before any accessor is read. Internal to the glTF reader.
#pragma once

#include "import/gltf_document.h"

#include <string>

namespace pl::gltf {

// Largest decoded view: 2 GiB.
inline constexpr uint64_t kMaxDecodedViewBytes = uint64_t{1} << 31;

// For every compressed view whose source buffer has bytes, in view order:
// the source range must lie in the buffer, the decoded size (count x stride)
// must be 1 byte to kMaxDecodedViewBytes, then the bytes are decoded by mode
// (vertex buffer, index buffer or index sequence) and the view's filter
// (octahedral, quaternion, exponential) applied. On failure returns false
// with the message. A decoded size that the compressed bytes cannot possibly
// hold fails as undecodable before anything is allocated. The document must
// have passed validateGltfDocument. [any thread]
bool decodeCompressedViews(Document& doc, std::string& error);

}  // namespace pl::gltf
