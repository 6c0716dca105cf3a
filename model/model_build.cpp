// The model build's steps: the survey, one primitive per mesh with its main
// set, the derived sets (clean wire, point cloud) per mesh, then screens, logo,
// memory estimate and bounds.
#include "model/model_build.h"

#include "import/name_tags.h"
#include "model/closed_surface.h"
#include "model/model_bounds.h"
#include "model/node_transforms.h"
#include "model/uv_rect.h"
#include "model/vertex_set.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

constexpr const char* kTooLarge = "model too large (over 12 million triangles)";

// Every node once, each parent before its children; parent cycles and dangling
// parent indices end a walk instead of looping.
std::vector<int32_t> nodeOrderOf(const std::vector<ImportedNode>& nodes) {
    enum : uint8_t { kUnseen, kOnPath, kPlaced };
    const size_t count = nodes.size();
    std::vector<uint8_t> state(count, kUnseen);
    std::vector<int32_t> order, path;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        path.clear();
        int64_t node = static_cast<int64_t>(i);
        while (node >= 0 && static_cast<size_t>(node) < count && state[node] == kUnseen) {
            state[node] = kOnPath;
            path.push_back(static_cast<int32_t>(node));
            node = nodes[node].parent;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            state[*it] = kPlaced;
            order.push_back(*it);
        }
    }
    return order;
}

struct Box {
    double lo[3] = {1e30, 1e30, 1e30};
    double hi[3] = {-1e30, -1e30, -1e30};
};

