// The parameter values as parameter calls set them, shared with the frame
// without a lock: one atomic per value, and a generation count that lets the
// frame tell a whole set from one copied while a group of values (a preset,
// the Rotate values Face Front clears, the Folder and Shape a new file resets)
// was half written.
//
// Writers run one at a time [state lock]; the reader [frame] never waits.
// Allocates nothing.
#pragma once

#include "params/param_table.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace pl {

class SharedValues {
public:
    float load(uint32_t index) const { return values[index].load(); }
    void store(uint32_t index, float value) { values[index].store(value); }

    // Marks the stores of one group, nested or not. [state lock]
    class Group {
    public:
        explicit Group(SharedValues& shared) : shared(shared) {
            if (shared.groupDepth++ == 0) shared.generation.fetch_add(1);
        }
        ~Group() {
            if (--shared.groupDepth == 0) shared.generation.fetch_add(1);
        }
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        SharedValues& shared;
    };

    // Copies every value. A copy that overlapped a group is taken again, a
    // few times at most: a host that writes groups back to back then gets a
    // copy whose values are each whole, but may mix one group's old and new
    // values, rather than a frame that waits. [frame]
    void copyTo(std::array<float, kParamCount>& out) const {
        for (int attempt = 1;; ++attempt) {
            const uint32_t before = generation.load();
            for (uint32_t i = 0; i < kParamCount; ++i) out[i] = values[i].load();
            if ((before % 2 == 0 && generation.load() == before) || attempt == kCopyAttempts) return;
        }
    }

private:
    static constexpr int kCopyAttempts = 8;
    std::array<std::atomic<float>, kParamCount> values{};
    std::atomic<uint32_t> generation{0};  // odd while a group is being written
    int groupDepth = 0;                   // [state lock]
};

}  // namespace pl
