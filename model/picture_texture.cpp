#include "model/picture_texture.h"
#include "model/software_rasteriser.h"

#include "ffgl/ffglex/gl_errors.h"
#include "ffgl/ffglex/scoped_bindings.h"

#include <algorithm>
#include <cstdint>

namespace pl {
namespace {

constexpr float kAnisotropyCap = 8.0f;

}  // namespace

float maxAnisotropy() {
    // Mesa's software rasteriser can spend minutes in one frame's anisotropic
    // lookups (a long soak caught one of its threads in them while the frame
    // waited; without anisotropy it never did): a host's frame must not
    // stall, so there pictures get plain trilinear filtering.
    if (softwareRasteriser()) return 1.0f;
    ffglex::DrainGlErrors();
    float maximum = 1.0f;
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat value = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        if (glGetError() == GL_NO_ERROR && value >= 1.0f) maximum = value;
    }
    ffglex::DrainGlErrors();
    return maximum;
}

GLuint createPictureTexture(const RgbaImage& image, GLenum wrap, float anisotropy) {
    if (image.width <= 0 || image.height <= 0) return 0;
    // Widening before multiplying keeps a large width times height from overflowing int.
    if (image.pixels.size() < uint64_t(image.width) * uint64_t(image.height) * 4u) return 0;

    glActiveTexture(GL_TEXTURE0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ffglex::Scoped2DTextureBinding binding(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    // Puts back GL's default alignment, since pixel-store state outlives this call and affects
    // later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    if (anisotropy > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, kAnisotropyCap));
    return texture;
}

}  // namespace pl
