// A headless OpenGL 4.1 core context through EGL (no window system needed),
// and a small offscreen render target to draw frames into.
//
// [one thread] A context is current on the thread that made it current; GL
// calls on RenderTarget need that context current.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

class EglContext {
public:
    // Opens an EGL display (the Mesa surfaceless platform when offered, else the
    // default display), creates an OpenGL 4.1 core context and makes it current
    // on the calling thread, without a surface when EGL_KHR_surfaceless_context
    // is offered, else with a 16 x 16 pbuffer. Returns null and sets error
    // ("EGL: <step> failed (0x<EGL error>)") on failure.
    // debug asks for a debug context (GL errors reported as debug messages);
    // a display that refuses one gets a plain context, see isDebug().
    static std::unique_ptr<EglContext> create(std::string& error, bool debug = false);

    // Releases the context from this thread and destroys it; the display is
    // terminated when the last EglContext of the process goes.
    ~EglContext();

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes this context current on the calling thread again.
    void makeCurrent();
    // Leaves the calling thread with no current context (as a careless host might).
    void releaseCurrent();
    // True when the context was created with the debug flag.
    bool isDebug() const { return debug_; }

private:
    EglContext() = default;

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;  // pbuffer, only without surfaceless support
    bool debug_ = false;
};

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
