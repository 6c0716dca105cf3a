// Giving a parsed glTF document's buffers their bytes. Internal to the glTF
// reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <string>

namespace pl::gltf {

// First a GLB's binary chunk goes to buffer 0 when that buffer has no URI
// (kDataTooShort when the chunk is shorter than the buffer). Then every
// buffer with a URI, in order, until the first failure:
// - "data:...;base64,<data>" (";base64" right before the first comma) decodes
//   exactly byteLength bytes (kUnknownFormat without ";base64", kIoError when
//   the data runs short or holds a character outside base64);
// - a URI containing "://" is not fetched (kUnknownFormat);
// - anything else is a file beside the model (directory ends in '/'), named
//   by the percent-decoded URI and opened in the safe form of
//   modelRelativePath: kFileNotFound when it cannot be opened, kIoError when
//   it is shorter than byteLength; extra bytes are ignored.
// Buffers without a URI and without the binary chunk stay without bytes.
// Nothing is allocated for a claimed length that the file or text cannot hold.
Result loadGltfBuffers(Document& doc, const std::string& directory);

}  // namespace pl::gltf
