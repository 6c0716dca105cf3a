// MTL materials into PBR materials: colours and classic values mapped to
// base colour, emission, metallic and roughness; texture files decoded into
// the model's images (each file once per load); a combined metal-rough
// picture from separate maps; bump maps turned into normal maps.
#pragma once

#include "import/imported_model.h"

#include <tiny_obj_loader.h>

#include <string>
#include <vector>

namespace pl {

// Appends one material per MTL material, in the parser's order, so the
// parser's material ids index model.materials. Textures are looked up from
// directory (ending in '/'); a texture that is missing or does not decode is
// simply absent. May throw std::bad_alloc.
void appendObjMaterials(const std::vector<tinyobj::material_t>& materials,
                        const std::string& directory, ImportedModel& model);

}  // namespace pl
