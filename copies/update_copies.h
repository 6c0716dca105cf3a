// The copies of one frame: the Multiply parameters and the motion state
// gathered into the layout settings, the layout run, the copy count limited by
// the triangle budget, every placement moved by Position X/Y/Z and written as
// five texels per copy, and the texels uploaded into the instance texture.
// Everything but the upload is plain CPU work; nothing allocates once the
// scratch exists. With a view to cull against, the copies wholly outside it
// are left out before the upload.
#pragma once

#include "copies/copy_layout.h"
#include "copies/motion_state.h"
#include "copies/visible_copies.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace pl {

inline constexpr uint64_t kPrimitiveBudget = 16000000;  // triangles + points drawn per frame, all copies

// Storage reused from frame to frame, sized for kMaxCopies when made.
struct CopyScratch {
    CopyScratch();
    std::vector<LayoutSlot> slots;
    std::vector<CopyPlacement> placements;
    std::vector<float> texels;  // kMaxCopies x kInstanceTexelsPerCopy RGBA texels
    std::vector<float> leftOut;  // as texels: the copies left out while they are sorted
    // Copies the budget kept this frame: those drawn first in texels, then
    // those left out as outside the view.
    int32_t placedCount = 0;
};

// What the copies read besides the parameters and the motion state.
struct CopyFrameInputs {
    float viewportWidth = 1.0f, viewportHeight = 1.0f;  // both above 0
    float bassEnvelope = 0.0f, beatPulse = 0.0f;
    bool modelLoaded = false;
    uint64_t triangleCount = 0, pointCount = 0;  // of the current model
    CopyView view;  // cull off: every copy the budget keeps is drawn
};

// The layout settings of this frame from the parameter values (one per
// parameter index) and the already advanced motion state.
MultiplySettings multiplySettingsFrom(const float* paramValues, const MotionState& motion,
                                      const CopyFrameInputs& inputs);

// How many copies a model of this size may have: about 16 million triangles
// and points over all copies; a model above that still gets one.
int32_t copyBudget(bool modelLoaded, uint64_t triangleCount, uint64_t pointCount);

// Advances the copy phases, lays the copies out and writes the texels of the
// copies kept by the budget into scratch.texels (their count in
// scratch.placedCount), then moves those that may show in inputs.view, in
// order, to the front. Returns the count that may show: 1..1024 without
// culling, 0..1024 with it.
int32_t placeCopies(const float* paramValues, MotionState& motion, const MotionSteps& steps,
                    const CopyFrameInputs& inputs, CopyScratch& scratch);

// placeCopies, then the texels uploaded as one row at x = 0 of instanceTexture
// (RGBA32F, kMaxCopies x 5 texels wide). Returns the copy count; nothing is
// uploaded when it is 0.
// [GL thread] Leaves texture unit 0 active with no texture bound.
int32_t updateCopies(const float* paramValues, MotionState& motion, const MotionSteps& steps,
                     const CopyFrameInputs& inputs, CopyScratch& scratch, GLuint instanceTexture);

}  // namespace pl
