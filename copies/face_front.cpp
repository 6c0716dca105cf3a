/*
 * Starts a face-front move: folds the Rotate angles into the spin angles, wraps these and the
 * array spins to within half a turn, records them as starting values and sets the timer.
 */
#include "copies/motion_state.h"

#include <cmath>
#include <numbers>

namespace pl {

float wrapAngle(float radians) {
    constexpr float pi = std::numbers::pi_v<float>;
    // For 270° the sum is 450°, the remainder 90° and the result -90°.
    float turned = std::fmod(radians + pi, 2.0f * pi);  // fmod keeps the sign
    if (turned < 0.0f) turned += 2.0f * pi;
    return turned - pi;
}

void startFaceFront(MotionState& motion, const float rotateDegrees[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        float angle = wrapAngle(rotateDegrees[axis] * kDegreesToRadians + motion.spinAngle[axis]);
        motion.spinAngle[axis] = angle;
        motion.faceFrontFrom.spinAngle[axis] = angle;
    }
    motion.arraySpinY = wrapAngle(motion.arraySpinY);
    motion.arraySpinZ = wrapAngle(motion.arraySpinZ);
    motion.faceFrontFrom.arraySpinY = motion.arraySpinY;
    motion.faceFrontFrom.arraySpinZ = motion.arraySpinZ;
    motion.faceFrontFrom.spinPhase = motion.spinPhase;
    motion.faceFrontTimer = kFaceFrontSeconds;
}

}  // namespace pl
