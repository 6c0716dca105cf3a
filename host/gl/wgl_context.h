// A hidden-window OpenGL 4.1 core context through WGL, for Windows (and Wine):
// what host/gl/egl_context.h gives on Linux, with the same calls.
//
// Creating a core context needs wglCreateContextAttribsARB, which only a
// current context can hand out, so a throw-away legacy context on the same
// window comes first. The window is never shown; frames go to framebuffers
// of the host's own (host/gl/render_target.h).
//
// [one thread] A context is current on the thread that made it current. The
// GL functions themselves are resolved by libepoxy on first use; the contexts
// made here all come from one driver, so those pointers serve every context.
#pragma once

#include "host/gl/render_target.h"

#include <memory>
#include <string>

namespace pl::host {

class WglContext {
public:
    // Registers the window class (once), creates a hidden window with an RGBA
    // pixel format, an OpenGL 4.1 core profile context on it, and makes it
    // current on the calling thread. Returns null and sets error ("WGL: <step>
    // failed (error <GetLastError>)") on failure.
    // debug asks for a debug context; a driver that refuses one gets a plain
    // context, see isDebug().
    static std::unique_ptr<WglContext> create(std::string& error, bool debug = false);

    // Releases the context from this thread when it is current there, deletes
    // it and destroys the window.
    ~WglContext();

    WglContext(const WglContext&) = delete;
    WglContext& operator=(const WglContext&) = delete;

    // Makes this context current on the calling thread again.
    void makeCurrent();
    // Leaves the calling thread with no current context (as a careless host might).
    void releaseCurrent();
    // True when the context was created with the debug flag.
    bool isDebug() const { return debug_; }

private:
    WglContext() = default;

    // HWND, HDC and HGLRC, kept opaque so that callers need no <windows.h>.
    void* window_ = nullptr;
    void* deviceContext_ = nullptr;
    void* context_ = nullptr;
    bool debug_ = false;
};

}  // namespace pl::host
