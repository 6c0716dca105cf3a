// The input the plug-in gets each frame: for now the built-in test card at the
// window's size, drawn on the CPU into storage kept between frames and
// uploaded into one RGBA8 texture (rows turned into OpenGL's order).
// [frame loop thread] With the window's context current; nothing allocates
// per frame once the size is set.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <cstdint>
#include <vector>

namespace pl::host {

class LiveInput {
public:
    LiveInput();
    ~LiveInput();
    LiveInput(const LiveInput&) = delete;
    LiveInput& operator=(const LiveInput&) = delete;

    // Remakes the texture at a new size (a resize, not a per-frame cost).
    void resize(int width, int height);
    // Draws the test card for this frame and time (CPU only).
    void draw(int frame, double seconds);
    // Uploads what draw made into the texture.
    void upload();
    FFGLTextureStruct description() const;

private:
    unsigned texture_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> card_, rows_;
};

}  // namespace pl::host
