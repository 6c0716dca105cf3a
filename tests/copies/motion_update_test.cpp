/*
 * Steps the motion functions by hand with fixed time steps and compares the resulting phases,
 * angles and copy counts with values worked out on paper. motionSteps turns a frame's time into
 * one step for flow and one for spin, and the advance functions add those steps to a MotionState
 * that carries over from call to call, so the order of calls within a test matters. The last two
 * tests cover how many copies a triangle load allows and the texels that placeCopies writes.
 */
#include "copies/motion_state.h"
#include "copies/update_copies.h"
#include "params/param_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Starts from the table's own defaults, indexed like the parameter ids, so a test sets just the
// values it is about.
std::array<float, kParamCount> defaultValues() {
    std::array<float, kParamCount> values{};
    for (uint32_t i = 0; i < kParamCount; ++i) values[i] = paramTable[i].defaultValue;
    return values;
}

// The first flag stops both steps and the second stops spin alone. A running face-front timer also
// holds spin while flow goes on, since the ease itself drives the angles during that time.
TEST(MotionUpdate, FreezeStopsFlowAndSpinsFreezeSpinOnlySpinsAndFaceFrontHoldsSpin) {
    MotionState motion;
    EXPECT_EQ(motionSteps(motion, 0.02f, false, false).flowDt, 0.02f);
    EXPECT_EQ(motionSteps(motion, 0.02f, false, false).spinDt, 0.02f);
    EXPECT_EQ(motionSteps(motion, 0.02f, true, false).flowDt, 0.0f);
    EXPECT_EQ(motionSteps(motion, 0.02f, true, false).spinDt, 0.0f);
    EXPECT_EQ(motionSteps(motion, 0.02f, false, true).flowDt, 0.02f);
    EXPECT_EQ(motionSteps(motion, 0.02f, false, true).spinDt, 0.0f);
    motion.faceFrontTimer = 0.3f;
    EXPECT_EQ(motionSteps(motion, 0.02f, false, false).spinDt, 0.0f);
    EXPECT_EQ(motionSteps(motion, 0.02f, false, false).flowDt, 0.02f);
}

// The wrap drops whole turns but keeps the direction: Y stays at -0.75 turns and does not become
// +0.25, while Z goes from 1.5 to 0.5.
TEST(MotionUpdate, SpinAccumulatesInTurnsPerSecondAndKeepsItsSignAcrossTheWrap) {
    MotionState motion;
    const float spin[3] = {0.25f, -0.5f, 1.0f};
    MotionSteps steps{0.1f, 0.1f};
    for (int i = 0; i < 15; ++i) advanceModelSpin(motion, spin, 0.0f, 0.0f, steps, 0.1f);
    // 1.5 s: X turned 0.375 turns, Y -0.75 turns, Z 1.5 turns (wrapped to 0.5).
    EXPECT_NEAR(motion.spinAngle[0], 0.375f * 2.0f * kPi, 1e-4f);
    EXPECT_NEAR(motion.spinAngle[1], -0.75f * 2.0f * kPi, 1e-4f);
    EXPECT_NEAR(motion.spinAngle[2], 0.5f * 2.0f * kPi, 1e-4f);
    // Bass Spin adds 1.6 x its value x the beat pulse to Y.
    MotionState beat;
    const float still[3] = {0.0f, 0.0f, 0.0f};
    // 1.6 x 0.5 x 1.0 gives 0.8 turns per second, so one 0.1 s step turns Y by 0.08 turns.
    advanceModelSpin(beat, still, 0.5f, 1.0f, steps, 0.1f);
    EXPECT_NEAR(beat.spinAngle[1], 0.1f * 0.8f * 2.0f * kPi, 1e-5f);
}

TEST(MotionUpdate, FaceFrontEasesFromTheSavedAnglesToZeroInPointSixSeconds) {
    MotionState motion;
    motion.spinAngle[1] = 0.5f;
    motion.arraySpinY = 1.0f;
    motion.spinPhase = 2.0f;
    const float rotate[3] = {0.0f, 90.0f, 0.0f};
    // Rotate is in degrees and the spin angles in radians. The start folds the 90 degrees into the
    // saved Y angle, so the ease begins at pi/2 + 0.5.
    startFaceFront(motion, rotate);
    const float from = kPi / 2.0f + 0.5f;
    // A non-zero spin shows that the ease holds it back: any spin that leaked in would shift the
    // angles checked below.
    const float spin[3] = {0.0f, 0.1f, 0.0f};
    // Half way: smoothstep(0.5) = 0.5, so half the saved angle is left.
    for (int i = 0; i < 3; ++i) advanceModelSpin(motion, spin, 0.0f, 0.0f, motionSteps(motion, 0.1f, false, false), 0.1f);
    EXPECT_NEAR(motion.faceFrontTimer, 0.3f, 1e-5f);
    EXPECT_NEAR(motion.spinAngle[1], from * 0.5f, 1e-4f);
    EXPECT_NEAR(motion.arraySpinY, 0.5f, 1e-4f);
    EXPECT_NEAR(motion.spinPhase, 1.0f, 1e-4f);
    // A step of 0.5 s overshoots the 0.3 s left. The timer must stop at exactly 0, and because
    // motionSteps read it while it was still running, the surplus 0.2 s is not spent on spin.
    advanceModelSpin(motion, spin, 0.0f, 0.0f, motionSteps(motion, 0.5f, false, false), 0.5f);
    EXPECT_EQ(motion.faceFrontTimer, 0.0f);
    EXPECT_NEAR(motion.spinAngle[1], 0.0f, 1e-4f);
    // Spin resumes on the next frame.
    advanceModelSpin(motion, spin, 0.0f, 0.0f, motionSteps(motion, 0.1f, false, false), 0.1f);
    // With the timer at 0 the spin step is the full 0.1 s again: 0.1 turns per second gives 0.01
    // turns.
    EXPECT_NEAR(motion.spinAngle[1], 0.01f * 2.0f * kPi, 1e-4f);
}

