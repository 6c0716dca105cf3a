#include "ffgl/gl_context.h"

#include <epoxy/gl.h>

#if defined(__APPLE__)
#include <OpenGL/OpenGL.h>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <atomic>
#endif

namespace ffgl {

#if defined(__APPLE__)

bool hasCurrentGLContext() { return CGLGetCurrentContext() != nullptr; }

#elif defined(_WIN32)

bool hasCurrentGLContext() { return wglGetCurrentContext() != nullptr; }

#else

namespace {

using GetCurrentContext = void* (*)();

// The host has loaded its window-system library before it calls us; look the
// query up in whichever is present without loading anything new.
struct ContextQuery {
    const char* library;
    const char* symbol;
    std::atomic<GetCurrentContext> function{nullptr};
};

ContextQuery queries[] = {
    {"libEGL.so.1", "eglGetCurrentContext", {}},
    {"libGLX.so.0", "glXGetCurrentContext", {}},
    {"libGL.so.1", "glXGetCurrentContext", {}},
};

GetCurrentContext resolve(ContextQuery& query) {
    if (GetCurrentContext found = query.function.load(std::memory_order_acquire)) return found;
    void* handle = dlopen(query.library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    // The library stays loaded by the host; keeping our reference pins it for the pointer's life.
    auto found = reinterpret_cast<GetCurrentContext>(dlsym(handle, query.symbol));
    if (!found) {
        dlclose(handle);
        return nullptr;
    }
    query.function.store(found, std::memory_order_release);
    return found;
}

}  // namespace

bool hasCurrentGLContext() {
    for (ContextQuery& query : queries)
        if (GetCurrentContext current = resolve(query); current && current() != nullptr) return true;
    return false;
}

#endif

int currentGLVersion() { return hasCurrentGLContext() ? epoxy_gl_version() : 0; }

}  // namespace ffgl
