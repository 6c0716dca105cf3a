// Specialised sources: the defines go right after #version, which must stay
// the first statement of a GLSL source.
#include "render/program_cache.h"

#include "ffgl/log.h"

#include <cstring>

namespace pl {

std::string withDefines(const char* source, const std::string& defines) {
    std::string out;
    if (!source) return out;
    const char* rest = source;
    if (std::strncmp(source, "#version", 8) == 0) {
        const char* end = std::strchr(source, '\n');
        rest = end ? end + 1 : source + std::strlen(source);
        // The version line is copied together with its newline, so rest then points at the first
        // character of the second line.
        out.assign(source, rest);
        // A source that ends inside its version line gets a newline here, or the first define
        // would run on into the directive.
        if (!end) out += '\n';
    }
    out += defines;
    out += rest;
    return out;
}

void logCompileFailure(const std::string& driverLog) {
    ffgl::log("Prismaloom: shader compile failed");
    size_t start = 0;
    while (start < driverLog.size()) {
        size_t end = driverLog.find('\n', start);
        // A last line without a newline ends at the end of the log; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = driverLog.size();
        std::string line = driverLog.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) ffgl::log(("Prismaloom: " + line).c_str());
        start = end + 1;
    }
}

}  // namespace pl
