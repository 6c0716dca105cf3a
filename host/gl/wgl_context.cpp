/*
 * Builds a core context in steps that depend on each other: window class, window, device context,
 * pixel format, legacy context, then the real context. Each handle goes into the WglContext as
 * soon as it exists, so a return at any step leaves the cleanup to the destructor. The legacy
 * context is a local that disappears when create() ends, whether or not it succeeded.
 */
#include "host/gl/wgl_context.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mutex>

namespace pl::host {
namespace {

// From WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextFlags = 0x2094;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;
// Has the same value as the core profile bit without clashing, because each is used under a
// different attribute, flags here and profile mask there.
constexpr int kContextDebugBit = 0x0001;
using CreateContextAttribsFunc = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr wchar_t kWindowClass[] = L"PrismaloomHostGL";

// Call it directly after the step that failed: GetLastError() holds one code per thread, and a
// later API call may overwrite it.
std::string wglFailure(const char* step) {
    return std::string("WGL: ") + step + " failed (error " + std::to_string(GetLastError()) + ")";
}

// The outcome of the first call is kept for the life of the process, so a failed registration is
// not tried again. call_once makes other threads wait until that outcome is known.
bool registerWindowClass() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;  // the pixel format and DC stay with the window
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        // A class already registered under this name counts as success, since a window can be
        // created from it.
        registered = RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    return registered;
}

// The legacy context that lends us wglCreateContextAttribsARB; deleted on scope exit.
class BootstrapContext {
public:
    explicit BootstrapContext(HDC dc) : dc_(dc), context_(wglCreateContext(dc)) {}
    // Lets go of the thread only if this context is still current. After a successful create() the
    // new context is current instead and stays so; after a failure in between, the thread ends up
    // with none.
    ~BootstrapContext() {
        if (context_ == nullptr) return;
        if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
    }
    BootstrapContext(const BootstrapContext&) = delete;
    BootstrapContext& operator=(const BootstrapContext&) = delete;

    bool makeCurrent() { return context_ != nullptr && wglMakeCurrent(dc_, context_); }

private:
    HDC dc_;
    HGLRC context_;
};

}  // namespace

std::unique_ptr<WglContext> WglContext::create(std::string& error, bool debug) {
    if (!registerWindowClass()) {
        error = wglFailure("registering the window class");
        return nullptr;
    }
    // Declared before the bootstrap context and therefore destroyed after it on an error return,
    // so the legacy context is deleted while its window and device context still exist.
    std::unique_ptr<WglContext> result(new WglContext);
    HWND window = CreateWindowExW(0, kWindowClass, L"prismaloom", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
                                  WS_CLIPCHILDREN, 0, 0, 16, 16, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        error = wglFailure("creating the hidden window");
        return nullptr;
    }
    result->window_ = window;  // from here the destructor cleans up
    HDC dc = GetDC(window);
    result->deviceContext_ = dc;
    if (dc == nullptr) {
        error = wglFailure("getting the window's device context");
        return nullptr;
    }
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int formatIndex = ChoosePixelFormat(dc, &format);
    // Must come before any context is created on this device context, and Windows lets a window's
    // pixel format be set only once.
    if (formatIndex == 0 || !SetPixelFormat(dc, formatIndex, &format)) {
        error = wglFailure("setting an OpenGL pixel format");
        return nullptr;
    }

    BootstrapContext bootstrap(dc);
    if (!bootstrap.makeCurrent()) {
        error = wglFailure("making a bootstrap context current");
        return nullptr;
    }
    // wglGetProcAddress needs a current context, which is why the bootstrap context is made
    // current first.
    auto createContextAttribs = reinterpret_cast<CreateContextAttribsFunc>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (createContextAttribs == nullptr) {
        error = "WGL: the driver offers no wglCreateContextAttribsARB, so no OpenGL 4.1 core context";
        return nullptr;
    }
    // Pairs of attribute and value, ended by a single 0. Without debug the flags value is simply
    // 0.
    const int attribs[] = {
        kContextMajorVersion, 4,
        kContextMinorVersion, 1,
        kContextProfileMask, kContextCoreProfileBit,
        kContextFlags, debug ? kContextDebugBit : 0,
        0,
    };
    HGLRC context = createContextAttribs(dc, nullptr, attribs);
    // Records the result of the first attempt only, so a plain context from the fallback below
    // leaves isDebug() false.
    result->debug_ = debug && context != nullptr;
    if (context == nullptr && debug) {
        // The same request without the flags pair, tried only when a debug context was asked for
        // and refused.
        const int plainAttribs[] = {
            kContextMajorVersion, 4,
            kContextMinorVersion, 1,
            kContextProfileMask, kContextCoreProfileBit,
            0,
        };
        context = createContextAttribs(dc, nullptr, plainAttribs);
    }
    if (context == nullptr) {
        error = wglFailure("creating an OpenGL 4.1 core context");
        return nullptr;
    }
    // Stored before it is made current, so that the destructor deletes it if that step fails.
    result->context_ = context;
    if (!wglMakeCurrent(dc, context)) {
        error = wglFailure("making the context current");
        return nullptr;
    }
    return result;
}

// Undoes create() in reverse: the context first, then the device context, then the window both
// depend on. Handles that were never obtained are null and skipped, which is what lets a
// half-built object be destroyed.
WglContext::~WglContext() {
    HGLRC context = static_cast<HGLRC>(context_);
    if (context != nullptr) {
        // Looks at the calling thread only; a context current on another thread is not released
        // there.
        if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    if (deviceContext_ != nullptr) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(deviceContext_));
    if (window_ != nullptr) DestroyWindow(static_cast<HWND>(window_));
}

void WglContext::makeCurrent() { wglMakeCurrent(static_cast<HDC>(deviceContext_), static_cast<HGLRC>(context_)); }

void WglContext::releaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

}  // namespace pl::host
