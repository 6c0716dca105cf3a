// Fixed-width loads from byte buffers in a given byte order, for the binary
// model readers. Unaligned-safe (memcpy); no allocation. [any thread]
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pl {

constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

inline uint16_t swapBytes(uint16_t value) { return __builtin_bswap16(value); }
inline uint32_t swapBytes(uint32_t value) { return __builtin_bswap32(value); }
inline uint64_t swapBytes(uint64_t value) { return __builtin_bswap64(value); }

// Loads a T (an unsigned integer) from p, reversing its bytes when kSwap.
template <typename T, bool kSwap>
inline T loadBytes(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (kSwap) value = swapBytes(value);
    return value;
}

// Loads a little-endian unsigned 32-bit value from p.
inline uint32_t loadLittleU32(const uint8_t* p) { return loadBytes<uint32_t, kHostIsBigEndian>(p); }

}  // namespace pl
