#include "import/obj_materials.h"

#include "import/image_decode.h"
#include "import/name_tags.h"
#include "import/obj_texture_maps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace pl {
namespace {

// Texture files shared by several materials are decoded once per load.
class TextureCache {
public:
    TextureCache(const std::string& directory, ImportedModel& model)
        : directory_(directory), model_(model) {}

    // Image index of the named texture, or -1 when it is missing or does not decode.
    int32_t indexOf(const std::string& name) {
        const std::string path = findTextureFile(directory_, name);
        if (path.empty()) return -1;
        auto [it, created] = indices_.try_emplace(path, -1);
        if (!created) return it->second;
        RgbaImage image;
        if (decodeImageFile(path, image)) {
            image.name = path;
            it->second = static_cast<int32_t>(model_.images.size());
            model_.images.push_back(std::move(image));
        }
        return it->second;
    }

    // Resolves and decodes a texture outside the cache (it is turned into
    // another picture); sets path to the resolved file.
    bool decodeUncached(const std::string& name, RgbaImage& image, std::string& path) const {
        path = findTextureFile(directory_, name);
        return !path.empty() && decodeImageFile(path, image);
    }

private:
    const std::string& directory_;
    ImportedModel& model_;
    std::map<std::string, int32_t> indices_;
};

bool nearlyBlack(const float (&rgb)[3]) { return rgb[0] + rgb[1] + rgb[2] < 0.01f; }

// Roughness from the Phong exponent when the file gives no Pr.
float roughnessFromShininess(float ns) {
    const float r = 1.0f - std::sqrt(std::max(ns, 0.0f) / 1000.0f);
    return std::clamp(r, 0.05f, 1.0f);
}

void addMetalRough(const tinyobj::material_t& source, TextureCache& textures,
                   ImportedMaterial& material, ImportedModel& model) {
    if (source.roughness_texname.empty() && source.metallic_texname.empty()) return;
    RgbaImage roughness, metallic;
    std::string path;
    const bool hasRoughness =
        !source.roughness_texname.empty() && textures.decodeUncached(source.roughness_texname, roughness, path);
    const bool hasMetallic =
        !source.metallic_texname.empty() && textures.decodeUncached(source.metallic_texname, metallic, path);
    if (!hasRoughness && !hasMetallic) return;
    RgbaImage combined = combineMetalRough(hasRoughness ? &roughness : nullptr,
                                           hasMetallic ? &metallic : nullptr);
    combined.name = "metal-rough";
    material.metallicRoughnessTexture = static_cast<int32_t>(model.images.size());
    model.images.push_back(std::move(combined));
    // A map given without its factor carries the value alone.
    if (hasRoughness && source.roughness <= 0.0f) material.roughnessFactor = 1.0f;
    if (hasMetallic && source.metallic <= 0.0f) material.metallicFactor = 1.0f;
}

void addNormalMap(const tinyobj::material_t& source, TextureCache& textures,
                  ImportedMaterial& material, ImportedModel& model) {
    const bool fromBump = source.normal_texname.empty();
    const std::string& name = fromBump ? source.bump_texname : source.normal_texname;
    if (name.empty()) return;
    RgbaImage image;
    std::string path;
    if (!textures.decodeUncached(name, image, path)) return;
    // A map named as a normal map is used as it is; a bump map is converted
    // unless it already is a normal map.
    if (fromBump && !looksLikeNormalMap(image))
        image = heightToNormalMap(image, source.bump_texopt.bump_multiplier);
    image.name = path;
    material.normalTexture = static_cast<int32_t>(model.images.size());
    material.normalScale = 1.0f;
    model.images.push_back(std::move(image));
}

}  // namespace

void appendObjMaterials(const std::vector<tinyobj::material_t>& materials,
                        const std::string& directory, ImportedModel& model) {
    TextureCache textures(directory, model);
    model.materials.reserve(model.materials.size() + materials.size());
    for (const tinyobj::material_t& source : materials) {
        ImportedMaterial material;
        material.name = source.name;
        material.baseColorFactor[0] = source.diffuse[0];
        material.baseColorFactor[1] = source.diffuse[1];
        material.baseColorFactor[2] = source.diffuse[2];
        material.baseColorFactor[3] = source.dissolve;
        material.baseColorTexture = textures.indexOf(source.diffuse_texname);
        // A texture given with a black Kd still shows.
        if (material.baseColorTexture >= 0 && nearlyBlack(source.diffuse))
            std::fill_n(material.baseColorFactor, 3, 1.0f);

        std::copy_n(source.emission, 3, material.emissiveFactor);
        material.emissiveTexture = textures.indexOf(source.emissive_texname);
        if (material.emissiveTexture >= 0 && nearlyBlack(source.emission))
            std::fill_n(material.emissiveFactor, 3, 1.0f);

        material.metallicFactor = source.metallic;
        material.roughnessFactor =
            source.roughness > 0.0f ? source.roughness : roughnessFromShininess(source.shininess);

        addMetalRough(source, textures, material, model);
        addNormalMap(source, textures, material, model);

        if (!source.ambient_texname.empty() && source.ambient_texname != source.diffuse_texname)
            material.occlusionTexture = textures.indexOf(source.ambient_texname);

        material.blend = source.dissolve < 0.999f;
        tagMaterialByName(material);
        model.materials.push_back(std::move(material));
    }
}

}  // namespace pl
