// glTF 2.0 files (.gltf with external or embedded buffers, .glb) into the
// imported-model record: parse, required extensions, buffers, validation,
// compressed views, then materials, nodes, the scene walk, skins, meshes,
// animations and the file's extras requests, in that order.
#include "import/gltf_reader.h"

#include "import/gltf_buffers.h"
#include "import/gltf_materials.h"
#include "import/gltf_meshopt.h"
#include "import/gltf_model_steps.h"
#include "import/gltf_parse.h"
#include "import/gltf_reader_bytes.h"
#include "import/gltf_uri.h"
#include "import/gltf_validate.h"

#include <algorithm>

namespace pl {
namespace {

// True means failure, so callers can return at once. On success error is left untouched; every
// result other than kFileNotFound, a read error or a glTF 1.0 file included, gets the general
// message.
bool parseFailed(gltf::Result result, std::string& error) {
    if (result == gltf::Result::kSuccess) return false;
    error = result == gltf::Result::kFileNotFound ? "file not found" : "not a valid glTF/GLB file";
    return true;
}

// The extras requests: the walked scene's extras first, then the asset's,
// unless the scene's named a video map.
void readExtrasRequests(const gltf::Document& doc, ImportedModel& model) {
    const int32_t scene = gltf::traversedScene(doc);
    if (scene >= 0) {
        const gltf::Extras& extras = doc.scenes[static_cast<size_t>(scene)].extras;
        // A true result ends the search, so the asset's extras are then not applied. Absent scene
        // extras, or a false result, fall through to them.
        if (extras.present && gltf::applyExtrasRequests(extras.text, model)) return;
    }
    if (doc.asset.extras.present) gltf::applyExtrasRequests(doc.asset.extras.text, model);
}

bool loadParsed(gltf::Document& doc, const std::string& path, ImportedModel& model, std::string& error) {
    for (const std::string& name : doc.extensionsRequired) {
        // Tests required extensions only. A file that uses Draco without requiring it gets past
        // here, and readMeshes reports what it skipped.
        if (name == "KHR_draco_mesh_compression" || name == "KHR_mesh_quantization_draco") {
            error = "uses " + name + " (re-export without Draco compression)";
            return false;
        }
    }
    const std::string directory = gltf::modelDirectoryOf(path);
    if (gltf::loadGltfBuffers(doc, directory) != gltf::Result::kSuccess) {
        error = "could not load the model's buffers (.bin missing?)";
        return false;
    }
    // Must follow the buffer loading and precede decoding and conversion, which work on the
    // offsets checked here.
    if (gltf::validateGltfDocument(doc) != gltf::Result::kSuccess) {
        error = "the file's internal offsets don't line up (corrupt or truncated)";
        return false;
    }
    if (!gltf::decodeCompressedViews(doc, error)) return false;

    convertGltfMaterials(doc, directory, model);
    gltf::readNodes(doc, model);
    const std::vector<uint8_t> visited = gltf::visitedNodes(doc);
    gltf::readSkins(doc, model);
    const size_t dracoSkipped = gltf::readMeshes(doc, visited, model);
    gltf::readAnimations(doc, model);

    // Draco geometry is fatal only when nothing else was read: a file with one plain mesh and two
    // skipped ones still loads. On this failure the earlier steps have already run on model, so a
    // false return can leave it partly filled.
    if (model.meshes.empty()) {
        error = dracoSkipped > 0 ? "uses Draco mesh compression (re-export without it)"
                                 : "glTF has no triangle or point geometry";
        return false;
    }
    // glTF defines +Y as up, so the axis is a constant and not read from the document.
    model.upAxis = 1;
    readExtrasRequests(doc, model);
    return true;
}

}  // namespace

bool loadGltfBytes(const std::vector<uint8_t>& bytes, const std::string& path, ImportedModel& model, std::string& error) {
    gltf::Document doc;
    doc.fileSize = bytes.size();
    // The document needs its own copy because its strings and chunks point into fileBytes. Empty
    // input still allocates one byte while fileSize stays 0, and the parser then refuses it as
    // shorter than 12 bytes.
    doc.fileBytes.reset(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), doc.fileBytes.get());
    if (parseFailed(gltf::parseGltfDocument(doc), error)) return false;
    return loadParsed(doc, path, model, error);
}

// The path serves twice: to open the file, then to find the directory its external buffers and
// images are resolved against.
bool loadGltf(const std::string& path, ImportedModel& model, std::string& error) {
    gltf::Document doc;
    if (parseFailed(gltf::parseGltfFile(path, doc), error)) return false;
    return loadParsed(doc, path, model, error);
}

}  // namespace pl
