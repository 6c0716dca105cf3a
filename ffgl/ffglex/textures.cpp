/*
 * Creates 2D textures whose size, format and sampling are set in one go, and deletes them by name.
 */
#include "ffgl/ffglex/textures.h"

#include "ffgl/ffglex/scoped_bindings.h"

namespace ffglex {

GLuint CreateClampedTexture(GLsizei width, GLsizei height, GLenum internalFormat, GLenum type, GLenum filter,
                            const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    Scoped2DTextureBinding binding(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, type, pixels);
    // GL's default minifying filter expects mipmaps, which would leave this one-level texture
    // incomplete; pass GL_NEAREST or GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void DeleteTexture(GLuint& texture) {
    if (texture) glDeleteTextures(1, &texture);
    // Clearing the caller's variable makes a second delete do nothing.
    texture = 0;
}

}  // namespace ffglex
