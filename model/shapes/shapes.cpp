// The shape cache and the logo mark: each generated record goes through the
// same model build as a loaded file and is kept for the life of the process.
#include "model/shapes/shapes.h"

#include "model/shapes/shape_mesh.h"

#include <map>
#include <mutex>

namespace pl {
namespace shapes {

// Turns a shape number into a one-mesh record, passes that through buildModel with a label and
// hands out shared pointers to the result. buildShape keeps its results in a map under a mutex,
// while logoMarkModel needs just a once flag for its single model. The generator table, the label
// table and ShapeKind must keep the same order, since both tables are read at kind - 1.
ImportedModel shapeRecord(int kind) {
    ImportedModel model;
    ImportedMesh (*const generators[])() = {cubeMesh,      sphereMesh,   geodesicMesh, torusMesh,
                                            torusKnotMesh, cylinderMesh, coneMesh,     planeMesh};
    if (kind >= kShapeCube && kind <= kShapePlane) model.meshes.push_back(generators[kind - 1]());
    return model;
}

ImportedModel logoMarkRecord() {
    ImportedModel model;
    model.meshes.push_back(logoMarkMesh());
    return model;
}

}  // namespace shapes

namespace {

const char* shapeLabel(int kind) {
    static const char* const kLabels[] = {"Cube",     "Sphere", "Geodesic", "Torus",
                                          "Torus Knot", "Cylinder", "Cone",     "Plane"};
    // Relies on buildShape having turned away kinds outside 1..8; kind 5 reads entry 4, "Torus
    // Knot".
    return kLabels[kind - 1];
}

}  // namespace

std::shared_ptr<const BuiltModel> buildShape(int shape) {
    if (shape < kShapeCube || shape > kShapePlane) return nullptr;
    static std::mutex shapeCacheMutex;
    static std::map<int32_t, std::shared_ptr<const BuiltModel>> shapeCache;
    // Held through the build as well, so two callers asking for one shape cannot both generate it;
    // a caller wanting another shape waits too.
    const std::lock_guard<std::mutex> lock(shapeCacheMutex);
    auto found = shapeCache.find(shape);
    if (found != shapeCache.end()) return found->second;
    std::shared_ptr<const BuiltModel> built = buildModel(shapes::shapeRecord(shape), shapeLabel(shape), "");
    // Reached only once buildModel has returned, so an exception leaves no entry and the next call
    // builds again.
    shapeCache.emplace(shape, built);
    return built;
}

std::shared_ptr<const BuiltModel> logoMarkModel() {
    static std::once_flag once;
    static std::shared_ptr<const BuiltModel> logoMark;
    // Callers arriving during the build wait here, and logoMark is read only after it is set.
    std::call_once(once, [] { logoMark = buildModel(shapes::logoMarkRecord(), "Prismaloom P", ""); });
    return logoMark;
}

}  // namespace pl
