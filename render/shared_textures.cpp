// The shared textures: made at InitGL, after the programs compiled.
#include "render/shared_textures.h"

#include "ffgl/ffglex/textures.h"

namespace pl {

void SharedTextures::create() {
    release();
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    maxSamples = samples > 0 ? samples : 0;

    glActiveTexture(GL_TEXTURE0);
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    static const uint8_t kFlatNormal[4] = {128, 128, 255, 255};
    // One-texel rows: any unpack alignment reads them whole.
    defaultWhiteTexture = ffglex::CreateClampedTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, GL_NEAREST, kWhite);
    defaultNormalTexture = ffglex::CreateClampedTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, GL_NEAREST, kFlatNormal);
    instanceTexture = ffglex::CreateClampedTexture(kInstanceTextureWidth, 1, GL_RGBA32F, GL_FLOAT, GL_NEAREST);
}

void SharedTextures::release() {
    ffglex::DeleteTexture(defaultWhiteTexture);
    ffglex::DeleteTexture(defaultNormalTexture);
    ffglex::DeleteTexture(instanceTexture);
}

}  // namespace pl
