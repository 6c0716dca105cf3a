// OBJ reader on arbitrary text: the input is OBJ text, optionally followed by
// a line "#mtl" and the text of its material library. Textures resolve in a
// folder of small pictures written at start-up (h.png a height map, n.png a
// normal map, r.png and m.png roughness and metallic maps of other sizes), so
// the derived pictures are exercised too. A success must keep the record's
// contract: indices inside the vertex list, materials and images referenced
// in range, derived pictures of consistent size.
#include "fuzz/imported_mesh_checks.h"
#include "import/obj_reader_text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace {

std::string gTextureFolder;

void writePicture(const std::string& name, int width, int height, uint8_t (*channel)(int x, int y, int c)) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) pixels.push_back(channel(x, y, c));
    if (!stbi_write_png((gTextureFolder + name).c_str(), width, height, 4, pixels.data(), width * 4)) std::abort();
}

bool imageInRange(const pl::ImportedModel& model, int32_t index) {
    return index >= -1 && index < static_cast<int32_t>(model.images.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/pl_obj_fuzz_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    gTextureFolder = std::string(folder) + "/";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gTextureFolder, ignored);
    });
    writePicture("h.png", 5, 3, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : (x * 50 + y * 30) % 256); });
    writePicture("n.png", 4, 4, [](int x, int, int c) { return uint8_t(c == 0 ? 120 + x : c == 1 ? 130 : c == 2 ? 240 : 255); });
    writePicture("r.png", 3, 2, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : 40 * x + 90 * y); });
    writePicture("m.png", 2, 7, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : 100 * x + 20 * y); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n#mtl\n";
    const size_t split = input.find(kSeparator);
    const std::string obj(input.substr(0, split));
    const std::string mtl(split == std::string_view::npos ? std::string_view() : input.substr(split + kSeparator.size()));

    pl::ImportedModel model;
    std::string error;
    const bool loaded = pl::loadObjText(obj, mtl, gTextureFolder, model, error);
    if (!loaded) {
        if (error.empty() || error.back() == '\n' || error.back() == '\r') __builtin_trap();
        return 0;
    }
    if (model.meshes.empty() || !error.empty() || model.upAxis != 1) __builtin_trap();
    for (const pl::ImportedMesh& mesh : model.meshes) {
        if (!pl::meshContractHolds(mesh)) __builtin_trap();
        const size_t vertices = mesh.positions.size() / 3;
        for (uint32_t index : mesh.indices)
            if (index >= vertices) __builtin_trap();
        if (mesh.isPoints ? !mesh.edgeFlags.empty() : mesh.indices.empty()) __builtin_trap();
        if (mesh.material < -1 || mesh.material >= static_cast<int32_t>(model.materials.size())) __builtin_trap();
        if (mesh.screen < 0 || mesh.screen > 9) __builtin_trap();
    }
    for (const pl::ImportedMaterial& m : model.materials) {
        if (!imageInRange(model, m.baseColorTexture) || !imageInRange(model, m.emissiveTexture) ||
            !imageInRange(model, m.metallicRoughnessTexture) || !imageInRange(model, m.normalTexture) ||
            !imageInRange(model, m.occlusionTexture)) {
            __builtin_trap();
        }
    }
    for (const pl::RgbaImage& image : model.images) {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
            __builtin_trap();
        }
    }
    return 0;
}
