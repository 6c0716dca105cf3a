// Motion state that lives from frame to frame in a plug-in instance: the
// model's spin, the copies' array spin and phases, the Face Front return and
// the Burst start. The per-frame update reads and advances it; parameter
// handling starts the Face Front return and the Burst on their rising edges.
#pragma once

namespace pl {

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kFaceFrontSeconds = 0.6f;

struct MotionState {
    float spinAngle[3] = {0.0f, 0.0f, 0.0f};  // model spin about X, Y, Z (radians, within ±2π)
    float arraySpinY = 0.0f, arraySpinZ = 0.0f;
    float flowPhase = 0.0f;
    float wavePhase = 0.0f;  // turns, within (-1, 1)
    float spinPhase = 0.0f;  // accumulated Random Spin
    float faceFrontTimer = 0.0f;  // seconds left of a Face Front return; 0 = none
    struct {
        float spinAngle[3] = {0.0f, 0.0f, 0.0f};
        float arraySpinY = 0.0f, arraySpinZ = 0.0f;
        float spinPhase = 0.0f;
    } faceFrontFrom;  // where the return started; it eases from here to 0
    double burstStart = -100.0;  // scene time of the last Burst; far past, so none plays at start
};

// Wraps an angle into [-π, π), keeping the direction of travel.
float wrapAngle(float radians);

// Face Front's rising edge: each spin angle absorbs its Rotate parameter
// (degrees), the array angles are wrapped, and the current angles and spin
// phase become the start of a 0.6 s return to the front. The caller zeroes
// the Rotate parameters and tells the host. Pure; no allocation.
void startFaceFront(MotionState& motion, const float rotateDegrees[3]);

// The two clocks of one frame: flowDt drives Flow, the wave and the wobble
// (0 while Freeze is on); spinDt drives every spin (0 while Freeze or Freeze
// Spin is on, and while a Face Front return runs).
struct MotionSteps {
    float flowDt = 0.0f;
    float spinDt = 0.0f;
};
MotionSteps motionSteps(const MotionState& motion, float dt, bool freeze, bool freezeSpin);

// The model's own spin for one frame. spinTurns: Spin X, Y, Z in turns per
// second; Bass Spin adds to Y on the beat. A running Face Front return then
// eases every spin angle, the array angles and the spin phase towards 0 over
// 0.6 s, and stops when its timer runs out.
void advanceModelSpin(MotionState& motion, const float spinTurns[3], float bassSpin, float beatPulse,
                      const MotionSteps& steps, float dt);

// A new model starts facing its own front: spin angles 0, no Face Front return.
void resetModelSpin(MotionState& motion);

// Burst's explode envelope at sceneTime: a fast rise over the first 15 % of
// Burst Time (at least 0.1 s), a slow fall over the rest, 0 outside.
float burstEnvelope(double sceneTime, double burstStart, float burstTime);

// The copies' phases for one frame: Flow, the wave (in turns, within ±1), the
// array spin (within ±2π) and the random spin.
struct CopyMotionParams {
    float flow = 0.0f;
    float waveSpeed = 0.0f;
    float arraySpinY = 0.0f, arraySpinZ = 0.0f;  // half turns per second
    float randomSpin = 0.0f;
};
void advanceCopyPhases(MotionState& motion, const CopyMotionParams& params, const MotionSteps& steps);

}  // namespace pl
