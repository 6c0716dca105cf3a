// A picture as a mipmapped RGBA8 texture: model textures (repeating) and the
// user's logo (clamped to its edges) are made the same way.
// [GL thread] Needs the plug-in's context current.
#pragma once

#include "import/imported_model.h"

#include <epoxy/gl.h>

namespace pl {

// The largest anisotropy the driver offers, 1 when it offers none, the query
// fails or the driver is Mesa's software rasteriser. Pending GL errors are
// drained before and after the query.
float maxAnisotropy();

// A texture of image on texture unit 0 (RGBA8 with unpack alignment 1, then 4
// again), mipmapped, minification linear-mipmap-linear, magnification linear,
// wrap on both axes, and min(anisotropy, 8) when anisotropy is above 1.
// Leaves no texture bound. 0 when the image has no size or too few pixels.
GLuint createPictureTexture(const RgbaImage& image, GLenum wrap, float anisotropy);

}  // namespace pl
