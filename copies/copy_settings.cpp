/*
 * Turns the parameter array, the motion phases and the frame's inputs into the MultiplySettings
 * the layouts read, with counts rounded and some angles put into radians, and works out how many
 * copies the primitive budget allows.
 */
#include "copies/update_copies.h"

#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

// Nearest whole number, halves away from zero, kept within int range.
int32_t nearestInt(float value) {
    const float rounded = std::round(value);
    // Written as a negated comparison because NaN fails every comparison; it ends here instead of
    // reaching the integer cast, which is undefined for NaN.
    if (!(rounded > -1.0e6f)) return -1000000;  // also NaN
    if (rounded > 1.0e6f) return 1000000;
    return static_cast<int32_t>(rounded);
}

}  // namespace

MultiplySettings multiplySettingsFrom(const float* v, const MotionState& motion, const CopyFrameInputs& inputs) {
    MultiplySettings s;
    s.mode = std::clamp(nearestInt(v[kMultiply]), 0, 14);
    s.copies = nearestInt(v[kCopies]);
    s.columns = nearestInt(v[kColumns]);
    s.rows = nearestInt(v[kRows]);
    s.layers = nearestInt(v[kLayers]);
    s.spacing = v[kSpacing];
    s.rowGap = v[kRowGap];
    s.taper = v[kTaper];
    s.fitInFrame = v[kFitInFrame] > 0.5f;
    s.align = v[kAlign] > 0.5f;
    s.rotateStep = v[kRotateStep];
    s.randomRotate = v[kRandomRotate];
    s.randomSize = v[kRandomSize];
    s.wave = v[kWave];
    s.hueSpread = v[kHueSpread];
    s.aspect = inputs.viewportWidth / inputs.viewportHeight;
    s.cameraDistance = v[kDistance];
    const float halfFov = v[kFieldOfView] * 0.5f * kDegreesToRadians;
    // Dividing by the scale gives model units: a 90° field of view at distance 4.5 shows 4.5 units
    // each way, or 2.25 at scale 2.
    s.viewHalfHeight = std::max(std::tan(halfFov) * (v[kDistance] - v[kPositionZ]), 0.05f) / std::max(v[kScale], 0.05f);
    s.tilt = v[kTilt] * kDegreesToRadians;
    s.arraySpinY = motion.arraySpinY;
    s.arraySpinZ = motion.arraySpinZ;
    // A nonzero spin setting counts even while its angle is still 0, so Fit In Frame allows for
    // the turning from the first frame.
    s.arrayMoving = motion.arraySpinY != 0.0f || motion.arraySpinZ != 0.0f || v[kArraySpinY] != 0.0f ||
                    v[kArraySpinZ] != 0.0f;
    s.flowPhase = motion.flowPhase;
    s.wavePhase = motion.wavePhase;
    s.spinPhase = motion.spinPhase;
    s.spread = 1.0f + 1.2f * v[kBassSpread] * std::min(inputs.bassEnvelope, 1.0f);
    s.extraCopies = nearestInt(v[kBassCopies] * inputs.beatPulse);
    return s;
}

int32_t copyBudget(bool modelLoaded, uint64_t triangleCount, uint64_t pointCount) {
    if (!modelLoaded) return static_cast<int32_t>(kPrimitiveBudget);
    const uint64_t primitives = triangleCount + pointCount;
    // A model of exactly the budget still gets one copy; one primitive more gives 0.
    if (primitives > kPrimitiveBudget) return 0;
    return static_cast<int32_t>(kPrimitiveBudget / std::max<uint64_t>(primitives, 1));
}

}  // namespace pl
