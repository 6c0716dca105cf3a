#include "copies/copy_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kLog2Of12 = 3.5849625f;

// Rotations are chained as quaternions (x, y, z, w) and turned into one
// matrix per copy at the end; cheaper than chaining 3 x 3 products.
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

inline Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Right-handed turn by angle about a unit axis.
inline Quat turnAbout(float ax, float ay, float az, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// A 3 x 3 matrix, column-major like the placements: m[column * 3 + row].
struct Mat3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

inline Mat3 matrixOf(const Quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat3 r;
    r.m[0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[1] = 2.0f * (x * y + z * w);
    r.m[2] = 2.0f * (x * z - y * w);
    r.m[3] = 2.0f * (x * y - z * w);
    r.m[4] = 1.0f - 2.0f * (x * x + z * z);
    r.m[5] = 2.0f * (y * z + x * w);
    r.m[6] = 2.0f * (x * z + y * w);
    r.m[7] = 2.0f * (y * z - x * w);
    r.m[8] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int column = 0; column < 3; ++column) {
        const float* bc = b.m + column * 3;
        for (int row = 0; row < 3; ++row)
            r.m[column * 3 + row] = a.m[row] * bc[0] + a.m[3 + row] * bc[1] + a.m[6 + row] * bc[2];
    }
    return r;
}

float lengthOf(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Slots that no ring placed taper by their distance from the centre.
void fillRingFractions(std::vector<LayoutSlot>& slots) {
    float longest = 0.0f;
    for (const LayoutSlot& slot : slots)
        if (slot.ringFraction < 0.0f) longest = std::max(longest, lengthOf(slot.position));
    for (LayoutSlot& slot : slots) {
        if (slot.ringFraction >= 0.0f) continue;
        slot.ringFraction = longest > 1e-4f ? std::min(lengthOf(slot.position) / longest, 1.0f) : 1.0f;
    }
}

// The factor that brings the whole arrangement, copies a unit radius each,
// inside the view; 1 when Fit In Frame is off. Zoom sizes itself.
float fitFactor(const MultiplySettings& st, const std::vector<LayoutSlot>& slots) {
    if (!st.fitInFrame || st.mode == kMultiplyZoom) return 1.0f;
    float extentX = 1.0f, extentY = 1.0f;
    if (st.mode == kMultiplyTunnel) {
        extentX = extentY = tunnelRadius(st) + 1.0f;
    } else {
        // These spread around the vertical axis, so their depth swings into view.
        const bool aroundY = st.mode == kMultiplySpiral || st.mode == kMultiplySphere ||
                             st.mode == kMultiplyMerkaba || st.mode == kMultiplyPlatonic;
        for (const LayoutSlot& slot : slots) {
            const float* p = slot.position;
            float hx = aroundY ? std::sqrt(p[0] * p[0] + p[2] * p[2]) : std::fabs(p[0]);
            float hy = std::fabs(p[1]);
            if (st.arrayMoving) hx = hy = lengthOf(p);  // any direction can turn towards the edges
            extentX = std::max(extentX, hx + 1.0f);
            extentY = std::max(extentY, hy + 1.0f);
        }
    }
    return std::min(std::max(st.aspect, 0.2f) / extentX, 1.0f / extentY);
}

// Ry(arraySpinY) Rz(arraySpinZ), tilted about X first for the layouts that
// recede into depth.
Quat arrayRotation(const MultiplySettings& st) {
    Quat a = turnAbout(0.0f, 1.0f, 0.0f, st.arraySpinY) * turnAbout(0.0f, 0.0f, 1.0f, st.arraySpinZ);
    if (st.mode == kMultiplyScatter || st.mode == kMultiplyTunnel) a = turnAbout(1.0f, 0.0f, 0.0f, st.tilt) * a;
    return a;
}

}  // namespace

float taperScale(float taper, float f) {
    if (taper == 0.0f) return 1.0f;
    const float t = std::clamp(taper, -1.0f, 1.0f);
    f = std::clamp(f, 0.0f, 1.0f);
    const float u = t < 0.0f ? f : 1.0f - f;
    // 2^(u|t|) x (1/12)^((1-u)|t|) as one power of two.
    return std::exp2(std::fabs(t) * (u - (1.0f - u) * kLog2Of12));
}

void layoutCopies(const MultiplySettings& settings, std::vector<LayoutSlot>& slots,
                  std::vector<CopyPlacement>& placements) {
    placements.reserve(kMaxCopies);
    placements.clear();
    if (settings.mode < kMultiplyGrid || settings.mode > kMultiplyPlatonic) {
        slots.reserve(kMaxCopies);
        slots.clear();
        slots.emplace_back();
        placements.emplace_back();  // identity, hue 0, seed 0
        return;
    }

    layoutSlots(settings, slots);
    if (settings.taper != 0.0f) fillRingFractions(slots);
    const float fit = fitFactor(settings, slots);
    const Quat arrayTurn = arrayRotation(settings);
    const Mat3 array = matrixOf(arrayTurn);

    const size_t count = slots.size();
    const float pitch = 2.0f * std::max(settings.spacing, 0.0f);
    const float wave = settings.wave;
    const float waveShift = kTwoPi * settings.wavePhase;
    const float slotCount = static_cast<float>(count);

    // Rotate Step turns copy m by m steps about Y: kept as the half-angle
    // cosine and sine, advanced one step per copy (in double, so a thousand
    // steps stay exact to float precision) instead of calling sin and cos.
    const double halfStep = static_cast<double>(settings.rotateStep) * std::numbers::pi / 360.0;
    const double stepCos = std::cos(halfStep), stepSin = std::sin(halfStep);
    double stepC = 1.0, stepS = 0.0;

    for (size_t m = 0; m < count; ++m) {
        const LayoutSlot& slot = slots[m];
        const int32_t id = slot.slotId >= 0 ? slot.slotId : static_cast<int32_t>(m);
        const uint32_t key = 13u * static_cast<uint32_t>(id);
        auto hash = [key](uint32_t k) { return copyHash01(key + k); };

        const float w = wave > 0.0f ? std::sin(slot.phase - waveShift) : 0.0f;
        const float push = wave * 0.22f * pitch * w;
        const float taper = settings.taper == 0.0f ? 1.0f : taperScale(settings.taper, slot.ringFraction);
        const float randomSize = settings.randomSize == 0.0f ? 1.0f : 1.0f - 0.75f * settings.randomSize * hash(5);
        const float size = (1.0f + 0.35f * wave * w) * randomSize * slot.fade * slot.scale * taper;

        // The step follows the list index, so it fans the copies out in the order they are drawn.
        Quat turn{0.0f, static_cast<float>(stepS), 0.0f, static_cast<float>(stepC)};
        bool turned = stepS != 0.0;
        const double nextC = stepC * stepCos - stepS * stepSin;
        stepS = stepS * stepCos + stepC * stepSin;
        stepC = nextC;

        if (settings.randomRotate > 0.0f) {
            float axis[3] = {2.0f * hash(6) - 1.0f, 2.0f * hash(7) - 1.0f, 2.0f * hash(8) - 1.0f};
            const float length = lengthOf(axis);
            if (length <= 1e-20f) {
                axis[0] = 0.0f, axis[1] = 1.0f, axis[2] = 0.0f;
            } else {
                for (float& a : axis) a /= length;
            }
            const float angle = (2.0f * hash(9) - 1.0f) * settings.randomRotate * kPi;
            turn = turnAbout(axis[0], axis[1], axis[2], angle) * turn;
            turned = true;
        }
        if (settings.spinPhase != 0.0f) {
            // A mostly upright axis of the copy's own, at its own rate and direction.
            float axis[3] = {2.0f * hash(12) - 1.0f, 1.0f, 2.0f * hash(3) - 1.0f};
            const float length = lengthOf(axis);
            for (float& a : axis) a /= length;
            const float rate = (hash(10) + 0.4f) * (hash(11) < 0.5f ? -1.0f : 1.0f);
            turn = turnAbout(axis[0], axis[1], axis[2], rate * settings.spinPhase * kTwoPi) * turn;
            turned = true;
        }
        // An unturned copy skips the product with the identity, which would
        // give the same numbers (up to the sign of a zero).
        Mat3 linear;
        if (settings.align) {
            const float* o = slot.orientation;
            Mat3 frame;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row) frame.m[column * 3 + row] = o[column * 4 + row];
            linear = multiply(array, turned ? multiply(frame, matrixOf(turn)) : frame);
        } else {
            linear = turned ? matrixOf(arrayTurn * turn) : array;
        }

        float offset[3];
        for (int a = 0; a < 3; ++a)
            offset[a] = (slot.position[a] * settings.spread + slot.direction[a] * push) * fit;
        const float scale = size * fit;

        CopyPlacement& placement = placements.emplace_back();
        float* out = placement.matrix;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) out[column * 4 + row] = linear.m[column * 3 + row] * scale;
        for (int row = 0; row < 3; ++row)
            out[12 + row] = array.m[row] * offset[0] + array.m[3 + row] * offset[1] + array.m[6 + row] * offset[2];
        placement.hue = count == 1 ? 0.0f : static_cast<float>(id) * settings.hueSpread / slotCount;
        placement.seed = hash(1);
    }
}

}  // namespace pl
