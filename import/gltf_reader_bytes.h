// Bytes-level entry of the glTF reader, for fuzzing and tests: the same
// reading as loadGltf on a file already in memory.
#pragma once

#include "import/imported_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// loadGltf on the bytes of a .gltf or .glb file. path names the file: its
// directory resolves external buffers and images (it need not exist).
// [loader thread]
bool loadGltfBytes(const std::vector<uint8_t>& bytes, const std::string& path, ImportedModel& model, std::string& error);

}  // namespace pl
