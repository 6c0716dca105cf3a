// Inline form of the signed 10:10:10:2 normal packing, for the hot loops of
// the vertex-set build. Internal to the model build; packNormal1010102 is the
// public entry.
#pragma once

#include <cstdint>

namespace pl {

// One 10-bit two's-complement field: clamp to [-1, 1], scale by 511, round
// half away from zero. NaN and anything not above -1 store -511.
inline uint32_t packNormalComponent(float value) {
    int32_t scaled = -511;
    if (value > -1.0f) {
        const float product = (value > 1.0f ? 1.0f : value) * 511.0f;
        // Adding the half in double is exact for |product| <= 511, so the
        // truncation rounds half away from zero like std::round.
        scaled = static_cast<int32_t>(static_cast<double>(product) + (product < 0.0f ? -0.5 : 0.5));
    }
    return static_cast<uint32_t>(scaled) & 0x3FFu;
}

inline uint32_t packNormalInline(float x, float y, float z) {
    return packNormalComponent(x) | (packNormalComponent(y) << 10) | (packNormalComponent(z) << 20);
}

}  // namespace pl
