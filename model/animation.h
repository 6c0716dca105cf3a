// glTF animation on the frame thread: the chosen animation sampled at the
// animation clock into a working copy of the model's nodes (step, linear and
// cubic-spline keys; rotations along the shorter arc), the node world
// matrices, and each skin's joint matrices. Pure CPU code; once the working
// storage has grown to the model's size nothing allocates.
#pragma once

#include "model/built_model.h"

#include <cstdint>
#include <vector>

namespace pl {

// The animation an Animation choice plays: choice 0 is the rest pose (-1);
// choice k plays animation k - 1; a choice past the list plays the first one,
// or the rest pose when the model has none.
int32_t animationIndex(int32_t choice, size_t animationCount);

// Advances animClock by speed x flowDt and returns the time to sample in a
// loop of duration seconds, started offset x duration in (a negative speed
// plays backwards and wraps). A duration of 0 (or less) gives 0.
float animationTime(float& animClock, float speed, float offset, float duration, float flowDt);

// Copies the model's node transforms into nodes (names are not copied) and
// applies the channels of animation index at time; an index out of range
// leaves the rest pose. Channels on missing nodes or without keys are skipped.
void sampleAnimation(const BuiltModel& model, int32_t index, float time, std::vector<ImportedNode>& nodes);

// Joint matrices of one skin: world(joint node) x inverse bind, where a
// joint node out of range and a missing inverse bind count as the identity.
// joints is resized to the skin's joint count.
void jointMatrices(const ImportedSkin& skin, const std::vector<Matrix4>& world, std::vector<Matrix4>& joints);

// Working storage of the pose, kept between frames.
struct PoseScratch {
    std::vector<ImportedNode> nodes;  // the sampled nodes
    std::vector<Matrix4> world;       // one world matrix per node
    std::vector<Matrix4> joints;      // the joint matrices of the skin in hand
};

// The frame's animation step up to the joint upload: picks the animation,
// moves the clock (flowDt is 0 while Freeze is on), samples, and fills the
// world matrices. Returns the sampled animation index (-1: rest pose).
int32_t poseModel(const BuiltModel& model, int32_t choice, float speed, float offset, float flowDt,
                  float& animClock, PoseScratch& scratch);

}  // namespace pl
