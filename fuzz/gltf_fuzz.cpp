// glTF reader on arbitrary bytes: a GLB (when the input starts with the GLB
// magic) or .gltf JSON text, with buffers and images embedded as data URIs.
// External files resolve into a folder that does not exist, so nothing on
// disk is read. A success must satisfy the record's contract; a failure must
// carry one of the reader's messages.
#include "fuzz/imported_mesh_checks.h"
#include "import/gltf_reader_bytes.h"

#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

bool knownFailure(const std::string& error) {
    static const std::set<std::string> kMessages = {
        "not a valid glTF/GLB file",
        "could not load the model's buffers (.bin missing?)",
        "the file's internal offsets don't line up (corrupt or truncated)",
        "compressed geometry points outside the file",
        "compressed geometry is an impossible size",
        "out of memory decoding compressed geometry",
        "compressed geometry could not be decoded",
        "uses Draco mesh compression (re-export without it)",
        "glTF has no triangle or point geometry",
    };
    return kMessages.count(error) > 0 || (error.rfind("uses ", 0) == 0 && error.find("(re-export without Draco") != std::string::npos);
}

bool recordHolds(const pl::ImportedModel& model) {
    if (model.meshes.empty() || model.upAxis != 1) return false;
    const auto slotOk = [&](int32_t image) { return image >= -1 && image < int32_t(model.images.size()); };
    for (const pl::ImportedMaterial& m : model.materials) {
        if (!slotOk(m.baseColorTexture) || !slotOk(m.emissiveTexture) || !slotOk(m.metallicRoughnessTexture) ||
            !slotOk(m.normalTexture) || !slotOk(m.occlusionTexture)) {
            return false;
        }
    }
    for (const pl::ImportedMesh& mesh : model.meshes) {
        if (!pl::meshContractHolds(mesh) || !mesh.edgeFlags.empty()) return false;
        const size_t vertices = mesh.positions.size() / 3;
        if (mesh.material < -1 || mesh.material >= int32_t(model.materials.size())) return false;
        if (mesh.node < 0 || mesh.node >= int32_t(model.nodes.size())) return false;
        if (mesh.skin >= 0 && (mesh.joints.size() != 4 * vertices || mesh.weights.size() != 4 * vertices)) return false;
        if (mesh.skin < 0 && (!mesh.joints.empty() || !mesh.weights.empty())) return false;
        if (!mesh.isPoints && mesh.indices.empty()) return false;
    }
    for (const pl::ImportedSkin& skin : model.skins) {
        if (skin.inverseBindMatrices.size() != skin.joints.size()) return false;
    }
    for (const pl::ImportedAnimation& animation : model.animations) {
        if (!(animation.duration > 0.0f) || animation.channels.empty()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pl::ImportedModel model;
    std::string error;
    bool loaded = false;
    try {
        loaded = pl::loadGltfBytes(std::vector<uint8_t>(data, data + size), "/nonexistent-pl-fuzz/model.gltf", model,
                                   error);
    } catch (const std::bad_alloc&) {
        return 0;  // reported as "out of memory" by the dispatcher
    }
    if (loaded ? (!error.empty() || !recordHolds(model)) : !knownFailure(error)) __builtin_trap();
    return 0;
}
