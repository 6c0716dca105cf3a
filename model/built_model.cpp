// The one-go model build, the late derived sets' hand-over and the memory
// estimate of a primitive's records.
#include "model/build_limit.h"
#include "model/built_model.h"
#include "model/model_build.h"

#include <cassert>

namespace pl {

uint64_t derivedBytes(const DerivedSets& sets) {
    // The factors are the packed sizes of ModelVertex and SkinVertex, and ull keeps the products
    // in 64 bits. Three skinned wire vertices without points give 3 x 52 + 3 x 24 = 228.
    return 52ull * (sets.wireVertices.size() + sets.pointVertices.size()) +
           24ull * (sets.wireSkinVertices.size() + sets.pointSkinVertices.size());
}

uint64_t recordBytes(const BuiltPrimitive& p) {
    return 52ull * p.vertices.size() + 24ull * p.skinVertices.size() + derivedBytes(p);
}

void LateDerivedSets::publish(std::vector<DerivedSets> sets) {
    assert(!published_.load(std::memory_order_relaxed));
    sets_ = std::move(sets);
    bytes_ = 0;
    for (const DerivedSets& s : sets_) bytes_ += derivedBytes(s);
    // Stored last: a reader whose acquire load in ready() sees true also sees sets_ and bytes_
    // complete. Setting it earlier would let other threads read the vector while it is being moved
    // in.
    published_.store(true, std::memory_order_release);
}

const DerivedSets* BuiltModel::derivedSetsOf(size_t i) const {
    if (i >= primitives.size()) return nullptr;
    // Without late sets the primitive itself is the answer, through its DerivedSets base.
    if (!lateSets) return &primitives[i];
    const std::vector<DerivedSets>* late = lateSets->ready();
    // Null also covers an index beyond a shorter published list, so callers must handle it even
    // after publication.
    return late && i < late->size() ? &(*late)[i] : nullptr;
}

std::shared_ptr<const BuiltModel> buildModelWithTriangleLimit(ImportedModel&& record, const std::string& sourcePath,
                                                              const std::string& loadError, uint64_t triangleLimit) {
    return ModelBuild(std::move(record), sourcePath, loadError, triangleLimit).buildAll();
}

std::shared_ptr<const BuiltModel> buildModel(ImportedModel&& model, const std::string& sourcePath,
                                             const std::string& loadError) {
    return buildModelWithTriangleLimit(std::move(model), sourcePath, loadError, kMaxModelTriangles);
}

}  // namespace pl
