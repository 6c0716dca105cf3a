/*
 * Checks that the counts, offsets and cross-references of a parsed document agree, so that later
 * readers can rely on them. validateGltfDocument runs the passes from accessors up to animations
 * and stops at the first failure; later passes lean on earlier ones, as the animation pass does on
 * meshes having one target count. Index values are inspected only where raw buffer bytes are
 * present. Nothing is modified. References are used as array positions without an upper bound
 * test, so they must already be in range, with negative values only where a reference is optional.
 */
#include "import/gltf_validate.h"

#include "import/gltf_accessor.h"

#include <algorithm>
#include <cstring>

namespace pl::gltf {
namespace {

// a + b * c <= limit, without overflow.
bool fits(uint64_t a, uint64_t b, uint64_t c, uint64_t limit) {
    // Both builtins report wraparound, so a huge count fails here instead of wrapping to a small
    // sum that would pass the limit.
    uint64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) return false;
    return sum <= limit;
}

bool isUnsignedIndexType(ComponentType type) {
    return type == ComponentType::kUnsignedByte || type == ComponentType::kUnsignedShort ||
           type == ComponentType::kUnsignedInt;
}

// Accepts the three unsigned types only; anything that is not a byte or a short is read as four
// bytes. memcpy is used because p may be unaligned for the wider types.
uint32_t loadIndex(const uint8_t* p, ComponentType type) {
    if (type == ComponentType::kUnsignedByte) return p[0];
    if (type == ComponentType::kUnsignedShort) {
        uint16_t value;
        std::memcpy(&value, p, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The raw bytes of a view in its buffer (ignoring decoded data); no bytes
// when the buffer has none.
ByteSpan rawViewBytes(const Document& doc, int32_t viewIndex) {
    const BufferView& view = doc.bufferViews[static_cast<size_t>(viewIndex)];
    const Buffer& buffer = doc.buffers[static_cast<size_t>(view.buffer)];
    // Accessors are checked before views, so this view's range may still be wrong. An offset past
    // the buffer gives an empty span, and the length is cut to what the buffer holds: offset 90
    // and length 20 in a 100-byte buffer give 10 bytes.
    if (!buffer.hasData || view.byteOffset > buffer.size) return {};
    const size_t available = buffer.size - static_cast<size_t>(view.byteOffset);
    return {buffer.data + view.byteOffset, static_cast<size_t>(std::min<uint64_t>(available, view.byteLength))};
}

// Whether count indices of the given type at offset (step stride) in the
// view's raw bytes are all below limit. True when the buffer has no bytes.
bool rawIndicesBelow(const Document& doc, int32_t viewIndex, uint64_t offset, uint64_t stride, uint64_t count,
                     ComponentType type, uint64_t limit) {
    const ByteSpan bytes = rawViewBytes(doc, viewIndex);
    if (!bytes.data) return true;
    const size_t size = componentSize(type);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i * stride;
        if (at > bytes.size || bytes.size - at < size) return true;  // out of range: caught by the length checks
        if (loadIndex(bytes.data + at, type) >= limit) return false;
    }
    return true;
}

// Tells whether the view will have contents once decoding is done: either its own buffer is
// loaded, or it is compressed and the buffer holding the compressed source is. The second case
// keeps a view with an empty fallback buffer from counting as unbacked.
bool viewHasBytesLater(const Document& doc, int32_t viewIndex) {
    const BufferView& view = doc.bufferViews[static_cast<size_t>(viewIndex)];
    if (doc.buffers[static_cast<size_t>(view.buffer)].hasData) return true;
    return view.hasMeshopt && doc.buffers[static_cast<size_t>(view.meshopt.buffer)].hasData;
}

Result checkAccessor(const Document& doc, const Accessor& accessor, uint64_t unbackedLimit) {
    if (accessor.componentType == ComponentType::kInvalid || accessor.type == AccessorType::kInvalid) {
        return Result::kInvalidGltf;
    }
    const uint64_t element = elementSize(accessor.componentType, accessor.type);
    // An empty accessor touches no bytes, and skipping it keeps count - 1 from wrapping.
    if (accessor.bufferView >= 0 && accessor.count > 0) {
        const BufferView& view = doc.bufferViews[static_cast<size_t>(accessor.bufferView)];
        uint64_t start = 0;
        // The last element needs only its own size, not a full stride. Three 12-byte elements at
        // offset 4 with stride 16 end at 4 + 12 + 16 * 2 = 48, so a view of 48 bytes is enough.
        if (__builtin_add_overflow(accessor.byteOffset, element, &start) ||
            !fits(start, accessorStride(doc, accessor), accessor.count - 1, view.byteLength)) {
            return Result::kDataTooShort;
        }
    }
    if (accessor.isSparse) {
        const SparseAccessor& sparse = accessor.sparse;
        const uint64_t indexSize = componentSize(sparse.indicesComponentType);
        if (!fits(sparse.indicesOffset, indexSize, sparse.count,
                  doc.bufferViews[static_cast<size_t>(sparse.indicesView)].byteLength) ||
            !fits(sparse.valuesOffset, element, sparse.count,
                  doc.bufferViews[static_cast<size_t>(sparse.valuesView)].byteLength)) {
            return Result::kDataTooShort;
        }
        if (!isUnsignedIndexType(sparse.indicesComponentType)) return Result::kInvalidGltf;
        // A sparse index names the element of this accessor that it replaces, so it must be below
        // the accessor's own count. The type test above has to come first, since loadIndex reads
        // unsigned types only.
        if (!rawIndicesBelow(doc, sparse.indicesView, sparse.indicesOffset, indexSize, sparse.count,
                             sparse.indicesComponentType, accessor.count)) {
            return Result::kDataTooShort;
        }
    }
    // Sparse data does not count as backing: without a base view, every element not replaced is a
    // zero that costs the file nothing.
    const bool backed = accessor.bufferView >= 0 && viewHasBytesLater(doc, accessor.bufferView);
    if (!backed && accessor.count > unbackedLimit) return Result::kDataTooShort;
    return Result::kSuccess;
}

Result checkView(const Document& doc, const BufferView& view) {
    if (!fits(view.byteOffset, view.byteLength, 1, doc.buffers[static_cast<size_t>(view.buffer)].byteLength)) {
        return Result::kDataTooShort;
    }
    if (!view.hasMeshopt) return Result::kSuccess;
    const MeshoptCompression& m = view.meshopt;
    if (!fits(m.byteOffset, m.byteLength, 1, doc.buffers[static_cast<size_t>(m.buffer)].byteLength)) {
        return Result::kDataTooShort;
    }
    if (view.byteStride != 0 && view.byteStride != m.byteStride) return Result::kInvalidGltf;
    uint64_t decoded = 0;
    // The decoded output must fill the view exactly: stride 12 and count 100 require a byteLength
    // of 1200, and neither a shorter nor a longer view is accepted.
    if (__builtin_mul_overflow(m.byteStride, m.count, &decoded) || decoded != view.byteLength) {
        return Result::kInvalidGltf;
    }
    switch (m.mode) {
        case MeshoptMode::kInvalid: return Result::kInvalidGltf;
        case MeshoptMode::kAttributes:
            if (m.byteStride % 4 != 0 || m.byteStride > 256) return Result::kInvalidGltf;
            break;
        // Triangle data must come in whole triangles, and then falls through to the index rules:
        // 2- or 4-byte indices and no filter.
        case MeshoptMode::kTriangles:
            if (m.count % 3 != 0) return Result::kInvalidGltf;
            [[fallthrough]];
        case MeshoptMode::kIndices:
            if (m.byteStride != 2 && m.byteStride != 4) return Result::kInvalidGltf;
            if (m.filter != MeshoptFilter::kNone) return Result::kInvalidGltf;
            break;
    }
    // The index modes have already refused filters, so these stride limits matter only for
    // attribute data.
    const uint64_t s = m.byteStride;
    if ((m.filter == MeshoptFilter::kOctahedral && s != 4 && s != 8) ||
        (m.filter == MeshoptFilter::kQuaternion && s != 8) ||
        (m.filter == MeshoptFilter::kColor && s != 4 && s != 8)) {
        return Result::kInvalidGltf;
    }
    return Result::kSuccess;
}

Result checkMesh(const Document& doc, const Mesh& mesh) {
    if (mesh.primitives.empty()) return Result::kSuccess;
    // The first primitive sets the morph target count for the whole mesh; the loop below holds the
    // others to it.
    const size_t targets = mesh.primitives[0].targets.size();
    if ((!mesh.weights.empty() && mesh.weights.size() != targets) ||
        (!mesh.targetNames.empty() && mesh.targetNames.size() != targets)) {
        return Result::kInvalidGltf;
    }
    for (const Primitive& primitive : mesh.primitives) {
        if (primitive.mode == PrimitiveMode::kInvalid || primitive.targets.size() != targets ||
            primitive.attributes.empty()) {
            return Result::kInvalidGltf;
        }
        // Reading attributes[0] depends on the empty test above. Its count becomes the vertex
        // count that the other attributes and the morph target attributes must match.
        const uint64_t vertices = doc.accessors[static_cast<size_t>(primitive.attributes[0].accessor)].count;
        if (vertices == 0) return Result::kInvalidGltf;
        for (const Attribute& attribute : primitive.attributes) {
            if (doc.accessors[static_cast<size_t>(attribute.accessor)].count != vertices) return Result::kInvalidGltf;
        }
        for (const MorphTarget& target : primitive.targets) {
            for (const Attribute& attribute : target.attributes) {
                if (doc.accessors[static_cast<size_t>(attribute.accessor)].count != vertices) {
                    return Result::kInvalidGltf;
                }
            }
        }
        if (primitive.indices < 0) continue;
        const Accessor& indices = doc.accessors[static_cast<size_t>(primitive.indices)];
        // The stride must equal the index size, which is also why size can be passed as the stride
        // to rawIndicesBelow.
        const uint64_t size = componentSize(indices.componentType);
        if (!isUnsignedIndexType(indices.componentType) || indices.type != AccessorType::kScalar ||
            accessorStride(doc, indices) != size) {
            return Result::kInvalidGltf;
        }
        // Each index must be below the vertex count: with 24 vertices, 23 passes and 24 fails. An
        // index accessor without a view has no raw bytes to read.
        if (indices.bufferView >= 0 && !rawIndicesBelow(doc, indices.bufferView, indices.byteOffset, size,
                                                        indices.count, indices.componentType, vertices)) {
            return Result::kDataTooShort;
        }
    }
    return Result::kSuccess;
}

// A cycle in the parent chains, found in linear time: each chain is walked
// once, marking the nodes on the current walk.
bool parentChainsAcyclic(const Document& doc) {
    enum : uint8_t { kUnseen, kOnWalk, kDone };
    std::vector<uint8_t> state(doc.nodes.size(), kUnseen);
    for (size_t start = 0; start < doc.nodes.size(); ++start) {
        int32_t node = static_cast<int32_t>(start);
        while (node >= 0 && state[static_cast<size_t>(node)] == kUnseen) {
            state[static_cast<size_t>(node)] = kOnWalk;
            node = doc.nodes[static_cast<size_t>(node)].parent;
        }
        // Finished walks are marked kDone, so meeting kOnWalk means this walk has returned to one
        // of its own nodes. A node that is its own parent is caught on the first step.
        if (node >= 0 && state[static_cast<size_t>(node)] == kOnWalk) return false;
        // Retraces the walk to mark it finished, stopping at the root or at a node finished
        // earlier. Without this, a later chain joining these nodes would look like a cycle.
        for (int32_t n = static_cast<int32_t>(start); n >= 0 && state[static_cast<size_t>(n)] == kOnWalk;
             n = doc.nodes[static_cast<size_t>(n)].parent) {
            state[static_cast<size_t>(n)] = kDone;
        }
    }
    return true;
}

// Gives 0 for no mesh or a mesh without primitives. The first primitive can speak for the mesh
// only after checkMesh has found the counts equal.
size_t firstPrimitiveTargets(const Document& doc, int32_t mesh) {
    if (mesh < 0) return 0;
    const Mesh& m = doc.meshes[static_cast<size_t>(mesh)];
    return m.primitives.empty() ? 0 : m.primitives[0].targets.size();
}

Result checkChannels(const Document& doc, const Animation& animation) {
    for (const AnimationChannel& channel : animation.channels) {
        // A channel without a node drives nothing here, so its sampler is not examined.
        if (channel.node < 0) continue;
        const AnimationSampler& sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
        // Counts are in accessor elements, so a whole translation or rotation is one. Morph
        // weights are stored one per element, which takes as many elements per key as there are
        // targets.
        uint64_t components = 1;
        if (channel.path == AnimationPath::kWeights) {
            const int32_t mesh = doc.nodes[static_cast<size_t>(channel.node)].mesh;
            if (mesh < 0 || doc.meshes[static_cast<size_t>(mesh)].primitives.empty()) return Result::kInvalidGltf;
            components = firstPrimitiveTargets(doc, mesh);
        }
        const uint64_t keys = doc.accessors[static_cast<size_t>(sampler.input)].count;
        const uint64_t values = doc.accessors[static_cast<size_t>(sampler.output)].count;
        // A cubic spline key holds an in-tangent, a value and an out-tangent. Five keys for 2
        // morph targets therefore need 5 * 2 * 3 = 30 output elements.
        const uint64_t k = sampler.interpolation == Interpolation::kCubicSpline ? 3 : 1;
        uint64_t expected = 0;
        if (__builtin_mul_overflow(keys, components * k, &expected) || expected != values) return Result::kInvalidGltf;
    }
    return Result::kSuccess;
}

}  // namespace

Result validateGltfDocument(const Document& doc) {
    uint64_t loadedBytes = 0;
    for (const Buffer& buffer : doc.buffers) {
        if (buffer.hasData) loadedBytes += buffer.size;
    }
    // With 1000 loaded bytes the limit is 1000 * 64 + 65536 = 129536 elements; from 523264 bytes
    // on, the fixed maximum of 33554432 applies.
    const uint64_t unbackedLimit =
        std::min(kMaxUnbackedElements, loadedBytes * kUnbackedElementsPerByte + kUnbackedElementsFree);
    for (const Accessor& accessor : doc.accessors) {
        if (const Result r = checkAccessor(doc, accessor, unbackedLimit); r != Result::kSuccess) return r;
    }
    for (const BufferView& view : doc.bufferViews) {
        if (const Result r = checkView(doc, view); r != Result::kSuccess) return r;
    }
    for (const Mesh& mesh : doc.meshes) {
        if (const Result r = checkMesh(doc, mesh); r != Result::kSuccess) return r;
    }
    for (const Node& node : doc.nodes) {
        // Node weights are compared only when there is a mesh with primitives to give a target
        // count. The mesh pass has run by now, so the first primitive's count holds for them all.
        if (!node.weights.empty() && node.mesh >= 0 && !doc.meshes[static_cast<size_t>(node.mesh)].primitives.empty() &&
            node.weights.size() != firstPrimitiveTargets(doc, node.mesh)) {
            return Result::kInvalidGltf;
        }
    }
    if (!parentChainsAcyclic(doc)) return Result::kInvalidGltf;
    for (const Animation& animation : doc.animations) {
        if (const Result r = checkChannels(doc, animation); r != Result::kSuccess) return r;
    }
    return Result::kSuccess;
}

}  // namespace pl::gltf
