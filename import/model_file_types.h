// Which files are model files, judged by their extension.
#pragma once

#include <string>
#include <string_view>

namespace pl {

// The extension after the last '.' of the last path component, ASCII
// lower-cased, without the dot; "" when there is none.
// "model.GLB" -> "glb", "dir.x/model" -> "", ".obj" -> "obj". [any thread]
std::string fileExtensionLower(std::string_view path);

// True for the extensions the model loaders read: obj, stl, ply, gltf, glb. [any thread]
bool isModelFile(std::string_view path);

}  // namespace pl
