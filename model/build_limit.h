// The model build with a chosen triangle limit. pl::buildModel uses
// kMaxModelTriangles; tests reach the limit's edge with small meshes through
// this entry. Internal to the model build.
#pragma once

#include "model/built_model.h"

namespace pl {

std::shared_ptr<const BuiltModel> buildModelWithTriangleLimit(ImportedModel&& model, const std::string& sourcePath,
                                                              const std::string& loadError, uint64_t triangleLimit);

}  // namespace pl
