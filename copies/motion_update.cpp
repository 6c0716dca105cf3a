/*
 * Turns per-second rates into the angles and phases of one MotionState, and shapes the Burst
 * envelope from scene time alone. Both advance functions take the MotionSteps of the frame. Take
 * those steps before advanceModelSpin: that call may run the return's timer down to 0, and steps
 * taken afterwards would let the array spin move in the return's last frame.
 */
#include "copies/motion_state.h"

#include <cmath>
#include <numbers>

namespace pl {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float smoothstep01(float x) { return x * x * (3.0f - 2.0f * x); }

}  // namespace

MotionSteps motionSteps(const MotionState& motion, float dt, bool freeze, bool freezeSpin) {
    MotionSteps steps;
    steps.flowDt = freeze ? 0.0f : dt;
    // A running return writes the array angles and spinPhase itself, so advanceCopyPhases must add
    // nothing on top of them.
    steps.spinDt = (freeze || freezeSpin || motion.faceFrontTimer > 0.0f) ? 0.0f : dt;
    return steps;
}

void advanceModelSpin(MotionState& motion, const float spinTurns[3], float bassSpin, float beatPulse,
                      const MotionSteps& steps, float dt) {
    const float rates[3] = {spinTurns[0], spinTurns[1] + 1.6f * bassSpin * beatPulse, spinTurns[2]};
    // fmod keeps the sign, so a spin keeps its direction across the wrap.
    for (int axis = 0; axis < 3; ++axis)
        motion.spinAngle[axis] = std::fmod(motion.spinAngle[axis] + steps.spinDt * rates[axis] * kTwoPi, kTwoPi);

    if (motion.faceFrontTimer > 0.0f) {
        // The timer runs on dt, not on the steps, so a return finishes even under Freeze. With 0.3
        // s left k is 0.5; at 0 it is exactly 0.
        motion.faceFrontTimer = std::fmax(motion.faceFrontTimer - dt, 0.0f);
        const float k = 1.0f - smoothstep01(1.0f - motion.faceFrontTimer / kFaceFrontSeconds);
        for (int axis = 0; axis < 3; ++axis) motion.spinAngle[axis] = motion.faceFrontFrom.spinAngle[axis] * k;
        motion.arraySpinY = motion.faceFrontFrom.arraySpinY * k;
        motion.arraySpinZ = motion.faceFrontFrom.arraySpinZ * k;
        motion.spinPhase = motion.faceFrontFrom.spinPhase * k;
    }
}

void resetModelSpin(MotionState& motion) {
    motion.spinAngle[0] = motion.spinAngle[1] = motion.spinAngle[2] = 0.0f;
    // With the timer still running, the next advanceModelSpin would overwrite the zeroes from
    // faceFrontFrom.
    motion.faceFrontTimer = 0.0f;
}

float burstEnvelope(double sceneTime, double burstStart, float burstTime) {
    const double x = (sceneTime - burstStart) / std::fmax(burstTime, 0.1f);
    // Written as a negated range test so that a NaN also gives 0. With burstTime 2 the envelope
    // peaks at 0.3 s and is back to 0 at 2 s.
    if (!(x >= 0.0 && x <= 1.0)) return 0.0f;
    const float xf = static_cast<float>(x);
    if (xf < 0.15f) return smoothstep01(xf / 0.15f);
    return 1.0f - smoothstep01((xf - 0.15f) / 0.85f);
}

void advanceCopyPhases(MotionState& motion, const CopyMotionParams& params, const MotionSteps& steps) {
    constexpr float pi = std::numbers::pi_v<float>;
    motion.flowPhase += params.flow * steps.flowDt * 2.0f;
    // The wave keeps drifting at 0.05 turns per second when waveSpeed is 0.
    const float wave = motion.wavePhase + (1.5f * params.waveSpeed + 0.05f) * steps.flowDt;
    motion.wavePhase = wave - std::trunc(wave);  // the fraction, sign kept
    motion.arraySpinY = std::fmod(motion.arraySpinY + steps.spinDt * pi * params.arraySpinY, kTwoPi);
    motion.arraySpinZ = std::fmod(motion.arraySpinZ + steps.spinDt * pi * params.arraySpinZ, kTwoPi);
    motion.spinPhase += steps.spinDt * params.randomSpin * 0.6f;
}

}  // namespace pl
