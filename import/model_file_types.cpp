/*
 * Judges a path by its text alone, without touching the disk.
 */
#include "import/model_file_types.h"

namespace pl {

std::string fileExtensionLower(std::string_view path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // In "dir.x/model" the dot at 3 lies before the slash at 5, so it belongs to the directory.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool isModelFile(std::string_view path) {
    const std::string extension = fileExtensionLower(path);
    return extension == "obj" || extension == "stl" || extension == "ply" || extension == "gltf" ||
           extension == "glb";
}

}  // namespace pl
