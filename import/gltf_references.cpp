// checkReferences (declared in gltf_parser.h): every reference of the parsed
// document against the list it points into, and the node tree's parents.
#include "import/gltf_parser.h"

namespace pl::gltf {
namespace {

// -1 is absent; anything else must index the list.
bool optionalIn(int32_t ref, size_t count) { return ref == -1 || (ref >= 0 && static_cast<size_t>(ref) < count); }
// With a count of 3, the references 0 to 2 pass and both -1 and 3 fail; an empty list refuses
// every reference. The sign is tested before the cast, which would turn a negative number into a
// huge one.
bool requiredIn(int32_t ref, size_t count) { return ref >= 0 && static_cast<size_t>(ref) < count; }

bool textureViewOk(const TextureView& view, const Document& doc) { return optionalIn(view.texture, doc.textures.size()); }

// Serves a primitive's own attributes and those of its morph targets. An empty list passes.
bool attributesOk(const std::vector<Attribute>& attributes, const Document& doc) {
    for (const Attribute& attribute : attributes) {
        if (!requiredIn(attribute.accessor, doc.accessors.size())) return false;
    }
    return true;
}

bool meshesOk(const Document& doc) {
    for (const Mesh& mesh : doc.meshes) {
        for (const Primitive& primitive : mesh.primitives) {
            if (!attributesOk(primitive.attributes, doc)) return false;
            for (const MorphTarget& target : primitive.targets) {
                if (!attributesOk(target.attributes, doc)) return false;
            }
            // A primitive may have no indices, no material and no Draco view, so -1 is accepted
            // for all three.
            if (!optionalIn(primitive.indices, doc.accessors.size()) ||
                !optionalIn(primitive.material, doc.materials.size()) ||
                !optionalIn(primitive.dracoBufferView, doc.bufferViews.size())) {
                return false;
            }
        }
    }
    return true;
}

bool storageOk(const Document& doc) {
    for (const Accessor& accessor : doc.accessors) {
        // An accessor may have no view: glTF then takes its elements as zeros, which sparse values
        // can replace.
        if (!optionalIn(accessor.bufferView, doc.bufferViews.size())) return false;
        // The sparse views are required, but they are looked at only when isSparse is set;
        // otherwise their fields mean nothing.
        if (accessor.isSparse && (!requiredIn(accessor.sparse.indicesView, doc.bufferViews.size()) ||
                                  !requiredIn(accessor.sparse.valuesView, doc.bufferViews.size()))) {
            return false;
        }
    }
    for (const BufferView& view : doc.bufferViews) {
        if (!requiredIn(view.buffer, doc.buffers.size())) return false;
        // A meshopt view names a second buffer, the one with the compressed bytes, so both buffer
        // references must be valid.
        if (view.hasMeshopt && !requiredIn(view.meshopt.buffer, doc.buffers.size())) return false;
    }
    return true;
}

bool materialsOk(const Document& doc) {
    for (const Material& m : doc.materials) {
        // A texture slot added to Material must be added to this list as well, or its index would
        // go on unchecked.
        for (const TextureView* view : {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.diffuseTexture,
                                        &m.specularGlossinessTexture, &m.normalTexture, &m.occlusionTexture,
                                        &m.emissiveTexture}) {
            if (!textureViewOk(*view, doc)) return false;
        }
    }
    for (const Texture& texture : doc.textures) {
        // Samplers are counted during parsing and not stored, so their references are compared
        // with samplerCount instead of a list's size.
        if (!optionalIn(texture.sampler, doc.samplerCount) || !optionalIn(texture.image, doc.images.size()) ||
            !optionalIn(texture.basisuImage, doc.images.size()) || !optionalIn(texture.webpImage, doc.images.size())) {
            return false;
        }
    }
    for (const Image& image : doc.images) {
        if (!optionalIn(image.bufferView, doc.bufferViews.size())) return false;
    }
    return true;
}

bool skinsAndAnimationsOk(const Document& doc) {
    const size_t nodes = doc.nodes.size();
    for (const Skin& skin : doc.skins) {
        for (int32_t joint : skin.joints) {
            if (!requiredIn(joint, nodes)) return false;
        }
        if (!optionalIn(skin.inverseBindMatrices, doc.accessors.size()) || !optionalIn(skin.skeleton, nodes)) {
            return false;
        }
    }
    for (const Animation& animation : doc.animations) {
        for (const AnimationSampler& sampler : animation.samplers) {
            if (!requiredIn(sampler.input, doc.accessors.size()) || !requiredIn(sampler.output, doc.accessors.size())) {
                return false;
            }
        }
        for (const AnimationChannel& channel : animation.channels) {
            // The sampler index is local to its animation: with two samplers here, just 0 and 1
            // pass, however many other animations have. A channel without a node is accepted.
            if (!requiredIn(channel.sampler, animation.samplers.size()) || !optionalIn(channel.node, nodes)) {
                return false;
            }
        }
    }
    return true;
}

// Parents from the children lists: a node may be listed as a child once, and
// a scene root may be nobody's child.
bool treeOk(Document& doc) {
    const size_t count = doc.nodes.size();
    for (size_t i = 0; i < count; ++i) {
        Node& node = doc.nodes[i];
        if (!optionalIn(node.mesh, doc.meshes.size()) || !optionalIn(node.skin, doc.skins.size()) ||
            !optionalIn(node.camera, doc.cameraCount)) {
            return false;
        }
        for (int32_t child : node.children) {
            if (!requiredIn(child, count)) return false;
            Node& target = doc.nodes[static_cast<size_t>(child)];
            // Relies on parent being -1 before this pass. It refuses a child listed by two nodes
            // and one listed twice by the same node. Since a scene root has no parent, a walk down
            // from one root meets a node at most once.
            if (target.parent != -1) return false;
            // This write makes the check a one-time step: on a second run, the parents already set
            // would be taken for duplicates.
            target.parent = static_cast<int32_t>(i);
        }
    }
    if (!optionalIn(doc.scene, doc.scenes.size())) return false;
    for (const Scene& scene : doc.scenes) {
        for (int32_t root : scene.nodes) {
            // Runs after the loop over all nodes, because a later node can still claim a root.
            // With root 0 and node 4 listing 0 as a child, the clash is known only once node 4 has
            // been handled. The same root may appear in several scenes.
            if (!requiredIn(root, count) || doc.nodes[static_cast<size_t>(root)].parent != -1) return false;
        }
    }
    return true;
}

}  // namespace

// The checks stop at the first failure, and each failure gives the same result. treeOk comes last
// as the one that changes the document, so parents are filled in only after the other references
// have passed.
Result checkReferences(Document& doc) {
    const bool ok = meshesOk(doc) && storageOk(doc) && materialsOk(doc) && skinsAndAnimationsOk(doc) && treeOk(doc);
    return ok ? Result::kSuccess : Result::kInvalidGltf;
}

}  // namespace pl::gltf
