// The GPU resources every pass shares, made once per InitGL and deleted at
// DeInitGL: the default white and flat-normal textures, the instance texture
// that carries the copies' placements, and the driver's maximum sample count.
//
// [GL thread] create() and release() need the plug-in's context current.
// Construction and destruction make no GL calls.
#pragma once

#include "copies/copy_layout.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace pl {

// Five RGBA float texels per copy (four matrix columns, then hue offset and
// seed) for up to 1024 copies.
inline constexpr int32_t kInstanceTextureWidth = kMaxCopies * kInstanceTexelsPerCopy;

struct SharedTextures {
    GLuint defaultWhiteTexture = 0;   // 1x1 RGBA8 (255, 255, 255, 255), nearest
    GLuint defaultNormalTexture = 0;  // 1x1 RGBA8 (128, 128, 255, 255): flat tangent-space normal, nearest
    GLuint instanceTexture = 0;       // kInstanceTextureWidth x 1 RGBA32F, no data, nearest
    int32_t maxSamples = 0;           // GL_MAX_SAMPLES, queried once per create()

    // Queries the maximum sample count and creates the three textures on
    // texture unit 0; leaves unit 0 active and no texture bound. Textures that
    // already exist are deleted first. [GL thread, InitGL]
    void create();
    // Deletes the textures that exist and zeroes their names. [GL thread, DeInitGL]
    void release();
};

}  // namespace pl
