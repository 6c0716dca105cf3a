// The material half of the glTF reader: document materials into
// pl::ImportedMaterial and the textures they use into decoded images, each
// document image decoded at most once per load. [loader thread]
#pragma once

#include "import/gltf_document.h"
#include "import/imported_model.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace pl {

// Document image index -> its index in ImportedModel.images, or -1 when it
// failed (failures are remembered too, so a missing file is looked for once).
using GltfImageCache = std::unordered_map<int32_t, int32_t>;

// Appends one material per document material, in document order, and the
// images they use in the order first needed (per material: base colour,
// emissive, metallic-roughness, normal, occlusion). Metallic-roughness first,
// specular-glossiness when there is no metallic-roughness block or that
// block has no base colour texture; the base colour texture's transform;
// emission scaled by its strength. A texture that cannot be found or decoded
// leaves its slot at -1. directory ends in '/'.
void convertGltfMaterials(const gltf::Document& doc, const std::string& directory, ImportedModel& model);

// The image index of a document texture, or -1: its image from a buffer view
// with bytes, a base64 data URI, or a file found beside the model
// (findTextureFile, after percent-decoding). A decoded image is appended to
// model.images, named by the image's name, else its URI ("embedded" for a
// data URI), else "".
int32_t gltfTextureImageIndex(const gltf::Document& doc, int32_t texture, const std::string& directory,
                              GltfImageCache& cache, ImportedModel& model);

}  // namespace pl
