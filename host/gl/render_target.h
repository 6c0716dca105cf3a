// A small offscreen render target to draw frames into: one framebuffer with
// one RGBA8 colour texture, in whatever GL context is current.
//
// [one thread] Every call needs the creating context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

// A framebuffer with one RGBA8 colour texture of a fixed size.
class RenderTarget {
public:
    // Creates the texture and the framebuffer; a context must be current.
    // Leaves the previous framebuffer and texture bindings in place.
    // Returns null and sets error when the size is not positive or the
    // framebuffer is incomplete.
    static std::unique_ptr<RenderTarget> create(int width, int height, std::string& error);

    // Deletes the framebuffer and the texture; the creating context must be current.
    ~RenderTarget();

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Binds the framebuffer for drawing and reading and sets the viewport to cover it.
    void bind() const;
    // The colour content: width * height * 4 bytes, R, G, B, A per pixel,
    // bottom row first (OpenGL's order). Restores the previous read framebuffer.
    std::vector<uint8_t> readPixels() const;

    GLuint framebuffer() const { return framebuffer_; }
    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    RenderTarget() = default;

    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace pl::host
