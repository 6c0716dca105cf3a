// glTF 2.0 (.gltf and .glb) files into the imported-model record.
#pragma once

#include "import/imported_model.h"

#include <string>

namespace pl {

// Same contract as the other loaders. [loader thread]
bool loadGltf(const std::string& path, ImportedModel& model, std::string& error);

}  // namespace pl
