/*
 * Checks that angles wrap into the range from -π up to but not including π, and that starting a
 * face-front return folds Rotate into the spin and records the wrapped motion as its starting
 * point.
 */
#include "copies/motion_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(FaceFront, WrapsIntoMinusPiToPi) {
    // 5π + 0.5 loses three whole turns, 6π, to give -π + 0.5.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {kPi, -kPi}, {-kPi, -kPi}, {3.0f * kPi / 2.0f, -kPi / 2.0f},
        {-3.0f * kPi / 2.0f, kPi / 2.0f}, {5.0f * kPi + 0.5f, -kPi + 0.5f}, {1.0f, 1.0f},
    };
    for (auto [input, wrapped] : cases) EXPECT_NEAR(wrapAngle(input), wrapped, 1e-5f) << input;
}

TEST(FaceFront, AbsorbsRotateIntoSpinAndStartsTheReturn) {
    MotionState motion;
    motion.spinAngle[1] = 0.5f;
    motion.arraySpinZ = 7.0f;
    motion.spinPhase = 3.25f;
    const float rotate[3] = {0.0f, 90.0f, 0.0f};
    startFaceFront(motion, rotate);
    EXPECT_NEAR(motion.spinAngle[1], kPi / 2.0f + 0.5f, 1e-5f);
    EXPECT_EQ(motion.faceFrontFrom.spinAngle[1], motion.spinAngle[1]);
    EXPECT_EQ(motion.spinAngle[0], 0.0f);
    // 7 radians wraps to about 0.717, the same pose with less to unwind.
    EXPECT_NEAR(motion.arraySpinZ, 7.0f - 2.0f * kPi, 1e-5f);
    EXPECT_EQ(motion.faceFrontFrom.arraySpinZ, motion.arraySpinZ);
    EXPECT_EQ(motion.faceFrontFrom.spinPhase, 3.25f);
    EXPECT_EQ(motion.faceFrontTimer, 0.6f);
}

}  // namespace
}  // namespace pl
