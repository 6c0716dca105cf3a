// A headless OpenGL 4.1 core context through EGL (no window system needed).
// host/gl/gl_context.h picks it on Linux; host/gl/render_target.h is the offscreen
// framebuffer frames are drawn into, included here for the callers that use both.
//
// [one thread] A context is current on the thread that made it current.
#pragma once

#include "host/gl/render_target.h"

#include <epoxy/egl.h>

#include <memory>
#include <string>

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

}  // namespace pl::host
