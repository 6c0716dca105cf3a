// Copies that cannot show are left out before the GPU sees them: each copy's
// bounding sphere (the model's sphere carried by the copy's placement) is held
// against the six planes of the view, and the copies wholly outside one of
// them are dropped. The rest keep their order, so whatever blends still blends
// in the same sequence. Pure CPU code; no GL, no allocation.
#pragma once

#include <cstdint>

namespace pl {

// What the copies are held against this frame. With cull off every copy is
// kept as it is.
struct CopyView {
    bool cull = false;
    float viewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    // A sphere holding every vertex the vertex stage can produce before a
    // copy's placement (after the user matrix), with any deformation in it.
    float center[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // How far past the left/right and bottom/top edges something may still
    // show, in normalised device units (wide points reach over the edge).
    float marginX = 0.0f, marginY = 0.0f;
};

// Whether the sphere of view, carried by placement (16 column-major floats, an
// affine matrix), may reach into the view. True for a placement that is not
// affine or holds a value that is not finite: such a copy is never dropped.
bool copyMayShow(const CopyView& view, const float* placement);

// Keeps, in order, the copies among texels[0 .. count) (kInstanceTexelsPerCopy
// RGBA texels each, as the instance texture holds them) that may show, moving
// them to the front; the copies left out follow them, also in order, so that
// all count copies stay at hand. The fifth texel's z of every kept copy becomes
// its original index minus its new one, so that the vertex stage can rebuild
// the copy's own index from the instance number. leftOut is room for count
// copies, used while sorting. Returns the count kept (0..count).
int32_t keepVisibleCopies(const CopyView& view, float* texels, int32_t count, float* leftOut);

}  // namespace pl
