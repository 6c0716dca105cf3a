// readMeshes (declared in gltf_model_steps.h): the primitives of the visited
// nodes' meshes into imported meshes.
#include "import/gltf_accessor.h"
#include "import/gltf_model_steps.h"
#include "import/large_buffers.h"
#include "import/name_tags.h"

#include <algorithm>

namespace pl::gltf {
namespace {

// Returns the first match, or null when the primitive has no such attribute; the pointer refers
// into the given vector.
const Attribute* findAttribute(const std::vector<Attribute>& attributes, AttributeType type, int32_t set) {
    for (const Attribute& attribute : attributes) {
        if (attribute.type == type && attribute.set == set) return &attribute;
    }
    return nullptr;
}

const Accessor& accessorOf(const Document& doc, const Attribute& attribute) {
    return doc.accessors[static_cast<size_t>(attribute.accessor)];
}

// Adds weight x delta for every attribute of the weighted targets whose
// count matches the vertices.
void bakeMorphTargets(const Document& doc, const Primitive& primitive, const std::vector<float>& weights,
                      size_t vertexCount, ImportedMesh& mesh) {
    // Targets and weights are paired by position; a target without a weight, or a weight without a
    // target, is ignored.
    const size_t targets = std::min(primitive.targets.size(), weights.size());
    std::vector<float> delta;
    for (size_t t = 0; t < targets; ++t) {
        const float weight = weights[t];
        if (weight == 0.0f) continue;  // NaN is not 0
        for (const Attribute& attribute : primitive.targets[t].attributes) {
            const Accessor& accessor = accessorOf(doc, attribute);
            // A target with another vertex count is skipped, since delta is indexed in step with
            // the mesh's own values below.
            if (accessor.count != vertexCount) continue;
            std::vector<float>* values = attribute.type == AttributeType::kPosition ? &mesh.positions
                                         : attribute.type == AttributeType::kNormal ? &mesh.normals
                                                                                     : nullptr;
            // Only positions and normals are morphed. Empty normals mean the base mesh has none to
            // add to, so that target attribute is passed over.
            if (!values || values->empty()) continue;
            readAccessorFloats(doc, accessor, 3, delta);
            // Targets accumulate: weights 0.5 and 1 with deltas 0.2 and 0.1 move a coordinate by
            // 0.2 in total. Normals are not brought back to unit length here.
            for (size_t i = 0; i < values->size(); ++i) (*values)[i] += weight * delta[i];
        }
    }
}

uint32_t colorByte(float c) {
    // With this argument order std::min passes NaN through, and the comparison below then turns it
    // into 0. Adding 0.5 rounds to nearest: 0.5 gives 128.
    c = std::min(c, 1.0f);
    return c > 0.0f ? static_cast<uint32_t>(c * 255.0f + 0.5f) : 0u;
}

void readColors(const Document& doc, const Accessor& accessor, ImportedMesh& mesh) {
    std::vector<float> rgba;
    readAccessorFloats(doc, accessor, 4, rgba);
    // Three-component colours have no alpha of their own, so they are made opaque whatever the
    // fourth float holds.
    const bool rgb = accessor.type == AccessorType::kVec3;
    const size_t count = rgba.size() / 4;
    mesh.colors.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float* c = rgba.data() + 4 * i;
        const uint32_t alpha = rgb ? 255u : colorByte(c[3]);
        // Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
        mesh.colors[i] = colorByte(c[0]) | colorByte(c[1]) << 8 | colorByte(c[2]) << 16 | alpha << 24;
    }
}

void readJoints(const Document& doc, const Accessor& accessor, ImportedMesh& mesh) {
    std::vector<float> values;
    readAccessorFloats(doc, accessor, 4, values);
    mesh.joints.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const float v = values[i];
        // The negated comparison sends NaN to 0 along with negatives. Both ends are handled before
        // the cast because converting a float outside the uint16_t range is undefined.
        mesh.joints[i] = !(v > 0.0f) ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
    }
}