TEST(MotionUpdate, BurstEnvelopeRisesFastFallsSlowlyAndIsZeroOutside) {
    struct Case {
        double time;
        float burstTime, envelope;
    };
    // The rise takes 0.15 of the burst time and the fall the other 0.85, so with 1 s the fall is
    // half done at 0.15 + 0.425 = 0.575 s.
    const Case cases[] = {
        {9.99, 1.0f, 0.0f},      // before the event
        {10.0, 1.0f, 0.0f},      // its start
        {10.075, 1.0f, 0.5f},    // half the rise
        {10.15, 1.0f, 1.0f},     // the peak, 0.15 of the way
        {10.575, 1.0f, 0.5f},    // half the fall
        {11.0, 1.0f, 0.0f},      // the end
        {11.01, 1.0f, 0.0f},     // after
        {10.015, 0.05f, 1.0f},   // Burst Time 0.05 acts as 0.1: the peak at 15 ms
    };
    for (const Case& c : cases) EXPECT_NEAR(burstEnvelope(c.time, 10.0, c.burstTime), c.envelope, 1e-3f) << c.time;
    // An event time of -100 puts time 0 long after the 1.2 s burst has ended.
    EXPECT_EQ(burstEnvelope(0.0, -100.0, 1.2f), 0.0f) << "no burst at start-up";
}

TEST(MotionUpdate, CopyPhasesFlowWaveAndSpin) {
    MotionState motion;
    CopyMotionParams params;
    params.flow = 0.5f;
    params.waveSpeed = 1.0f;
    params.arraySpinY = 1.0f;
    params.randomSpin = 0.5f;
    // Half a second at these settings is a quarter turn of the array, so an Array Spin of 1 means
    // half a turn per second.
    advanceCopyPhases(motion, params, MotionSteps{0.5f, 0.5f});
    EXPECT_NEAR(motion.flowPhase, 0.5f, 1e-6f);
    EXPECT_NEAR(motion.wavePhase, 0.775f, 1e-6f);   // (1.5 + 0.05) x 0.5
    EXPECT_NEAR(motion.arraySpinY, kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(motion.spinPhase, 0.15f, 1e-6f);
    // Flow and wave run on flowDt and go on here, while both spins would need spinDt. The wave
    // reaches 1.55 and wraps to 0.55; the flow phase reaches 1.0 and is not wrapped.
    advanceCopyPhases(motion, params, MotionSteps{0.5f, 0.0f});
    EXPECT_NEAR(motion.wavePhase, 0.55f, 1e-5f) << "the wave keeps only its fraction";
    EXPECT_NEAR(motion.arraySpinY, kPi / 2.0f, 1e-6f) << "no spin without spinDt";
    EXPECT_NEAR(motion.flowPhase, 1.0f, 1e-6f);
}

// The budget is 16,000,000 triangles divided by the model's count, rounded down: 16,000,000 / 12
// gives 1,333,333. A count of 0 must not divide by zero and yields the whole budget.
TEST(CopyBudget, HeavyModelsGetFewerCopiesNeverNone) {
    EXPECT_EQ(copyBudget(true, 100000, 0), 160);
    EXPECT_EQ(copyBudget(true, 12, 0), 1333333);
    EXPECT_EQ(copyBudget(true, 0, 0), 16000000);
    EXPECT_EQ(copyBudget(true, 16000000, 0), 1);
    EXPECT_EQ(copyBudget(true, 16000000, 1000000), 0);  // the caller still draws one
    EXPECT_EQ(copyBudget(false, 0, 0), 16000000);
}

TEST(PlaceCopies, BudgetCapAndPositionMoveTheTexels) {
    std::array<float, kParamCount> values = defaultValues();
    values[kMultiply] = kMultiplyGrid;
    values[kColumns] = 16.0f;
    values[kRows] = 16.0f;
    values[kLayers] = 24.0f;
    values[kPositionX] = 0.5f;
    values[kPositionY] = -1.0f;
    values[kPositionZ] = 2.0f;
    MotionState motion;
    CopyScratch scratch;
    CopyFrameInputs inputs;
    inputs.viewportWidth = 1280.0f;
    inputs.viewportHeight = 720.0f;
    inputs.modelLoaded = true;
    inputs.triangleCount = 12;
    // The grid asks for 16 x 16 x 24 = 6144 copies and 12 triangles would allow them all, so the
    // limit here is the room in the instance texture.
    EXPECT_EQ(placeCopies(values.data(), motion, MotionSteps{}, inputs, scratch), 1024) << "copies clamp to 1024";
    inputs.triangleCount = 100000;
    EXPECT_EQ(placeCopies(values.data(), motion, MotionSteps{}, inputs, scratch), 160);
    // One copy is already over the budget, which comes to 0, yet one is still placed so the model
    // never vanishes.
    inputs.triangleCount = 17000000;
    EXPECT_EQ(placeCopies(values.data(), motion, MotionSteps{}, inputs, scratch), 1);

    // Multiply off: one identity placement moved by Position X/Y/Z, hue 0, seed 0.
    values[kMultiply] = kMultiplyOff;
    ASSERT_EQ(placeCopies(values.data(), motion, MotionSteps{}, inputs, scratch), 1);
    // The matrix is stored column by column, so the position sits at floats 12 to 14, followed by
    // the texel with hue and seed.
    const float expected[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, -1.0f, 2.0f, 1, 0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(scratch.texels[i], expected[i]) << i;
}

}  // namespace
}  // namespace pl
