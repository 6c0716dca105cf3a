// A flat open-addressing map from an unordered pair of 32-bit ids (an edge
// between two welded vertices) to a 32-bit value. Linear probing, grows at
// 70 % load, entries are never erased (callers overwrite values instead).
// Internal to the model build.
#pragma once

#include "model/large_arrays.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pl {

class PairMap {
public:
    // The value callers store for a pair that is used up (an edge that has
    // met its other use); never a value they insert.
    static constexpr uint32_t kMatched = 0xFFFFFFFFu;

    // expected: roughly how many distinct pairs will be stored.
    explicit PairMap(size_t expected) { allocate(capacityFor(expected)); }

    // The value stored for the pair (a, b) (same as (b, a)). When the pair is
    // absent it is added with `value` and `inserted` is set. The reference
    // stays valid until the next call.
    uint32_t& findOrInsert(uint32_t a, uint32_t b, uint32_t value, bool& inserted) {
        if (a > b) std::swap(a, b);
        if (size_ >= growAt_) grow();
        size_t slot = home(a, b);
        for (;;) {
            Slot& entry = slots_[slot];
            if (entry.low == kEmpty) {
                entry.low = a;
                entry.high = b;
                entry.value = value;
                ++size_;
                inserted = true;
                return entry.value;
            }
            if (entry.low == a && entry.high == b) {
                inserted = false;
                return entry.value;
            }
            slot = (slot + 1) & mask_;
        }
    }

    // Hint that the pair will be looked up soon (hides the cache miss).
    void prefetch(uint32_t a, uint32_t b) const {
        if (a > b) std::swap(a, b);
        __builtin_prefetch(&slots_[home(a, b)]);
    }

private:
    // Weld ids never reach 0xFFFFFFFF, so it marks a free slot.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    struct Slot {
        uint32_t low;
        uint32_t high;
        uint32_t value;
    };

    static size_t capacityFor(size_t expected) {
        size_t capacity = 16;
        while (capacity * 7 / 10 < expected + 1) capacity *= 2;
        return capacity;
    }

    void allocate(size_t capacity) {
        slots_.clear();
        assignLarge(slots_, capacity, Slot{kEmpty, kEmpty, 0});
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        growAt_ = capacity * 7 / 10;
        size_ = 0;
    }

    // Fibonacci hashing of the 64-bit pair: the top bits of the product.
    size_t home(uint32_t a, uint32_t b) const {
        const uint64_t key = (static_cast<uint64_t>(a) << 32) | b;
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        allocate(old.size() * 2);
        for (const Slot& entry : old) {
            if (entry.low == kEmpty) continue;
            size_t slot = home(entry.low, entry.high);
            while (slots_[slot].low != kEmpty) slot = (slot + 1) & mask_;
            slots_[slot] = entry;
            ++size_;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 64;
    size_t size_ = 0;
    size_t growAt_ = 0;
};

}  // namespace pl
