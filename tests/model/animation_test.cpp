// Animation sampling on hand-made channels whose answers are worked out by
// hand: the three interpolations, the ends of the key range, the loop clock,
// and what broken files may hold.
#include "model/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pl {
namespace {

constexpr float kS45 = 0.70710678f;  // sin and cos of 45 degrees

enum : int32_t { kT = 0, kR = 1, kS = 2 };
enum : int32_t { kLinear = 0, kStep = 1, kCubic = 2 };

// A model of two nodes (node 1 a child of node 0) with one animation of one channel.
BuiltModel modelWith(const AnimationChannel& channel, float duration = 2.0f) {
    BuiltModel model;
    model.nodes.resize(2);
    model.nodes[1].parent = 0;
    model.nodes[1].translation[0] = 1.0f;
    model.nodeOrder = {0, 1};
    ImportedAnimation animation;
    animation.name = "Test";
    animation.duration = duration;
    animation.channels.push_back(channel);
    model.animations.push_back(animation);
    return model;
}

AnimationChannel channelOf(int32_t path, int32_t interpolation, std::vector<float> times, std::vector<float> values,
                           int32_t node = 0) {
    AnimationChannel channel;
    channel.node = node;
    channel.path = path;
    channel.interpolation = interpolation;
    channel.times = std::move(times);
    channel.values = std::move(values);
    return channel;
}

const float* sampled(const std::vector<ImportedNode>& nodes, int32_t path, int node = 0) {
    const ImportedNode& n = nodes[node];
    return path == kT ? n.translation : path == kR ? n.rotation : n.scale;
}

TEST(Animation, SamplesKeysAsWorkedOutByHand) {
    struct Case {
        const char* name;
        AnimationChannel channel;
        float time;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"step holds the earlier key", channelOf(kT, kStep, {0, 1}, {0, 0, 0, 2, 4, 6}), 0.9f, {0, 0, 0}},
        {"step at the later key", channelOf(kT, kStep, {0, 1}, {0, 0, 0, 2, 4, 6}), 1.0f, {2, 4, 6}},
        {"linear midpoint", channelOf(kS, kLinear, {0, 1}, {1, 1, 1, 3, 5, 7}), 0.5f, {2, 3, 4}},
        {"linear a quarter of the way", channelOf(kT, kLinear, {1, 3}, {0, 0, 0, 4, 8, -4}), 1.5f, {1, 2, -1}},
        {"before the first key", channelOf(kT, kLinear, {0.5f, 1}, {1, 2, 3, 4, 5, 6}), 0.1f, {1, 2, 3}},
        {"after the last key", channelOf(kT, kLinear, {0.5f, 1}, {1, 2, 3, 4, 5, 6}), 9.0f, {4, 5, 6}},
        {"a single key holds", channelOf(kT, kLinear, {0.7f}, {7, 8, 9}), 0.1f, {7, 8, 9}},
        // Half way from no turn to half a turn about Y: a quarter turn.
        {"slerp at a quarter turn", channelOf(kR, kLinear, {0, 1}, {0, 0, 0, 1, 0, 1, 0, 0}), 0.5f,
         {0, kS45, 0, kS45}},
        // q and -q are the same turn: the way from 0 to 20 degrees (given as its
        // negative) passes 10 degrees, not the long way round.
        {"rotation keys on opposite hemispheres turn the short way",
         channelOf(kR, kLinear, {0, 1}, {0, 0, 0, 1, 0, -0.17364818f, 0, -0.98480775f}), 0.5f,
         {0, 0.08715574f, 0, 0.9961947f}},
        // Hermite: v0 0, out-tangent 1; v1 4, in-tangent -2; h 2, u 0.5:
        // 0 + 2 x 1 x 0.125 + 4 x 0.5 + 2 x (-2) x (-0.125) = 2.75.
        {"cubic spline with known tangents",
         channelOf(kT, kCubic, {0, 2}, {0, 0, 0, 0, 0, 0, 1, 0, 0, -2, 0, 0, 4, 0, 0, 0, 0, 0}), 1.0f,
         {2.75f, 0, 0}},
        // Zero tangents: the smoothstep ease, 0.15625 of the way at u = 0.25.
        {"cubic spline with zero tangents eases",
         channelOf(kT, kCubic, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}), 0.25f,
         {1.25f, 0, 0}},
        {"a quaternion that is not of unit length is normalised", channelOf(kR, kStep, {0}, {0, 0, 0, 2}), 0.0f,
         {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltModel model = modelWith(c.channel);
        std::vector<ImportedNode> nodes;
        sampleAnimation(model, 0, c.time, nodes);
        const float* value = sampled(nodes, c.channel.path);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(value[i], c.expected[i], 1e-5f) << i;
        EXPECT_FALSE(nodes[0].hasMatrix);
    }
}

TEST(Animation, ClockLoopsPlaysBackwardsAndStartsAtTheOffset) {
    struct Case {
        const char* name;
        float clock, speed, offset, duration, flowDt, time;
    };
    const Case cases[] = {
        {"plays", 0.0f, 1.0f, 0.0f, 2.0f, 0.5f, 0.5f},
        {"loops by the duration", 2.25f, 1.0f, 0.0f, 2.0f, 0.25f, 0.5f},
        {"twice the speed", 0.0f, 2.0f, 0.0f, 2.0f, 0.5f, 1.0f},
        {"backwards wraps at 0", 0.0f, -1.0f, 0.0f, 2.0f, 0.5f, 1.5f},
        {"the offset starts half way", 0.0f, 1.0f, 0.5f, 2.0f, 0.0f, 1.0f},
        {"offset and backwards", 0.0f, -1.0f, 0.5f, 2.0f, 1.5f, 1.5f},
        {"frozen: flowDt 0 holds", 0.75f, 1.0f, 0.0f, 2.0f, 0.0f, 0.75f},
        {"a zero-length animation stays at 0", 0.0f, 1.0f, 0.3f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float clock = c.clock;
        EXPECT_NEAR(animationTime(clock, c.speed, c.offset, c.duration, c.flowDt), c.time, 1e-5f);
    }
}

TEST(Animation, ChoiceZeroIsTheRestPoseAndAChoicePastTheListPlaysTheFirst) {
    EXPECT_EQ(animationIndex(0, 3), -1);
    EXPECT_EQ(animationIndex(1, 3), 0);
    EXPECT_EQ(animationIndex(3, 3), 2);
    EXPECT_EQ(animationIndex(4, 3), 0);
    EXPECT_EQ(animationIndex(1, 0), -1);
    EXPECT_EQ(animationIndex(-2, 3), -1);
}

TEST(Animation, PoseMovesChildrenWithTheirParentAndRestPoseStaysPut) {
    // Node 0 moves from x 0 to x 2 over 2 s; node 1 sits 1 to its right.
    const BuiltModel model = modelWith(channelOf(kT, kLinear, {0, 2}, {0, 0, 0, 2, 0, 0}));
    PoseScratch scratch;
    float clock = 0.0f;
    EXPECT_EQ(poseModel(model, 1, 1.0f, 0.0f, 0.5f, clock, scratch), 0);
    EXPECT_NEAR(scratch.world[0].m[12], 0.5f, 1e-6f);
    EXPECT_NEAR(scratch.world[1].m[12], 1.5f, 1e-6f);
    EXPECT_EQ(poseModel(model, 0, 1.0f, 0.0f, 0.5f, clock, scratch), -1);
    EXPECT_EQ(scratch.world[0].m[12], 0.0f);
    EXPECT_EQ(scratch.world[1].m[12], 1.0f);
    EXPECT_EQ(clock, 0.5f) << "the rest pose does not move the clock";
}

TEST(Animation, WhatBrokenFilesHoldGivesASoundPose) {
    struct Case {
        const char* name;
        AnimationChannel channel;
        float time;
        std::vector<float> expected;  // node 0's translation
    };
    const Case cases[] = {
        {"a channel on a node that does not exist", channelOf(kT, kLinear, {0, 1}, {5, 5, 5, 6, 6, 6}, 7), 0.5f,
         {0, 0, 0}},
        {"a channel on a negative node", channelOf(kT, kLinear, {0, 1}, {5, 5, 5, 6, 6, 6}, -1), 0.5f, {0, 0, 0}},
        {"a channel without keys", channelOf(kT, kLinear, {}, {}), 0.5f, {0, 0, 0}},
        {"fewer values than keys", channelOf(kT, kLinear, {0, 1}, {5, 5, 5}), 0.5f, {0, 0, 0}},
        {"repeated key times", channelOf(kT, kLinear, {0, 1, 1, 2}, {0, 0, 0, 2, 0, 0, 4, 0, 0, 6, 0, 0}), 1.5f,
         {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltModel model = modelWith(c.channel);
        std::vector<ImportedNode> nodes;
        sampleAnimation(model, 0, c.time, nodes);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(nodes[0].translation[i], c.expected[i], 1e-5f) << i;
    }
    // Keys out of order: whatever pair the search lands on, the value stays
    // between the keys' values and finite.
    const BuiltModel shuffled = modelWith(channelOf(kT, kLinear, {0, 2, 1, 3}, {0, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 0}));
    for (float t = 0.0f; t <= 3.0f; t += 0.125f) {
        std::vector<ImportedNode> nodes;
        sampleAnimation(shuffled, 0, t, nodes);
        EXPECT_GE(nodes[0].translation[0], 0.0f) << t;
        EXPECT_LE(nodes[0].translation[0], 3.0f) << t;
    }
}

TEST(Animation, JointMatricesTreatMissingJointsAndBindsAsIdentity) {
    std::vector<Matrix4> world(2);
    world[1].m[12] = 3.0f;
    ImportedSkin skin;
    skin.joints = {1, 9, 1};
    Matrix4 bind;
    bind.m[13] = -2.0f;
    skin.inverseBindMatrices = {bind, bind};  // the third joint has none
    std::vector<Matrix4> joints;
    jointMatrices(skin, world, joints);
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_EQ(joints[0].m[12], 3.0f);
    EXPECT_EQ(joints[0].m[13], -2.0f);
    EXPECT_EQ(joints[1].m[12], 0.0f) << "a joint node out of range counts as the identity";
    EXPECT_EQ(joints[1].m[13], -2.0f);
    EXPECT_EQ(joints[2].m[12], 3.0f);
    EXPECT_EQ(joints[2].m[13], 0.0f) << "a missing inverse bind counts as the identity";
}

}  // namespace
}  // namespace pl
