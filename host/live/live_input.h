// The input texture the plug-in gets each frame, at the window's size: the
// built-in test card drawn on the CPU each frame, or the newest frame of a
// picture or clip decoded on its own thread (host/live/clip_source.h); rows
// turned into OpenGL's order in storage kept between frames.
// [frame loop thread] With the window's context current; nothing allocates
// per frame once the size is set.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <cstdint>
#include <vector>

namespace pl::host {

class ClipSource;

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
    // Takes the clip's newest frame when it has one (CPU only).
    void takeFrom(ClipSource& clip);
    // Uploads what draw or takeFrom brought, if anything.
    void upload();
    FFGLTextureStruct description() const;

private:
    unsigned texture_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> card_, rows_;
    bool pending_ = false;  // rows_ holds a frame not yet uploaded

    void flipIntoRows();
};

}  // namespace pl::host
