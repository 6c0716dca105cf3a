/*
 * Searches the GL renderer string for the names of Mesa's software drivers.
 */
#include "model/software_rasteriser.h"

#include <epoxy/gl.h>

#include <string_view>

namespace pl {

bool softwareRasteriser() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // string_view must not be built from null, so a failed query answers false.
    if (!renderer) return false;
    const std::string_view name(renderer);
    return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

}  // namespace pl
