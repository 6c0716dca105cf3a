#include "import/gltf_reader.h"

namespace pl {

// The glTF reader is its own piece of work; until it lands, glTF files are
// refused with a message that says so rather than mistaken for damaged files.
bool loadGltf(const std::string&, ImportedModel&, std::string& error) {
    error = "glTF import is not available in this build";
    return false;
}

}  // namespace pl
