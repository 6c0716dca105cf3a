// The shared textures: made at InitGL, after the programs compiled.
#include "render/shared_textures.h"

#include "ffgl/ffglex/scoped_bindings.h"

namespace pl {
namespace {

GLuint createNearestTexture(GLsizei width, GLsizei height, GLenum internalFormat, GLenum type, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ffglex::Scoped2DTextureBinding binding(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, type, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void deleteTexture(GLuint& texture) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

}  // namespace

void SharedTextures::create() {
    release();
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    maxSamples = samples > 0 ? samples : 0;

    glActiveTexture(GL_TEXTURE0);
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    static const uint8_t kFlatNormal[4] = {128, 128, 255, 255};
    // One-texel rows: any unpack alignment reads them whole.
    defaultWhiteTexture = createNearestTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, kWhite);
    defaultNormalTexture = createNearestTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, kFlatNormal);
    instanceTexture = createNearestTexture(kInstanceTextureWidth, 1, GL_RGBA32F, GL_FLOAT, nullptr);
}

void SharedTextures::release() {
    deleteTexture(defaultWhiteTexture);
    deleteTexture(defaultNormalTexture);
    deleteTexture(instanceTexture);
}

}  // namespace pl
