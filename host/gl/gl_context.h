// host/gl/: the host's own OpenGL context and offscreen target, and the checks
// a host makes on what a plug-in does with GL (state given back, objects
// deleted, errors raised). Reads nothing else of the host.
//
// The host's own OpenGL 4.1 core context, whichever window system the
// platform has: EGL without a display on Linux (host/gl/egl_context.h), WGL on a
// hidden window on Windows (host/gl/wgl_context.h). Both give the same calls:
//   static std::unique_ptr<GlContext> create(std::string& error, bool debug = false);
//   void makeCurrent(); void releaseCurrent(); bool isDebug() const;
// and RenderTarget (host/gl/render_target.h) draws into either.
#pragma once

#if defined(_WIN32)
#include "host/gl/wgl_context.h"
namespace pl::host {
using GlContext = WglContext;
}
#else
#include "host/gl/egl_context.h"
namespace pl::host {
using GlContext = EglContext;
}
#endif
