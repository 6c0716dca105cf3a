// OBJ model files: tinyobjloader parses the text; we turn its arrays into
// materials (obj_materials.cpp) and welded, fan-triangulated meshes
// (obj_meshes.cpp).
#include "import/obj_reader.h"

#include "import/obj_materials.h"
#include "import/obj_meshes.h"
#include "import/obj_reader_text.h"

#include <tiny_obj_loader.h>

namespace pl {
namespace {

// The OBJ's directory: up to and including the last '/', or "./".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

tinyobj::ObjReaderConfig readerConfig(const std::string& directory) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;  // we cut polygons ourselves to know their diagonals
    config.triangulation_method = "simple";
    config.vertex_color = true;
    config.mtl_search_path = directory;
    return config;
}

// Everything after parsing, in the loader's order: reader failure, materials,
// faces, finish.
bool fillModel(const tinyobj::ObjReader& reader, bool parsed, const std::string& directory,
               ImportedModel& model, std::string& error) {
    if (!parsed) {
        error = reader.Error().empty() ? std::string("could not read OBJ") : reader.Error();
        while (!error.empty() && (error.back() == '\r' || error.back() == '\n')) error.pop_back();
        return false;
    }
    appendObjMaterials(reader.GetMaterials(), directory, model);
    if (!appendObjMeshes(reader.GetAttrib(), reader.GetShapes(),
                         static_cast<int32_t>(reader.GetMaterials().size()), model)) {
        error = "OBJ has no faces or vertices";
        return false;
    }
    model.upAxis = 1;
    return true;
}

}  // namespace

bool loadObj(const std::string& path, ImportedModel& model, std::string& error) {
    const std::string directory = directoryOf(path);
    tinyobj::ObjReader reader;
    const bool parsed = reader.ParseFromFile(path, readerConfig(directory));
    return fillModel(reader, parsed, directory, model, error);
}

bool loadObjText(const std::string& objText, const std::string& mtlText,
                 const std::string& directory, ImportedModel& model, std::string& error) {
    tinyobj::ObjReader reader;
    const bool parsed = reader.ParseFromString(objText, mtlText, readerConfig(directory));
    return fillModel(reader, parsed, directory, model, error);
}

}  // namespace pl
