// Parsing a glTF 2.0 file (JSON text or GLB, told apart by the GLB magic) into
// the document. Internal to the glTF reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <string>

namespace pl::gltf {

// Parses doc.fileBytes / fileSize (which it keeps: the document's strings and chunks
// point into them). Fewer than 12 bytes are kDataTooShort whatever the
// format. Besides malformed JSON (kInvalidJson) and a broken container, the
// document is refused (kInvalidGltf) for: a root or glTF object that is not
// a JSON object, a wrongly typed string, list or fixed-length number array, a
// duplicate string, list, extras, extensions or attributes key, a reference
// out of range or a required one missing, a node with two parents and a scene
// root that is a child. A glTF 1.0 document is kLegacyGltf.
Result parseGltfDocument(Document& doc);

// Reads the file whole and parses it: kFileNotFound when it cannot be
// opened, kIoError when its bytes cannot all be read.
Result parseGltfFile(const std::string& path, Document& doc);

}  // namespace pl::gltf