inline void transform(const double m[16], const float* p, double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

inline double halfCrossLength(const double a[3], const double b[3], const double c[3]) {
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double x = e1[1] * e2[2] - e1[2] * e2[1];
    const double y = e1[2] * e2[0] - e1[0] * e2[2];
    const double z = e1[0] * e2[1] - e1[1] * e2[0];
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// Placement, box extent, area (double precision) and triangle counts of one mesh.
MeshSurvey surveyMesh(ImportedMesh& mesh, const std::vector<Matrix4>& world, Box& box) {
    MeshSurvey survey;
    if (mesh.node >= 0 && static_cast<size_t>(mesh.node) >= world.size()) mesh.node = -1;
    if (mesh.node >= 0 && mesh.skin < 0) survey.placement = world[mesh.node];
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = survey.placement.m[i];

    const size_t r = mesh.positions.size() / 3;
    const float* positions = mesh.positions.data();
    for (size_t v = 0; v < r; ++v) {
        double p[3];
        transform(m, positions + v * 3, p);
        for (int k = 0; k < 3; ++k) {
            if (p[k] < box.lo[k]) box.lo[k] = p[k];
            if (p[k] > box.hi[k]) box.hi[k] = p[k];
        }
    }
    if (mesh.isPoints) return survey;

    auto addTriangle = [&](size_t i0, size_t i1, size_t i2) {
        double a[3], b[3], c[3];
        transform(m, positions + i0 * 3, a);
        transform(m, positions + i1 * 3, b);
        transform(m, positions + i2 * 3, c);
        survey.area += halfCrossLength(a, b, c);
    };
    const std::vector<uint32_t>& indices = mesh.indices;
    if (indices.empty()) {
        survey.mainTriangles = r / 3;
        for (size_t t = 0; t < r / 3; ++t) addTriangle(t * 3, t * 3 + 1, t * 3 + 2);
        return survey;
    }
    const size_t triples = indices.size() / 3;
    uint64_t valid = 0;
    for (size_t t = 0; t < triples; ++t) {
        const uint32_t i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        if (i0 >= r || i1 >= r || i2 >= r) continue;
        ++survey.mainTriangles;
        if (i0 == i1 || i1 == i2 || i0 == i2) continue;
        ++valid;
        addTriangle(i0, i1, i2);
    }
    survey.indicesAllValid = valid == triples && indices.size() == triples * 3;
    return survey;
}

// The valid-triangle list of a mesh whose index array is not already that list.
std::vector<uint32_t> validTriangleList(const ImportedMesh& mesh) {
    const size_t r = mesh.positions.size() / 3;
    std::vector<uint32_t> list;
    if (mesh.indices.empty()) {
        list.resize(r / 3 * 3);
        for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<uint32_t>(i);
        return list;
    }
    const std::vector<uint32_t>& indices = mesh.indices;
    const size_t triples = indices.size() / 3;
    for (size_t t = 0; t < triples; ++t) {
        const uint32_t* v = &indices[t * 3];
        if (v[0] < r && v[1] < r && v[2] < r && v[0] != v[1] && v[1] != v[2] && v[0] != v[2]) {
            list.insert(list.end(), v, v + 3);
        }
    }
    return list;
}

inline bool isScreenNumber(int32_t s) { return s > 0 && s < 32; }

// Screen number and name of a finished primitive (material's screen when it has none).
void applyScreen(BuiltModel& model, BuiltPrimitive& primitive) {
    const ImportedMaterial* material = primitive.material >= 0 ? &model.materials[primitive.material] : nullptr;
    if (primitive.screen == 0 && material) primitive.screen = material->screen;
    const int32_t s = primitive.screen;
    if (!isScreenNumber(s)) return;
    model.screenMask |= 1u << s;
    std::string& name = model.screenNames[std::min(s, 9)];
    if (!name.empty()) return;
    if (material && material->screen == s) {
        name = screenLabelOf(material->name);
    } else if (primitive.node >= 0 && screenNumberOf(model.nodes[primitive.node].name) == s) {
        name = screenLabelOf(model.nodes[primitive.node].name);
    }
}

// Logo flag (material's when the mesh has none) and the uv rectangle that the
// logo or screen 1 uses.
void applyLogo(BuiltModel& model, BuiltPrimitive& primitive) {
    const ImportedMaterial* material = primitive.material >= 0 ? &model.materials[primitive.material] : nullptr;
    if (!primitive.logo && material) primitive.logo = material->logo;
    if (primitive.logo) {
        model.hasLogo = true;
        int32_t axis = -1;
        // A logo spot on an invisible carrier is measured flat along its own plane.
        if (material && material->baseColorFactor[3] < 0.001f && !primitive.isPoints) {
            axis = dominantAxis(primitive.vertices);
        }
        measureUvRect(primitive, axis);
    } else if (primitive.screen == 1) {
        measureUvRect(primitive, -1);
    }
}

}  // namespace

ModelBuild::ModelBuild(ImportedModel&& record, const std::string& sourcePath, const std::string& loadError,
                       uint64_t triangleLimit)
    : record_(std::move(record)), model_(std::make_shared<BuiltModel>()), triangleLimit_(triangleLimit) {
    BuiltModel& model = *model_;
    model.sourcePath = sourcePath;
    const size_t slash = sourcePath.find_last_of("/\\");
    model.displayName = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    model.error = loadError;
    if (!loadError.empty()) {
        failed_ = true;
        record_ = ImportedModel{};
        return;
    }
    survey();
}

void ModelBuild::survey() {
    BuiltModel& model = *model_;
    model.materials = std::move(record_.materials);
    model.images = std::move(record_.images);
    model.nodes = std::move(record_.nodes);
    model.animations = std::move(record_.animations);
    model.skins = std::move(record_.skins);
    model.upAxis = record_.upAxis;
    model.videoMap = record_.videoMap;
    model.hideLogo = record_.hideLogo;

    model.nodeOrder = nodeOrderOf(model.nodes);
    for (const ImportedMaterial& material : model.materials) {
        if (isScreenNumber(material.screen)) model.screenMask |= 1u << material.screen;
    }
    worldMatrices(model.nodes, model.nodeOrder, world_);

    // Placement, area and the model's box before anything is built; references
    // out of range are dropped here, so both steps read the meshes as they are.
    std::vector<ImportedMesh>& meshes = record_.meshes;
    const int32_t materialCount = static_cast<int32_t>(model.materials.size());
    const int32_t nodeCount = static_cast<int32_t>(model.nodes.size());
    const int32_t skinCount = static_cast<int32_t>(model.skins.size());
    surveys_.reserve(meshes.size());
    Box box;
    uint64_t mainTriangles = 0;
    for (ImportedMesh& mesh : meshes) {
        surveys_.push_back(surveyMesh(mesh, world_, box));
        mainTriangles += surveys_.back().mainTriangles;
        if (mesh.material >= materialCount) mesh.material = -1;
        if (mesh.node >= nodeCount) mesh.node = -1;
        if (mesh.skin >= skinCount) mesh.skin = -1;
    }
    primitiveOf_.assign(meshes.size(), -1);
    // The survey already counted what every mesh would add: a model over the
    // limit stops here, before any record is allocated.
    if (mainTriangles > triangleLimit_) {
        failTooLarge();
        return;
    }

    if (box.lo[0] <= box.hi[0]) {
        const double dx = box.hi[0] - box.lo[0], dy = box.hi[1] - box.lo[1], dz = box.hi[2] - box.lo[2];
        diagonal_ = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Wire target: an equilateral triangle of side D / 34 (the division in single precision).
    const double wireSide = static_cast<double>(static_cast<float>(diagonal_) / 34.0f);
    modelSampling_.wireTriangleArea = 0.433 * (wireSide * wireSide);
    const double pointSide = diagonal_ / 110.0;
    modelSampling_.pointArea = pointSide * pointSide;
    modelSampling_.fullWire = record_.fullWire;
}

void ModelBuild::failTooLarge() {
    failed_ = true;
    model_->primitives.clear();
    model_->error = kTooLarge;
    record_ = ImportedModel{};
}

bool ModelBuild::needsDerivedSets(size_t i) const {
    // Both sets need at least one valid triangle, which also makes the main set non-empty.
    return !record_.meshes[i].isPoints && surveys_[i].area > 0.0 && diagonal_ > 0.0;
}

DerivedSets ModelBuild::deriveSets(size_t i) const {
    DerivedSets sets;
    if (!needsDerivedSets(i)) return sets;
    const ImportedMesh& mesh = record_.meshes[i];
    SurfaceSampling sampling = modelSampling_;
    sampling.area = surveys_[i].area;
    sampling.placement = surveys_[i].placement;
    if (surveys_[i].indicesAllValid) {
        deriveWireAndPoints(mesh, mesh.indices, sampling, sets);
        sets.closure = measureClosure(mesh, mesh.indices);
    } else {
        const std::vector<uint32_t> triangles = validTriangleList(mesh);
        deriveWireAndPoints(mesh, triangles, sampling, sets);
        sets.closure = measureClosure(mesh, triangles);
    }
    return sets;
}

bool ModelBuild::buildMainSet(size_t i, DerivedSets* ownSets, WorkSplit* split) {
    BuiltModel& model = *model_;
    BuiltPrimitive primitive;
    buildVertexSet(record_.meshes[i], primitive, triangleCounter_, nullptr, false, split);
    if (triangleCounter_ > triangleLimit_) {
        failTooLarge();
        return false;
    }
    if (primitive.vertices.empty()) return true;
    if (ownSets) static_cast<DerivedSets&>(primitive) = std::move(*ownSets);

    applyScreen(model, primitive);
    applyLogo(model, primitive);
    if (primitive.isPoints) model.pointCount += primitive.vertices.size();
    model.gpuBytes += recordBytes(primitive);
    primitiveOf_[i] = static_cast<int32_t>(model.primitives.size());
    model.primitives.push_back(std::move(primitive));
    return true;
}

void ModelBuild::finish() {
    BuiltModel& model = *model_;
    model.opaqueImages.reserve(model.images.size());
    for (const RgbaImage& image : model.images) {
        const uint64_t n = image.pixels.size();
        model.gpuBytes += n + n / 3;  // with the mip chain
        bool opaque = true;
        for (uint64_t i = 3; i < n && opaque; i += 4) opaque = image.pixels[i] == 255;
        model.opaqueImages.push_back(opaque ? 1 : 0);
    }
    model.triangleCount = triangleCounter_;
    if (model.primitives.empty()) {
        model.error = "no drawable geometry";
        return;
    }
    measureBounds(model, world_);
}

std::shared_ptr<const BuiltModel> ModelBuild::buildAll(WorkSplit* split) {
    if (failed_) return model_;
    model_->primitives.reserve(record_.meshes.size());
    for (size_t i = 0; i < record_.meshes.size(); ++i) {
        // The derived sets come first: they write only their own arrays, so
        // the result is the same, but their working memory is then gone
        // before the main set, the largest array of the build, exists.
        DerivedSets sets = deriveSets(i);
        if (!buildMainSet(i, &sets, split)) return model_;
        release(i);  // this mesh's geometry now lives only in the primitive
    }
    finish();
    record_ = ImportedModel{};
    return model_;
}

std::shared_ptr<const BuiltModel> ModelBuild::buildMainSets(WorkSplit* split) {
    if (failed_) return model_;
    model_->primitives.reserve(record_.meshes.size());
    bool anyToDerive = false;
    for (size_t i = 0; i < record_.meshes.size(); ++i) {
        if (!buildMainSet(i, nullptr, split)) return model_;
        if (primitiveOf_[i] >= 0 && needsDerivedSets(i)) {
            anyToDerive = true;
        } else {
            release(i);
        }
    }
    finish();
    if (anyToDerive && model_->error.empty()) {
        model_->lateSets = std::make_shared<LateDerivedSets>();
    } else {
        record_ = ImportedModel{};
    }
    return model_;
}

void ModelBuild::deriveLateSets() {
    if (!model_->lateSets || model_->lateSets->ready()) return;
    std::vector<DerivedSets> sets(model_->primitives.size());
    for (size_t i = 0; i < record_.meshes.size(); ++i) {
        if (primitiveOf_[i] < 0) continue;
        sets[static_cast<size_t>(primitiveOf_[i])] = deriveSets(i);
        release(i);
    }
    record_ = ImportedModel{};
    model_->lateSets->publish(std::move(sets));
}

void ModelBuild::abandonLateSets() {
    record_ = ImportedModel{};
    if (!model_->lateSets || model_->lateSets->ready()) return;
    model_->lateSets->publish(std::vector<DerivedSets>(model_->primitives.size()));
}

}  // namespace pl
