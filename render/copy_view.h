// The view the frame's copies are culled against (copies/visible_copies.h):
// one sphere around everything the vertex stage can draw of the current model
// before a copy's placement, from each record's own sphere, its fit-and-node
// matrix, the deformations of this frame (explode, twist, wobble) and the user
// matrix. Pure CPU code, no GL, no allocation.
#pragma once

#include "copies/visible_copies.h"
#include "model/built_model.h"
#include "render/scene_setup.h"

#include <span>

namespace pl {

// The frame's copy view, or one with cull off when no sound sphere exists:
// a skinned record, a record without a measured sphere (point sets, a loaded
// model whose derived sets are still coming) or a value that is not finite,
// and while the environment holds PL_DRAW_EVERY_COPY (for comparisons).
// paramValues holds one value per parameter index; nodeWorld this frame's node
// matrices (may be empty); the viewport is in pixels, both above 0.
CopyView copyViewFor(const BuiltModel& model, const SceneSetup& scene, const float* paramValues,
                     std::span<const Matrix4> nodeWorld, float viewportWidth, float viewportHeight);

}  // namespace pl