// The triangle list of a strip or fan, in place of its vertex sequence.
std::vector<uint32_t> triangulate(const std::vector<uint32_t>& v, PrimitiveMode mode) {
    std::vector<uint32_t> out;
    // Fewer than three vertices make no triangle, and v.size() - 2 below would wrap.
    if (v.size() < 3) return out;
    reserveLarge(out, (v.size() - 2) * 3);
    for (size_t i = 2; i < v.size(); ++i) {
        // A fan shares its first vertex: 0 1 2 3 becomes (0,1,2) and (0,2,3).
        if (mode == PrimitiveMode::kTriangleFan) {
            out.insert(out.end(), {v[0], v[i - 1], v[i]});
        } else if (i % 2 == 0) {
            out.insert(out.end(), {v[i - 2], v[i - 1], v[i]});
        } else {
            // Every second strip triangle runs the other way round, so its first two corners are
            // swapped to keep one facing. The strip 0 1 2 3 becomes (0,1,2) and (2,1,3).
            out.insert(out.end(), {v[i - 1], v[i - 2], v[i]});
        }
    }
    return out;
}

// Index values of the primitive, or 0..n-1 without an index accessor.
void readIndices(const Document& doc, const Primitive& primitive, size_t vertexCount, std::vector<uint32_t>& out) {
    if (primitive.indices >= 0) {
        readAccessorIndices(doc, doc.accessors[static_cast<size_t>(primitive.indices)], out);
    } else {
        resizeLarge(out, vertexCount);
        for (size_t i = 0; i < vertexCount; ++i) out[i] = static_cast<uint32_t>(i);
    }
}

// Fills mesh from one primitive as used by one node. False means there is nothing to draw, either
// no positions or no whole triangle, and the caller then drops the mesh.
bool readPrimitive(const Document& doc, int32_t nodeIndex, const Mesh& source, const Primitive& primitive,
                   ImportedModel& model, ImportedMesh& mesh) {
    const Node& node = doc.nodes[static_cast<size_t>(nodeIndex)];
    // The UV set that the material's base colour texture asks for, which is why the materials must
    // be converted before the meshes. If the primitive lacks that set, set 0 is used.
    const int32_t wantedSet =
        primitive.material >= 0 ? model.materials[static_cast<size_t>(primitive.material)].baseColorTexCoord : 0;
    const std::vector<Attribute>& attributes = primitive.attributes;
    const Attribute* position = findAttribute(attributes, AttributeType::kPosition, 0);
    if (!position || accessorOf(doc, *position).count == 0) return false;
    const Attribute* normal = findAttribute(attributes, AttributeType::kNormal, 0);
    const Attribute* texcoord = findAttribute(attributes, AttributeType::kTexcoord, wantedSet);
    if (!texcoord) texcoord = findAttribute(attributes, AttributeType::kTexcoord, 0);
    const Attribute* color = findAttribute(attributes, AttributeType::kColor, 0);
    const Attribute* joints = findAttribute(attributes, AttributeType::kJoints, 0);
    const Attribute* weights = findAttribute(attributes, AttributeType::kWeights, 0);
    const uint64_t n = accessorOf(doc, *position).count;
    // Per-vertex data has to match the position count. An attribute with another count is treated
    // as if it were absent.
    const auto hasCountN = [&](const Attribute* attribute) { return attribute && accessorOf(doc, *attribute).count == n; };

    mesh.material = primitive.material;
    mesh.node = nodeIndex;
    // The mesh and the node can both carry a tag in their names; the higher screen number wins,
    // while a logo mark on either is enough.
    mesh.screen = std::max(screenNumberOf(source.name), screenNumberOf(node.name));
    mesh.logo = nameMarksLogo(source.name) || nameMarksLogo(node.name);
    mesh.isPoints = primitive.mode == PrimitiveMode::kPoints;

    readAccessorFloats(doc, accessorOf(doc, *position), 3, mesh.positions);
    if (hasCountN(normal)) readAccessorFloats(doc, accessorOf(doc, *normal), 3, mesh.normals);
    // Has to follow the position and normal reads, because it adds to those arrays in place.
    // Weights on the node replace the mesh's defaults as a whole.
    bakeMorphTargets(doc, primitive, node.weights.empty() ? source.weights : node.weights, n, mesh);
    if (hasCountN(texcoord)) readAccessorFloats(doc, accessorOf(doc, *texcoord), 2, mesh.uvs);
    if (hasCountN(color)) readColors(doc, accessorOf(doc, *color), mesh);
    // Skinning needs the node's skin and both attributes; with one of them missing, the skin,
    // joints and weights are all left as they were.
    if (node.skin >= 0 && hasCountN(joints) && hasCountN(weights)) {
        mesh.skin = node.skin;
        readJoints(doc, accessorOf(doc, *joints), mesh);
        readAccessorFloats(doc, accessorOf(doc, *weights), 4, mesh.weights);
    }
    // Point meshes return without indices, even when the primitive has an index accessor.
    if (mesh.isPoints) return true;

    readIndices(doc, primitive, static_cast<size_t>(n), mesh.indices);
    if (primitive.mode != PrimitiveMode::kTriangles) mesh.indices = triangulate(mesh.indices, primitive.mode);
    // Seven indices are cut to six; fewer than three leave none, and the primitive is then
    // rejected.
    mesh.indices.resize(mesh.indices.size() / 3 * 3);  // whole triangles only
    return !mesh.indices.empty();
}

