#include "import/large_buffers.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pl {
namespace {

constexpr size_t kBlock = size_t{2} << 20;
// Backing is worth a system call per block only for ranges this large.
constexpr size_t kSmallestBacked = 4 * kBlock;

#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, which is harmless
#endif
#endif

}  // namespace

PageBacking::PageBacking(void* data, size_t bytes) : begin_(0), end_(0), blocks_(0) {
#if defined(__linux__)
    // Whole pages only: madvise wants a page-aligned start, and the partial
    // pages at either end are backed by the first writes.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (bytes < kSmallestBacked || end <= begin) return;
    begin_ = begin;
    end_ = end;
    // Blocks follow a 2 MB grid, so that no two threads back the same one.
    blocks_ = (end - (begin & ~(kBlock - 1)) + kBlock - 1) / kBlock;
#else
    (void)data;
    (void)bytes;
#endif
}

void PageBacking::backSome() {
#if defined(__linux__)
    const uintptr_t gridStart = begin_ & ~(kBlock - 1);
    for (;;) {
        const size_t block = next_.fetch_add(1, std::memory_order_relaxed);
        if (block >= blocks_) return;
        const uintptr_t from = std::max(begin_, gridStart + block * kBlock);
        const uintptr_t to = std::min(end_, gridStart + (block + 1) * kBlock);
        if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) {
            next_.store(blocks_, std::memory_order_relaxed);  // refused: the writes back the rest
            return;
        }
    }
#endif
}

}  // namespace pl
