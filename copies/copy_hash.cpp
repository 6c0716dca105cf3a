#include "copies/copy_layout.h"

#include <algorithm>

namespace pl {

uint32_t copyHash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float copyHash01(uint32_t x) {
    // Scaling by 2^-32 is exact, but the conversion rounds the top 128
    // values up to 2^32; keep those just below 1 so the range stays [0, 1).
    const float value = static_cast<float>(copyHash(x)) * 0x1p-32f;
    return std::min(value, 0x1.fffffep-1f);
}

}  // namespace pl
