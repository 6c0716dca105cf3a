// The document parser: materials with their texture references and
// extensions, textures and images.
#include "import/gltf_parser.h"

namespace pl::gltf {

// Each key is handled as members reaches it, in file order, so no branch may rely on another key
// having been read. A repeated name, extras or extensions key is refused, while a repeated number
// or texture key runs its branch again and the later value stands. Unlisted keys are passed over,
// and a missing key leaves its field as the Material already held it.
bool DocumentParser::parseMaterial(int tok, Material& material) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, material.name);
        if (key == "pbrMetallicRoughness") {
            // Set before the object is walked, so an empty {} still counts as present.
            material.hasPbrMetallicRoughness = true;
            return parseMetallicRoughness(value, material);
        }
        if (key == "normalTexture") return parseTextureView(value, material.normalTexture);
        if (key == "occlusionTexture") return parseTextureView(value, material.occlusionTexture);
        if (key == "emissiveTexture") return parseTextureView(value, material.emissiveTexture);
        if (key == "emissiveFactor") return readFloats(value, material.emissiveFactor, 3);
        if (key == "alphaMode") {
            if (!scalar(value)) return false;
            // The token's raw text is compared, and an unknown mode is no error: it matches none
            // of the three and alphaMode keeps its earlier value.
            const std::string_view mode = t_.raw(value);
            if (mode == "OPAQUE") material.alphaMode = AlphaMode::kOpaque;
            if (mode == "MASK") material.alphaMode = AlphaMode::kMask;
            if (mode == "BLEND") material.alphaMode = AlphaMode::kBlend;
            return true;
        }
        if (key == "alphaCutoff") return readFloat(value, material.alphaCutoff);
        if (key == "doubleSided") return readBool(value, material.doubleSided);
        if (key == "extras") return readExtras(value, material.extras);
        if (key == "extensions") {
            // The claim must precede the nested walk. members opens a new claim frame for the
            // inner object and drops it on return, so a claim made inside would vanish and a
            // second extensions key on this material would go unnoticed.
            if (!claim(key)) return false;
            return members(value, [&](std::string_view name, int extension) -> bool {
                // Holds for unknown extensions too: one whose value is 5 fails the parse, one
                // whose value is {} is ignored.
                if (!expectObject(extension)) return false;
                if (name == "KHR_materials_pbrSpecularGlossiness") {
                    material.hasPbrSpecularGlossiness = true;
                    return parseSpecularGlossiness(extension, material);
                }
                if (name == "KHR_materials_emissive_strength") {
                    material.hasEmissiveStrength = true;
                    // The strength when the extension is present but has no emissiveStrength
                    // field; hasEmissiveStrength tells this apart from a material without the
                    // extension.
                    material.emissiveStrength = 1.0f;
                    return members(extension, [&](std::string_view field, int v) -> bool {
                        if (field == "emissiveStrength") return readFloat(v, material.emissiveStrength);
                        return true;
                    });
                }
                if (name == "KHR_materials_unlit") material.hasUnlit = true;
                return true;
            });
        }
        return true;
    });
}

// Writes into the same Material as parseMaterial but walks its own object, so its claims have
// their own frame and an extras key here does not clash with the material's.
bool DocumentParser::parseMetallicRoughness(int tok, Material& material) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "baseColorFactor") return readFloats(value, material.baseColorFactor, 4);
        if (key == "baseColorTexture") return parseTextureView(value, material.baseColorTexture);
        if (key == "metallicFactor") return readFloat(value, material.metallicFactor);
        if (key == "roughnessFactor") return readFloat(value, material.roughnessFactor);
        if (key == "metallicRoughnessTexture") return parseTextureView(value, material.metallicRoughnessTexture);
        // The contents are neither kept nor read; the claim is there just to refuse a second
        // extras key.
        if (key == "extras") return claim(key);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

