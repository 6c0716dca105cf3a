// pl::findTextureFile (declared in image_decode.h): where a texture named in
// a model file is looked for. Names come from untrusted files, so a name that
// is absolute or climbs out of the model's directory is never opened as
// written; only its last component is tried, in four fixed places.
#include "import/image_decode.h"

#include <algorithm>
#include "import/file_system.h"
#include <vector>

namespace pl {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool staysInside(const std::string& name) {
    return name.rfind('/', 0) != 0 && name.rfind("../", 0) != 0 && name.find("/../") == std::string::npos &&
           !endsWith(name, "/..") && name != "..";
}

}  // namespace

std::string findTextureFile(const std::string& directory, const std::string& written) {
    if (written.empty()) return {};
    // Paths written on other systems: backslash separators, and trailing
    // blanks or line ends left over from text formats.
    std::string name = written;
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t kept = name.find_last_not_of(" \t\r\n");
    name.erase(kept == std::string::npos ? 0 : kept + 1);

    std::vector<std::string> candidates;
    if (staysInside(name)) candidates.push_back(directory + name);
    const size_t slash = name.rfind('/');
    const std::string component = slash == std::string::npos ? name : name.substr(slash + 1);
    const bool componentUsable = !component.empty() && component != "." && component != "..";
    if (componentUsable) {
        for (const char* folder : {"", "textures/", "Textures/", "tex/"}) {
            candidates.push_back(directory + folder + component);
        }
    }
    // Without a usable last component only the name as written is tried.
    for (const std::string& candidate : candidates) {
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace pl
