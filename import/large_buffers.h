// Large arrays that a loader fills once: reserved in one step and, where the
// system supports it, backed by huge pages, so that first writes into
// hundreds of megabytes do not take one page fault per 4 KB. Their memory can
// also be backed up front, block by block, by more than one thread: on a
// virtual machine the first touch of fresh memory can cost more than the
// work that fills it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl {

// Asks the system to back the whole 2 MB blocks inside [data, data + bytes)
// with huge pages. A hint only: no effect on small ranges or where
// unsupported. [any thread]
void adviseHugePages(const void* data, size_t bytes);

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

// Reserves room for count elements, advising huge pages for the new block.
template <class T>
void reserveLarge(std::vector<T>& v, size_t count) {
    v.reserve(count);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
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
