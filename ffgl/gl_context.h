// Whether the calling thread has an OpenGL context current. The GL loader
// aborts the process when a GL function is called without one, so every
// entry point that draws asks first. [any thread] Cheap after the first call.
#pragma once

namespace ffgl {

bool hasCurrentGLContext();

// The OpenGL version of the current context as major * 10 + minor (41 for 4.1).
int currentGLVersion();

}  // namespace ffgl
