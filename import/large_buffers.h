// Large arrays that a loader fills once: reserved in one step and, where the
// system supports it, backed by huge pages, so that first writes into
// hundreds of megabytes do not take one page fault per 4 KB.
#pragma once

#include <cstddef>
#include <vector>

namespace pl {

// Asks the system to back the whole 2 MB blocks inside [data, data + bytes)
// with huge pages. A hint only: no effect on small ranges or where
// unsupported. [any thread]
void adviseHugePages(const void* data, size_t bytes);

// Reserves room for count elements, advising huge pages for the new block.
template <class T>
void reserveLarge(std::vector<T>& v, size_t count) {
    v.reserve(count);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace pl
