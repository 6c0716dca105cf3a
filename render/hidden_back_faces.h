// Whether a record's back faces can show in this frame's picture. Double Sided
// draws both sides, but a closed surface wound outward, seen from outside and
// opaque in front, hides its back faces behind its front faces in any case:
// culling them then leaves the picture as it is and saves the rasteriser half
// of the triangles. Pure CPU code, no GL.
#pragma once

#include "model/built_model.h"
#include "render/scene_setup.h"

namespace pl {

// The geometric half: the surface is closed and wound outward, placed by
// userFitNode (user matrix times the record's fit-and-node matrix; copies
// standing in place) without flattening it, and wholly beyond the camera's
// near plane, so the camera is outside it and nothing is cut open. The caller
// checks what the fragments may do (opaque, depth-tested, undisplaced).
bool backFacesOutOfSight(const SurfaceClosure& closure, const Matrix4& userFitNode, const SceneSetup& scene);

}  // namespace pl
