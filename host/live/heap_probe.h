// Counts the heap allocations the frame loop makes, when the process runs
// with a counting allocator preloaded (tests/host/live/heap_counter.c, via
// LD_PRELOAD): it exports pl_heap_allocations_on_this_thread(). Without it
// the probe reports that it is absent and costs nothing.
// [frame loop thread]
#pragma once

#include <cstdint>

namespace pl::host {

class HeapProbe {
public:
    HeapProbe();  // looks the counter up once
    bool present() const { return counter_ != nullptr; }
    // Allocations made on the calling thread so far; 0 without the counter.
    uint64_t count() const { return counter_ != nullptr ? counter_() : 0; }

private:
    using Counter = unsigned long long (*)();
    Counter counter_ = nullptr;
};

}  // namespace pl::host
