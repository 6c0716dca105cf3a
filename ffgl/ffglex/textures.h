// Texture helpers shared by the render targets, the shared textures and the
// GPU model. [GL thread]
#pragma once

#include <epoxy/gl.h>

namespace ffglex {

// A 2D RGBA texture of the given storage, clamped at its edges, with one
// filter for minifying and magnifying and a single level. pixels may be null
// (storage only). The texture is bound to the active unit only while it is
// made: the unit's 2D binding is 0 afterwards.
GLuint CreateClampedTexture(GLsizei width, GLsizei height, GLenum internalFormat, GLenum type, GLenum filter,
                            const void* pixels = nullptr);

// Deletes the texture when there is one and sets the name to 0.
void DeleteTexture(GLuint& texture);

}  // namespace ffglex