// Reached from the extensions walk in parseMaterial. It fills fields separate from the
// metallic-roughness ones, so a material carrying both models keeps both, each with its own flag.
bool DocumentParser::parseSpecularGlossiness(int tok, Material& material) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "diffuseFactor") return readFloats(value, material.diffuseFactor, 4);
        if (key == "diffuseTexture") return parseTextureView(value, material.diffuseTexture);
        if (key == "specularFactor") return readFloats(value, material.specularFactor, 3);
        if (key == "glossinessFactor") return readFloat(value, material.glossinessFactor);
        if (key == "specularGlossinessTexture") return parseTextureView(value, material.specularGlossinessTexture);
        return true;
    });
}

// Shared by the texture slots of all three material functions. The index is stored unchecked,
// because the textures list may come later in the file; checkReferences compares it with the list
// after the walk.
bool DocumentParser::parseTextureView(int tok, TextureView& view) {
    // Present: the defaults replace the zeros of an absent reference.
    view = TextureView{};
    // A reference of {"index": 2} therefore ends with texture 2 and scale 1.
    view.scale = 1.0f;
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "index") return readRef(value, view.texture);
        if (key == "texCoord") return readInt(value, view.texCoord);
        // Two spellings share one field, whichever slot is being read. If an object has both, the
        // later one in the file wins.
        if (key == "scale" || key == "strength") return readFloat(value, view.scale);
        if (key == "extras") return claim(key);
        if (key == "extensions") {
            if (!claim(key)) return false;
            return members(value, [&](std::string_view name, int extension) -> bool {
                if (!expectObject(extension)) return false;
                if (name == "KHR_texture_transform") {
                    view.hasTransform = true;
                    // Starting from the defaults means {"rotation": 0.5} changes the rotation
                    // alone and leaves offset and scale at their default values.
                    view.transform = TextureTransform{};
                    return parseTextureTransform(extension, view.transform);
                }
                return true;
            });
        }
        return true;
    });
}

bool DocumentParser::parseTextureTransform(int tok, TextureTransform& transform) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "offset") return readFloats(value, transform.offset, 2);
        if (key == "rotation") return readFloat(value, transform.rotation);
        if (key == "scale") return readFloats(value, transform.scale, 2);
        // The comma expression raises the flag, then yields readInt's result. The flag is needed
        // because 0 is a valid set number and could not mark an absent override; view.texCoord
        // keeps its own value.
        if (key == "texCoord") return (transform.hasTexCoord = true, readInt(value, transform.texCoord));
        return true;
    });
}

bool DocumentParser::parseTexture(int tok, Texture& texture) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, texture.name);
        if (key == "sampler") return readRef(value, texture.sampler);
        if (key == "source") return readRef(value, texture.image);
        if (key == "extras") return readExtras(value, texture.extras);
        if (key == "extensions") {
            if (!claim(key)) return false;
            return members(value, [&](std::string_view name, int extension) -> bool {
                if (!expectObject(extension)) return false;
                // Both extensions have the same body, a lone source index, so the name just
                // selects the field to fill. A texture may end with image, basisuImage and
                // webpImage all set; no choice between them is made here.
                int32_t* source = name == "KHR_texture_basisu" ? &texture.basisuImage
                                  : name == "EXT_texture_webp" ? &texture.webpImage
                                                               : nullptr;
                if (!source) return true;
                return members(extension, [&](std::string_view field, int v) -> bool {
                    if (field == "source") return readRef(v, *source);
                    return true;
                });
            });
        }
        return true;
    });
}

// An image may carry a uri, a bufferView, both or neither; this function accepts each case, and
// just the range of bufferView is checked later.
bool DocumentParser::parseImage(int tok, Image& image) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, image.name);
        if (key == "uri") return readString(key, value, image.uri);
        if (key == "mimeType") return readString(key, value, image.mimeType);
        if (key == "bufferView") return readRef(value, image.bufferView);
        if (key == "extras") return readExtras(value, image.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

}  // namespace pl::gltf
