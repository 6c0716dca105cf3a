// Clearing the GL error queue after our own calls that may fail, so that
// their errors never read as the host's. [GL thread]
#pragma once

#include <epoxy/gl.h>

namespace ffglex {

// Drains the error queue; bounded so that a lost context cannot keep us here.
inline void DrainGlErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace ffglex
