// Large arrays that a loader fills once: reserved in one step, and their
// memory backed up front, block by block, by more than one thread: on a
// virtual machine the first touch of fresh memory can cost more than the
// work that fills it. They are left in ordinary pages: asking for huge pages
// made the loads here twice as slow (a 2-million-triangle STL's main sets
// 0.91 s against 0.40 s), each 2 MB fault costing more than its 512 small ones.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl {

// Backs a range with memory now, in 2 MB blocks handed out one at a time, so
// that every thread calling backSome shares the work. Where the system cannot
// do this, nothing happens and the first writes back the range as usual.
class PageBacking {
public:
    PageBacking(void* data, size_t bytes);
    PageBacking(const PageBacking&) = delete;
    PageBacking& operator=(const PageBacking&) = delete;

    // Backs blocks until none are left. [any number of threads at once]
    void backSome();

private:
    uintptr_t begin_, end_;  // whole pages
    size_t blocks_;
    std::atomic<size_t> next_{0};
};

// Reserves room for count elements in one step.
template <class T>
void reserveLarge(std::vector<T>& v, size_t count) {
    v.reserve(count);
}

// v.resize(count) from empty, with exactly count elements of capacity, the
// block backed before it is first written.
template <typename T>
void resizeLarge(std::vector<T>& v, size_t count) {
    reserveLarge(v, count);
    PageBacking(v.data(), count * sizeof(T)).backSome();
    v.resize(count);
}

// v.assign(count, value) from empty, likewise.
template <typename T>
void assignLarge(std::vector<T>& v, size_t count, const T& value) {
    reserveLarge(v, count);
    PageBacking(v.data(), count * sizeof(T)).backSome();
    v.assign(count, value);
}

}  // namespace pl
