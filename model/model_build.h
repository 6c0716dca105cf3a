// The model build as steps. A build done in one go (pl::buildModel) derives
// each mesh's clean wire and point cloud right before its main set and keeps
// them in the primitive. The loader instead builds every main set first, hands
// the model out (a first picture needs nothing more), and derives the rest
// afterwards, publishing it on the model's late derived sets.
#pragma once

#include "model/built_model.h"
#include "model/work_split.h"
#include "model/wire_and_points.h"

#include <memory>
#include <string>
#include <vector>

namespace pl {

// What the survey learned about one mesh.
struct MeshSurvey {
    Matrix4 placement;             // node world matrix when the mesh has a node and no skin
    double area = 0.0;             // after the placement, in double precision
    uint64_t mainTriangles = 0;    // triples with every index in range: what the main set keeps
    bool indicesAllValid = false;  // the index array is exactly the valid-triangle list
};

class ModelBuild {
public:
    // Takes the record and surveys it: node order, placements, areas, the
    // model's box. A record over triangleLimit, or a loadError, gives a model
    // that only carries the message; nothing is built for it.
    // [loader thread or caller's thread]
    ModelBuild(ImportedModel&& record, const std::string& sourcePath, const std::string& loadError,
               uint64_t triangleLimit = kMaxModelTriangles);
    ModelBuild(const ModelBuild&) = delete;
    ModelBuild& operator=(const ModelBuild&) = delete;

    // The whole model, each primitive with its own derived sets; each mesh is
    // released as soon as its primitive exists. Call once, instead of the two
    // steps below.
    std::shared_ptr<const BuiltModel> buildAll(WorkSplit* split = nullptr);

    // Step 1: every main set, screens, logo, memory estimate and bounds: the
    // model as the first picture needs it. When derived sets are to come its
    // lateSets is set and step 2 publishes them; meshes with nothing to derive
    // are released here. split, when given, shares the main sets' work.
    std::shared_ptr<const BuiltModel> buildMainSets(WorkSplit* split = nullptr);
    // True after step 1 when step 2 has something to derive.
    bool hasLateSets() const { return model_->lateSets != nullptr; }
    // Step 2: the clean wire and point cloud of every mesh, each mesh released
    // right after; then published on the model in one piece. May throw
    // std::bad_alloc; the sets are then left unpublished (see abandonLateSets).
    // [any one thread, after step 1]
    void deriveLateSets();
    // Publishes empty derived sets (the main sets serve for the wire and the
    // points) when step 2 will not run or failed, and releases the record.
    void abandonLateSets();

    const std::string& sourcePath() const { return model_->sourcePath; }

private:
    void survey();
    // Builds mesh i's main set into a new primitive (skipped when empty).
    // False once the model is over the triangle limit.
    bool buildMainSet(size_t i, DerivedSets* ownSets, WorkSplit* split);
    // Mesh i's derived sets (empty when it has no surface to derive from).
    DerivedSets deriveSets(size_t i) const;
    bool needsDerivedSets(size_t i) const;
    void release(size_t i) { record_.meshes[i] = ImportedMesh{}; }
    void finish();
    void failTooLarge();

    ImportedModel record_;
    std::shared_ptr<BuiltModel> model_;
    uint64_t triangleLimit_ = kMaxModelTriangles;
    bool failed_ = false;
    std::vector<Matrix4> world_;
    std::vector<MeshSurvey> surveys_;
    std::vector<int32_t> primitiveOf_;  // per mesh: its primitive, or -1
    SurfaceSampling modelSampling_;     // the model-wide values of every mesh's sampling
    double diagonal_ = 0.0;
    uint64_t triangleCounter_ = 0;
};

}  // namespace pl
