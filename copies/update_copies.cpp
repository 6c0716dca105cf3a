/*
 * Turns one frame's parameter values into a row of per-copy texels for the GPU. Phases advance
 * first, the layout fills the scratch placements from them, the budget cuts that list, and culling
 * reorders the texels in place so that the upload takes just the front of the buffer.
 */
#include "copies/update_copies.h"

#include "params/param_table.h"

#include <algorithm>

namespace pl {

CopyScratch::CopyScratch() {
    slots.reserve(kMaxCopies);
    placements.reserve(kMaxCopies);
    texels.resize(static_cast<size_t>(kMaxCopies) * kInstanceTexelsPerCopy * 4);
    // As large as texels, since culling may drop every copy.
    leftOut.resize(texels.size());
}

int32_t placeCopies(const float* v, MotionState& motion, const MotionSteps& steps, const CopyFrameInputs& inputs,
                    CopyScratch& scratch) {
    CopyMotionParams phases;
    phases.flow = v[kFlow];
    phases.waveSpeed = v[kWaveSpeed];
    phases.arraySpinY = v[kArraySpinY];
    phases.arraySpinZ = v[kArraySpinZ];
    phases.randomSpin = v[kRandomSpin];
    // Must precede the layout, which reads the advanced phases from motion.
    advanceCopyPhases(motion, phases, steps);

    layoutCopies(multiplySettingsFrom(v, motion, inputs), scratch.slots, scratch.placements);

    const int32_t budget = copyBudget(inputs.modelLoaded, inputs.triangleCount, inputs.pointCount);
    const int32_t count = std::min({static_cast<int32_t>(scratch.placements.size()), std::max(budget, 1), kMaxCopies});
    const float position[3] = {v[kPositionX], v[kPositionY], v[kPositionZ]};
    float* out = scratch.texels.data();
    for (int32_t i = 0; i < count; ++i) {
        const CopyPlacement& copy = scratch.placements[static_cast<size_t>(i)];
        // A translation applied after the placement: each column moves by its w.
        for (int column = 0; column < 4; ++column) {
            // For an affine placement w is 0 in the first three columns and 1 in the last, so just
            // the translation shifts.
            const float* c = &copy.matrix[column * 4];
            *out++ = c[0] + c[3] * position[0];
            *out++ = c[1] + c[3] * position[1];
            *out++ = c[2] + c[3] * position[2];
            *out++ = c[3];
        }
        *out++ = copy.hue;
        *out++ = copy.seed;
        *out++ = 0.0f;
        *out++ = 0.0f;
    }
    scratch.placedCount = std::max(count, 1);
    // With culling, if copies 0 and 2 of three stay, copy 2 moves to slot 1 and its zeroed z
    // becomes 1.
    return keepVisibleCopies(inputs.view, scratch.texels.data(), scratch.placedCount, scratch.leftOut.data());
}

int32_t updateCopies(const float* v, MotionState& motion, const MotionSteps& steps, const CopyFrameInputs& inputs,
                     CopyScratch& scratch, GLuint instanceTexture) {
    const int32_t count = placeCopies(v, motion, steps, inputs, scratch);
    if (count == 0) return 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, instanceTexture);
    // Three copies upload 15 texels; those beyond keep older data.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, count * kInstanceTexelsPerCopy, 1, GL_RGBA, GL_FLOAT, scratch.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return count;
}

}  // namespace pl
