// The uv rectangle of a primitive's main vertex set and its physical aspect on
// the model, used to print the logo and to fit the video on screen 1. Internal
// to the model build.
#pragma once

#include "model/built_model.h"

namespace pl {

// The axis that a logo spot drawn on an invisible (alpha below 0.001) carrier
// drops when measuring its uv aspect: 0, 1 or 2 for the dominant direction of
// the summed triangle cross products of the main set.
int32_t dominantAxis(const std::vector<ModelVertex>& vertices);

// Sets primitive.uvRect and primitive.uvAspect from its main set when it has
// uvs, is not a point set, has at least three records, a uv rectangle of
// non-zero width and height, and at least one triangle with a usable uv
// mapping; otherwise both keep their defaults. axis (0..2) is left out of the
// position derivatives; -1 keeps all three.
void measureUvRect(BuiltPrimitive& primitive, int32_t axis);

}  // namespace pl
