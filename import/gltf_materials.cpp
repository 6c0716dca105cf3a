/*
 * Converts the materials of a parsed document and decodes the images they refer to, appending both
 * to the model. For each material the colour factors come first, then each texture reference is
 * resolved to an image index. That lookup goes from texture to document image, asks the cache, and
 * on a miss decodes the bytes from a buffer view, a data URI or a file. The cache lives for one
 * convertGltfMaterials call, and its values are positions in model.images, so images must not be
 * removed or reordered while it is in use.
 */
#include "import/gltf_materials.h"

#include "import/file_bytes.h"
#include "import/gltf_uri.h"
#include "import/image_decode.h"
#include "import/name_tags.h"

#include <algorithm>
#include <vector>

namespace pl {
namespace {

using gltf::Document;
using gltf::TextureView;

// An image's bytes from a base64 data URI; false when it has no ";base64,"
// or its data does not decode.
bool dataUriBytes(std::string_view uri, std::vector<uint8_t>& bytes) {
    constexpr std::string_view kMarker = ";base64,";
    const size_t marker = uri.find(kMarker);
    if (marker == std::string_view::npos) return false;
    const std::string_view data = uri.substr(marker + kMarker.size());
    // Four characters carry three bytes, and each '=' among the last two takes one away: "TWFu"
    // gives 3, "TWE=" gives 2, "TQ==" gives 1. Data shorter than two characters is scanned from
    // its start, and the length > 0 test keeps the unsigned length from wrapping.
    size_t length = data.size() / 4 * 3;
    for (size_t i = data.size() >= 2 ? data.size() - 2 : 0; i < data.size(); ++i) {
        if (data[i] == '=' && length > 0) --length;
    }
    bytes.resize(length);
    return gltf::decodeBase64(data, length, bytes.data());
}

bool decodeDocumentImage(const Document& doc, const gltf::Image& image, const std::string& directory,
                         RgbaImage& decoded) {
    // A buffer view whose buffer has bytes wins over the URI, and a failed decode there does not
    // fall back to it. Without bytes the URI is tried. The view and buffer indices are used
    // unchecked, so the document must have been validated before.
    if (image.bufferView >= 0) {
        const gltf::BufferView& view = doc.bufferViews[static_cast<size_t>(image.bufferView)];
        const gltf::Buffer& buffer = doc.buffers[static_cast<size_t>(view.buffer)];
        if (buffer.hasData) {
            // Validation keeps the view inside the buffer; cut to its bytes all the same.
            if (view.byteOffset > buffer.size) return false;
            // The offset is at most buffer.size here, so the subtraction cannot wrap.
            const size_t length = static_cast<size_t>(std::min<uint64_t>(view.byteLength, buffer.size - view.byteOffset));
            return decodeImage(buffer.data + view.byteOffset, length, decoded);
        }
    }
    if (!image.uri) return false;
    const std::string& uri = *image.uri;
    std::vector<uint8_t> bytes;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (uri.rfind("data:", 0) == 0) {
        if (!dataUriBytes(uri, bytes)) return false;
    } else {
        const std::string path = findTextureFile(directory, gltf::percentDecode(uri));
        if (path.empty() || !readFileBytes(path, bytes)) return false;
    }
    return decodeImage(bytes.data(), bytes.size(), decoded);
}

int32_t imageIndexOf(const Document& doc, const TextureView& view, const std::string& directory,
                     GltfImageCache& cache, ImportedModel& model) {
    if (view.texture < 0) return -1;
    return gltfTextureImageIndex(doc, view.texture, directory, cache, model);
}

// 0 in the file means "not given" for a texture's scale or strength.
float scaleOrOne(float value) { return value == 0.0f ? 1.0f : value; }

}  // namespace

// The texture index is range-checked, but the image index taken from it is only tested for being
// negative; its upper bound rests on document validation.
int32_t gltfTextureImageIndex(const Document& doc, int32_t texture, const std::string& directory,
                              GltfImageCache& cache, ImportedModel& model) {
    if (texture < 0 || static_cast<size_t>(texture) >= doc.textures.size()) return -1;
    const int32_t imageIndex = doc.textures[static_cast<size_t>(texture)].image;
    if (imageIndex < 0) return -1;
    // The cached value may be -1 from an earlier failure, and it is returned without another try.
    if (const auto cached = cache.find(imageIndex); cached != cache.end()) return cached->second;

    const gltf::Image& image = doc.images[static_cast<size_t>(imageIndex)];
    RgbaImage decoded;
    int32_t result = -1;
    if (decodeDocumentImage(doc, image, directory, decoded)) {
        decoded.name = image.name ? *image.name : image.uri ? *image.uri : std::string();
        // Replaces the whole data URI, which holds the encoded image, with a short name.
        if (decoded.name.rfind("data:", 0) == 0) decoded.name = "embedded";
        // The size before push_back is the position the new image will have.
        result = static_cast<int32_t>(model.images.size());
        model.images.push_back(std::move(decoded));
    }
    cache[imageIndex] = result;
    return result;
}

// Results are appended in document order. readMeshes uses the document's material index directly
// on model.materials, so this has to run before it and start with that list empty.
void convertGltfMaterials(const Document& doc, const std::string& directory, ImportedModel& model) {
    GltfImageCache cache;
    model.materials.reserve(model.materials.size() + doc.materials.size());
    for (const gltf::Material& source : doc.materials) {
        ImportedMaterial material;
        material.name = source.name;

        // Points at the texture that supplies the base colour. It stays null when the material has
        // neither block, and the base colour fields then keep their defaults.
        const TextureView* baseView = nullptr;
        const auto useSpecularGlossiness = [&] {
            std::copy(source.diffuseFactor, source.diffuseFactor + 4, material.baseColorFactor);
            material.metallicFactor = 0.0f;
            // Glossiness is the inverse of roughness: 0.75 becomes 0.25.
            material.roughnessFactor = 1.0f - source.glossinessFactor;
            baseView = &source.diffuseTexture;
        };
        if (source.hasPbrMetallicRoughness) {
            std::copy(source.baseColorFactor, source.baseColorFactor + 4, material.baseColorFactor);
            material.metallicFactor = source.metallicFactor;
            material.roughnessFactor = source.roughnessFactor;
            baseView = &source.baseColorTexture;
            // Runs after the metallic-roughness values are copied, so the colour, metallic and
            // roughness factors from the other block replace them.
            if (source.hasPbrSpecularGlossiness && source.baseColorTexture.texture < 0) useSpecularGlossiness();
        } else if (source.hasPbrSpecularGlossiness) {
            useSpecularGlossiness();
        }

        if (baseView && baseView->texture >= 0) {
            material.baseColorTexture = imageIndexOf(doc, *baseView, directory, cache, model);
            material.baseColorTexCoord = baseView->texCoord;
            if (baseView->hasTransform) {
                const gltf::TextureTransform& transform = baseView->transform;
                std::copy(transform.offset, transform.offset + 2, material.uvOffset);
                std::copy(transform.scale, transform.scale + 2, material.uvScale);
                material.uvRotation = transform.rotation;
                // The transform may name its own UV set, which overrides the texture's: texCoord 0
                // with a transform texCoord of 1 gives 1. readPrimitive later picks the mesh's UVs
                // by this number.
                if (transform.hasTexCoord) material.baseColorTexCoord = transform.texCoord;
            }
        }

        const float strength = source.hasEmissiveStrength ? source.emissiveStrength : 1.0f;
        // Strength is folded into the factor, so components can exceed 1: 0.5 at strength 4 gives
        // 2.
        for (int c = 0; c < 3; ++c) material.emissiveFactor[c] = source.emissiveFactor[c] * strength;
        material.emissiveTexture = imageIndexOf(doc, source.emissiveTexture, directory, cache, model);
        if (source.hasPbrMetallicRoughness) {
            material.metallicRoughnessTexture =
                imageIndexOf(doc, source.metallicRoughnessTexture, directory, cache, model);
        }
        material.normalTexture = imageIndexOf(doc, source.normalTexture, directory, cache, model);
        material.normalScale = scaleOrOne(source.normalTexture.scale);
        material.occlusionTexture = imageIndexOf(doc, source.occlusionTexture, directory, cache, model);
        material.occlusionStrength = scaleOrOne(source.occlusionTexture.scale);

        material.blend = source.alphaMode == gltf::AlphaMode::kBlend;
        // Only masked materials carry a cutoff. The others get -1, which no alpha from 0 to 1
        // falls below.
        material.alphaCutoff = source.alphaMode == gltf::AlphaMode::kMask ? source.alphaCutoff : -1.0f;

        // Runs once the fields above are filled in, and before the move, after which material's
        // contents can no longer be relied on.
        tagMaterialByName(material);
        model.materials.push_back(std::move(material));
    }
}

}  // namespace pl
