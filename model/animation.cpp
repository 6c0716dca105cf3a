#include "model/animation.h"

#include "model/node_transforms.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

enum Path : int32_t { kTranslation = 0, kRotation = 1, kScale = 2 };
enum Interpolation : int32_t { kLinear = 0, kStep = 1, kCubicSpline = 2 };

void normalizeIfLong(float* q) {
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0f)
        for (int i = 0; i < 4; ++i) q[i] /= length;
}

// Spherical interpolation along the shorter arc, linear when the two are close.
void slerp(const float* q0, const float* q1In, float u, float* out) {
    float q1[4] = {q1In[0], q1In[1], q1In[2], q1In[3]};
    float d = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    if (d < 0.0f) {
        for (float& c : q1) c = -c;
        d = -d;
    }
    if (d > 0.9995f) {
        for (int i = 0; i < 4; ++i) out[i] = q0[i] + u * (q1[i] - q0[i]);
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        const float a = std::sin((1.0f - u) * theta) / s, b = std::sin(u * theta) / s;
        for (int i = 0; i < 4; ++i) out[i] = a * q0[i] + b * q1[i];
    }
    normalizeIfLong(out);
}

// The channel's value at time into out (c components).
void sampleChannel(const AnimationChannel& channel, float time, int c, float* out) {
    const std::vector<float>& times = channel.times;
    const size_t n = times.size();
    const bool cubic = channel.interpolation == kCubicSpline;
    // The value of key k (cubic: the middle of its in-tangent, value, out-tangent).
    auto value = [&](size_t k, size_t part = 1) -> const float* {
        return channel.values.data() + (cubic ? (3 * k + part) : k) * c;
    };
    auto copy = [&](const float* v) { std::copy(v, v + c, out); };

    if (n == 1 || time <= times[0]) return copy(value(0));
    if (time >= times[n - 1]) return copy(value(n - 1));
    // The first key after time, by bisection; keys out of order still land within 1..n-1.
    const size_t k = std::clamp<size_t>(
        static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()), 1, n - 1);
    if (channel.interpolation == kStep) return copy(value(k - 1));

    const float h = std::max(times[k] - times[k - 1], 0.000001f);
    // Keys out of order could put time outside the pair: keep within it.
    const float u = std::clamp((time - times[k - 1]) / h, 0.0f, 1.0f);
    if (cubic) {
        const float u2 = u * u, u3 = u2 * u;
        const float* v0 = value(k - 1);
        const float* b0 = value(k - 1, 2);  // out-tangent of the earlier key
        const float* v1 = value(k);
        const float* a1 = value(k, 0);      // in-tangent of the later key
        for (int i = 0; i < c; ++i)
            out[i] = v0[i] * (2 * u3 - 3 * u2 + 1) + h * b0[i] * (u3 - 2 * u2 + u) + v1[i] * (3 * u2 - 2 * u3) +
                     h * a1[i] * (u3 - u2);
        if (c == 4) normalizeIfLong(out);
        return;
    }
    const float* v0 = value(k - 1);
    const float* v1 = value(k);
    if (c == 4) return slerp(v0, v1, u, out);
    for (int i = 0; i < c; ++i) out[i] = v0[i] + u * (v1[i] - v0[i]);
}

}  // namespace

int32_t animationIndex(int32_t choice, size_t animationCount) {
    if (choice <= 0) return -1;
    if (static_cast<size_t>(choice) <= animationCount) return choice - 1;
    return animationCount > 0 ? 0 : -1;
}

float animationTime(float& animClock, float speed, float offset, float duration, float flowDt) {
    animClock += speed * flowDt;
    if (!(duration > 0.0f)) return 0.0f;
    float t = std::fmod(offset * duration + animClock, duration);
    if (t < 0.0f) t += duration;
    return t;
}

void sampleAnimation(const BuiltModel& model, int32_t index, float time, std::vector<ImportedNode>& nodes) {
    // Only the transforms: names would cost a copy each frame and nothing here reads them.
    nodes.resize(model.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ImportedNode& from = model.nodes[i];
        ImportedNode& to = nodes[i];
        to.parent = from.parent;
        std::copy(from.translation, from.translation + 3, to.translation);
        std::copy(from.rotation, from.rotation + 4, to.rotation);
        std::copy(from.scale, from.scale + 3, to.scale);
        to.hasMatrix = from.hasMatrix;
        std::copy(from.matrix, from.matrix + 16, to.matrix);
        to.skin = from.skin;
    }
    if (index < 0 || static_cast<size_t>(index) >= model.animations.size()) return;

    for (const AnimationChannel& channel : model.animations[static_cast<size_t>(index)].channels) {
        if (channel.node < 0 || static_cast<size_t>(channel.node) >= nodes.size() || channel.times.empty()) continue;
        const int c = channel.path == kRotation ? 4 : 3;
        const size_t groups = channel.interpolation == kCubicSpline ? 3 : 1;
        // A channel whose values fall short of its keys is skipped rather than read past its end.
        if (channel.values.size() < channel.times.size() * groups * c) continue;
        ImportedNode& node = nodes[static_cast<size_t>(channel.node)];
        float* target = channel.path == kTranslation ? node.translation
                        : channel.path == kRotation  ? node.rotation
                                                     : node.scale;
        sampleChannel(channel, time, c, target);
        // Files may hold quaternions that are not of unit length; a rotation stays a rotation.
        if (c == 4) normalizeIfLong(target);
        node.hasMatrix = false;
    }
}

void jointMatrices(const ImportedSkin& skin, const std::vector<Matrix4>& world, std::vector<Matrix4>& joints) {
    joints.resize(skin.joints.size());
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const int32_t node = skin.joints[j];
        const Matrix4 jointWorld =
            (node >= 0 && static_cast<size_t>(node) < world.size()) ? world[static_cast<size_t>(node)] : Matrix4{};
        joints[j] = j < skin.inverseBindMatrices.size() ? multiply(jointWorld, skin.inverseBindMatrices[j]) : jointWorld;
    }
}

int32_t poseModel(const BuiltModel& model, int32_t choice, float speed, float offset, float flowDt,
                  float& animClock, PoseScratch& scratch) {
    const int32_t index = animationIndex(choice, model.animations.size());
    float time = 0.0f;
    if (index >= 0)
        time = animationTime(animClock, speed, offset, model.animations[static_cast<size_t>(index)].duration, flowDt);
    sampleAnimation(model, index, time, scratch.nodes);
    worldMatrices(scratch.nodes, model.nodeOrder, scratch.world);
    return index;
}

}  // namespace pl
