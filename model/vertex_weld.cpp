// Welding by bit-identical position with a flat open-addressing table whose
// slots hold a hash tag and the first vertex seen at that position.
#include "model/vertex_weld.h"

#include "model/large_arrays.h"

#include <cstring>

namespace pl {
namespace {

struct PositionKey {
    uint32_t x, y, z;
};

// -0.0 reads as +0.0; every other bit pattern (NaNs included) stays itself.
inline uint32_t canonicalBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits == 0x80000000u ? 0u : bits;
}

inline PositionKey keyOf(const float* positions, uint32_t vertex) {
    const float* p = positions + static_cast<size_t>(vertex) * 3;
    return {canonicalBits(p[0]), canonicalBits(p[1]), canonicalBits(p[2])};
}

inline uint64_t hashOf(const PositionKey& key) {
    uint64_t h = (static_cast<uint64_t>(key.x) | (static_cast<uint64_t>(key.y) << 32)) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(key.z) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return h;
}

// Slot: upper 32 bits = hash tag, lower 32 bits = first vertex + 1; 0 = free.
void allocateTable(std::vector<uint64_t>& table, size_t capacity) {
    table.clear();
    table.shrink_to_fit();
    assignLarge(table, capacity, uint64_t{0});
}

// Twice the slots, every entry placed again from its first vertex's position.
void growTable(std::vector<uint64_t>& table, const float* positions) {
    std::vector<uint64_t> old = std::move(table);
    allocateTable(table, old.size() * 2);
    const size_t mask = table.size() - 1;
    for (const uint64_t entry : old) {
        if (entry == 0) continue;
        size_t slot = hashOf(keyOf(positions, static_cast<uint32_t>(entry) - 1)) & mask;
        while (table[slot] != 0) slot = (slot + 1) & mask;
        table[slot] = entry;
    }
}

}  // namespace

uint32_t weldPositions(const float* positions, uint32_t vertexCount, std::vector<uint32_t>& weldIds) {
    weldIds.clear();
    resizeLarge(weldIds, vertexCount);
    if (vertexCount == 0) return 0;

    // Sized for a quarter of the vertices being distinct (a triangle soup has
    // about a sixth), grown when two thirds full: zeroing a table for every
    // vertex would cost more than the weld itself on soups.
    size_t capacity = 16;
    while (capacity * 2 < static_cast<size_t>(vertexCount) * 3 / 4) capacity *= 2;
    std::vector<uint64_t> table;
    allocateTable(table, capacity);
    size_t mask = capacity - 1;

    constexpr uint32_t kAhead = 8;  // hash and prefetch this many vertices ahead
    uint64_t pending[kAhead];
    for (uint32_t v = 0; v < kAhead && v < vertexCount; ++v) {
        pending[v] = hashOf(keyOf(positions, v));
        __builtin_prefetch(&table[pending[v] & mask]);
    }

    uint32_t next = 0;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint64_t hash = pending[v % kAhead];
        if (v + kAhead < vertexCount) {
            const uint64_t ahead = hashOf(keyOf(positions, v + kAhead));
            pending[v % kAhead] = ahead;
            __builtin_prefetch(&table[ahead & mask]);
        }
        const PositionKey key = keyOf(positions, v);
        const uint64_t tag = hash >> 32;
        size_t slot = hash & mask;
        for (;;) {
            const uint64_t entry = table[slot];
            if (entry == 0) {
                table[slot] = (tag << 32) | (static_cast<uint64_t>(v) + 1);
                weldIds[v] = next++;
                if (static_cast<size_t>(next) * 3 >= table.size() * 2) {
                    growTable(table, positions);
                    mask = table.size() - 1;
                }
                break;
            }
            if ((entry >> 32) == tag) {
                const uint32_t first = static_cast<uint32_t>(entry) - 1;
                const PositionKey other = keyOf(positions, first);
                if (other.x == key.x && other.y == key.y && other.z == key.z) {
                    weldIds[v] = weldIds[first];
                    break;
                }
            }
            slot = (slot + 1) & mask;
        }
    }
    return next;
}

}  // namespace pl
