/*
 * Chooses a reader by extension and folds its possible outcomes, a return value, an exception or a
 * success without meshes, into one bool and a message.
 */
#include "import/model_import.h"

#include "import/gltf_reader.h"
#include "import/model_file_types.h"
#include "import/obj_reader.h"
#include "import/ply_reader.h"
#include "import/stl_reader.h"

#include <exception>
#include <new>
#include "import/file_system.h"

namespace pl {
namespace {

bool runLoader(const std::string& path, ImportedModel& model, std::string& error) {
    if (!isRegularFile(path)) {
        error = "file not found";
        return false;
    }
    const std::string extension = fileExtensionLower(path);
    if (extension == "obj") return loadObj(path, model, error);
    if (extension == "stl") return loadStl(path, model, error);
    if (extension == "ply") return loadPly(path, model, error);
    if (extension == "gltf" || extension == "glb") return loadGltf(path, model, error);
    error = "unsupported file type ." + extension;
    return false;
}

}  // namespace

bool importModelFile(const std::string& path, ImportedModel& model, std::string& error) {
    // Callers may pass used objects; a stale message would also keep the fallback text below from
    // being set.
    model = ImportedModel{};
    error.clear();
    bool loaded = false;
    try {
        loaded = runLoader(path, model, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        // Text written before the throw is dropped, so the fallback message applies.
        error.clear();
    }
    // A reader that reports success but yields no meshes counts as failed here.
    if (loaded && !model.meshes.empty()) return true;
    if (error.empty()) error = "could not load";
    model = ImportedModel{};  // a failed load hands on a fresh record
    return false;
}

}  // namespace pl
