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

}  // namespace pl
