/*
 * Creates a texture-backed framebuffer, binds it for drawing and copies its pixels back to memory.
 * create() hands out an object only once the framebuffer is complete, so the other methods don't
 * check for that. bind() changes the framebuffer and viewport and leaves them changed, whereas
 * readPixels() puts back the state it touches.
 */
#include "host/gl/render_target.h"

#include <cstdio>

namespace pl::host {

std::unique_ptr<RenderTarget> RenderTarget::create(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "render target: size must be positive";
        return nullptr;
    }
    GLint previousFramebuffer = 0, previousTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    // Owned from the start, so the incomplete-framebuffer return below deletes the texture and
    // framebuffer through the destructor.
    std::unique_ptr<RenderTarget> target(new RenderTarget);
    target->width_ = width;
    target->height_ = height;
    glGenTextures(1, &target->texture_);
    glBindTexture(GL_TEXTURE_2D, target->texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps; with only level 0 present, the texture would be
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &target->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->texture_, 0);
    // Has to be asked while the new framebuffer is still bound; the bindings are then restored
    // before either return.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", status);
        error = std::string("render target: framebuffer incomplete (") + code + ")";
        return nullptr;
    }
    return target;
}

RenderTarget::~RenderTarget() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> RenderTarget::readPixels() const {
    // Widened before multiplying so that a large size can't overflow int. 640 by 480 gives
    // 1,228,800 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    GLint previousRead = 0, previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Packs rows without padding, as the buffer size assumes. At an alignment of 8, a width of 3
    // would turn 12-byte rows into 16-byte ones and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return pixels;
}

}  // namespace pl::host