// Triangles whose three corners index existing vertices.
uint64_t trianglesInRange(const ImportedMesh& mesh) {
    const size_t vertices = mesh.positions.size() / 3;
    uint64_t count = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t* v = &mesh.indices[t];
        // The comparison adds 1 or 0. This only counts; mesh.indices is not changed.
        count += v[0] < vertices && v[1] < vertices && v[2] < vertices;
    }
    return count;
}

}  // namespace

// Reads meshes node by node, so a mesh used by two visited nodes is imported twice, each copy with
// its own node index, name tags and morph weights. visited needs an entry for every document node.
// Returns how many Draco-compressed primitives were passed over.
size_t readMeshes(const Document& doc, const std::vector<uint8_t>& visited, ImportedModel& model) {
    size_t dracoSkipped = 0;
    uint64_t triangles = 0;
    for (size_t i = 0; i < doc.nodes.size() && triangles <= kBuildableTriangles; ++i) {
        const int32_t meshIndex = doc.nodes[i].mesh;
        if (meshIndex < 0 || !visited[i]) continue;
        const Mesh& source = doc.meshes[static_cast<size_t>(meshIndex)];
        for (const Primitive& primitive : source.primitives) {
            // The limit is tested before a primitive is read, so the one that crosses it is still
            // kept and reading stops after it. Draco primitives beyond that point are not counted.
            if (triangles > kBuildableTriangles) break;
            if (primitive.hasDraco) {
                ++dracoSkipped;
                continue;
            }
            const PrimitiveMode mode = primitive.mode;
            // Line modes are left out; triangulate would treat them as a strip.
            if (mode != PrimitiveMode::kPoints && mode != PrimitiveMode::kTriangles &&
                mode != PrimitiveMode::kTriangleStrip && mode != PrimitiveMode::kTriangleFan) {
                continue;
            }
            ImportedMesh mesh;
            if (readPrimitive(doc, static_cast<int32_t>(i), source, primitive, model, mesh)) {
                // Point meshes have no indices and add nothing to the limit.
                triangles += trianglesInRange(mesh);
                model.meshes.push_back(std::move(mesh));
            }
        }
    }
    return dracoSkipped;
}

}  // namespace pl::gltf
