// A second pair of hands for the model build: work that splits cleanly into
// two halves (two ranges of triangles, or two independent jobs) runs on two
// threads when a second one is free. The loader provides one; builds without
// it run both halves on the caller's thread, with the same results.
#pragma once

#include <cstddef>
#include <functional>

namespace pl {

class WorkSplit {
public:
    virtual ~WorkSplit() = default;

    // Runs half(0) and half(1) and returns when both have ended: half 1 on the
    // caller's thread, half 0 on the second thread when it is free, else on
    // the caller's too. The halves must not write the same memory. An
    // exception thrown by either half is rethrown here, after both ended.
    // [the build's thread]
    virtual void run(const std::function<void(int half)>& half) = 0;
};

// Runs half(0) then half(1) on the caller's thread when split is null.
inline void runInTwo(WorkSplit* split, const std::function<void(int half)>& half) {
    if (split) {
        split->run(half);
    } else {
        half(0);
        half(1);
    }
}

// The range [begin, end) of half h of count items.
inline size_t halfBegin(size_t count, int h) { return h == 0 ? 0 : count / 2; }
inline size_t halfEnd(size_t count, int h) { return h == 0 ? count / 2 : count; }

}  // namespace pl
