// Specialised sources: the defines go right after #version, which must stay
// the first statement of a GLSL source.
#include "render/program_cache.h"

#include <cstring>

namespace pl {

std::string withDefines(const char* source, const std::string& defines) {
    std::string out;
    if (!source) return out;
    const char* rest = source;
    if (std::strncmp(source, "#version", 8) == 0) {
        const char* end = std::strchr(source, '\n');
        rest = end ? end + 1 : source + std::strlen(source);
        out.assign(source, rest);
        if (!end) out += '\n';
    }
    out += defines;
    out += rest;
    return out;
}

}  // namespace pl
