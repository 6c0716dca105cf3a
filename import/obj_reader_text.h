// Bytes-level entry of the OBJ loader, for the fuzz target: OBJ and MTL text
// given in memory instead of files. Not part of the loader's public surface.
#pragma once

#include "import/imported_model.h"

#include <string>

namespace pl {

// Like loadObj, but the OBJ text and the text of its material library come
// from memory ("mtllib" lines are then ignored and mtlText is used instead).
// Textures are still looked up in directory (ending in '/'). [loader thread]
bool loadObjText(const std::string& objText, const std::string& mtlText,
                 const std::string& directory, ImportedModel& model, std::string& error);

}  // namespace pl
