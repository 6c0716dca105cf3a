// The host's own OpenGL 4.1 core context, whichever window system the
// platform has: EGL without a display on Linux (host/egl_context.h), WGL on a
// hidden window on Windows (host/wgl_context.h). Both give the same calls:
//   static std::unique_ptr<GlContext> create(std::string& error, bool debug = false);
//   void makeCurrent(); void releaseCurrent(); bool isDebug() const;
// and RenderTarget (host/render_target.h) draws into either.
#pragma once

#if defined(_WIN32)
#include "host/wgl_context.h"
namespace pl::host {
using GlContext = WglContext;
}
#else
#include "host/egl_context.h"
namespace pl::host {
using GlContext = EglContext;
}
#endif
