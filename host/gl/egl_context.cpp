/*
 * Creates and destroys headless EGL contexts that share one process-wide display. Each context
 * that gets the display initialised adds to a count under a mutex, and its destructor takes that
 * away again, the last one terminating the display. Creation stores each handle in the result as
 * soon as it exists, so a failure at any later step can simply return and leave the cleanup to the
 * destructor.
 */
#include "host/gl/egl_context.h"

#include <cstdio>
#include <mutex>

namespace pl::host {
namespace {

// EGL displays are per-process singletons: terminating one while another
// EglContext still uses it would pull the context out from under it.
std::mutex displayMutex;
// Contexts holding the initialised display; read and changed only with displayMutex held.
int displayUsers = 0;

// eglGetError reports the latest EGL call on this thread and resets the code, so this must run
// right after the step that failed, before any other EGL call.
std::string eglFailure(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("EGL: ") + step + " failed (" + code + ")";
}

// Extensions asked of EGL_NO_DISPLAY are the client's own, which can be queried before any display
// exists. A surfaceless platform that gives no display falls through to the default one.
EGLDisplay openDisplay() {
    EGLDisplay display = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(std::string& error, bool debug) {
    std::unique_ptr<EglContext> result(new EglContext);
    {
        std::lock_guard lock(displayMutex);
        EGLDisplay display = openDisplay();
        if (display == EGL_NO_DISPLAY) {
            error = eglFailure("getting a display");
            return nullptr;
        }
        EGLint major = 0, minor = 0;
        // Initialising a display that is already initialised succeeds without harm, so each
        // context does it without asking whether it is the first.
        if (!eglInitialize(display, &major, &minor)) {
            error = eglFailure("initialising the display");
            return nullptr;
        }
        ++displayUsers;
        result->display_ = display;  // from here the destructor balances the count
    }
    EGLDisplay display = result->display_;

    // EGL starts each thread on OpenGL ES; without this call eglCreateContext would not make a
    // desktop OpenGL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglFailure("binding the OpenGL API");
        return nullptr;
    }
    const bool surfaceless = epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context");
    // The surface type is given in both cases because leaving it out means EGL_WINDOW_BIT, which
    // would rule out configurations that cannot draw to windows.
    const EGLint configAttribs[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_SURFACE_TYPE, surfaceless ? EGLint(EGL_DONT_CARE) : EGLint(EGL_PBUFFER_BIT),
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &configCount)) {
        error = eglFailure("choosing a configuration");
        return nullptr;
    }
    // eglChooseConfig succeeds even when nothing matches, so the count is checked apart, and the
    // message has no error code to show.
    if (configCount < 1) {
        error = "EGL: no OpenGL-capable configuration";
        return nullptr;
    }
    // The debug flag is EGL 1.5's attribute; EGL_NONE in its place ends the list.
    const bool askDebug = debug && epoxy_egl_version(display) >= 15;
    const EGLint contextAttribs[] = {
        EGL_CONTEXT_MAJOR_VERSION, 4,
        EGL_CONTEXT_MINOR_VERSION, 1,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        askDebug ? EGL_CONTEXT_OPENGL_DEBUG : EGL_NONE, EGL_TRUE,
        EGL_NONE,
    };
    result->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    // Set from the debug attempt only, so a context made by the plain retry below reports false.
    result->debug_ = askDebug && result->context_ != EGL_NO_CONTEXT;
    if (result->context_ == EGL_NO_CONTEXT && askDebug) {
        const EGLint plainAttribs[] = {
            EGL_CONTEXT_MAJOR_VERSION, 4,
            EGL_CONTEXT_MINOR_VERSION, 1,
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
            EGL_NONE,
        };
        result->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, plainAttribs);
    }
    if (result->context_ == EGL_NO_CONTEXT) {
        error = eglFailure("creating an OpenGL 4.1 core context");
        return nullptr;
    }
    if (!surfaceless) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        result->surface_ = eglCreatePbufferSurface(display, config, pbufferAttribs);
        if (result->surface_ == EGL_NO_SURFACE) {
            error = eglFailure("creating a pbuffer");
            return nullptr;
        }
    }
    // With surfaceless support surface_ is still EGL_NO_SURFACE here, which that extension allows
    // together with a real context.
    if (!eglMakeCurrent(display, result->surface_, result->surface_, result->context_)) {
        error = eglFailure("making the context current");
        return nullptr;
    }
    return result;
}

EglContext::~EglContext() {
    // No display was stored, so this object was never counted and must not lower the count.
    if (display_ == EGL_NO_DISPLAY) return;
    // Unbound only when it is this thread's current context, so another context that is current
    // here stays so.
    if (context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    std::lock_guard lock(displayMutex);
    // Counting down and terminating happen under one lock, so create() cannot initialise the
    // display in between and then lose it.
    if (--displayUsers == 0) eglTerminate(display_);
}

void EglContext::makeCurrent() { eglMakeCurrent(display_, surface_, surface_, context_); }

void EglContext::releaseCurrent() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

}  // namespace pl::host
