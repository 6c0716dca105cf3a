// Pictures for model textures and the logo: raster formats through stb_image,
// SVG documents through nanosvg, told apart by their first bytes. And the
// lookup of texture files named inside model files.
// [any thread] Keeps no state between calls; safe on several threads at once.
#pragma once

#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pl {

inline constexpr int32_t kMaxRasterSide = 4096;  // larger pictures are halved until they fit
inline constexpr int32_t kSvgLongerSide = 2048;  // SVG documents are rasterised to this

// Decodes a picture; leaves image.name alone. On false the image must not be
// used. An SVG document comes out svgLongerSide pixels on its longer side.
bool decodeImage(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t svgLongerSide = kSvgLongerSide);

// Reads a whole file and decodes it; an unreadable or empty file fails.
bool decodeImageFile(const std::string& path, RgbaImage& image);

// Finds a texture named in a model file. directory ends in '/' ("./" when the
// model path has none). Names that are absolute or climb out of the directory
// are never opened as written; only their last component is tried, beside the
// model and in its textures/, Textures/ and tex/ folders. Returns the path of
// an existing regular file, or "".
std::string findTextureFile(const std::string& directory, const std::string& name);

}  // namespace pl
