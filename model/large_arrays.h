// Sizing of the large working and output arrays of the model build, backed
// by huge pages where the system allows it (see import/large_buffers.h):
// first touching hundreds of megabytes in 4 KiB pages otherwise costs more
// than the build's own arithmetic. Internal to the model build.
#pragma once

#include "import/large_buffers.h"

#include <cstddef>
#include <vector>

namespace pl {

// v.resize(count) from empty, with exactly count elements of capacity, the
// block advised for huge pages before it is first touched.
template <typename T>
void resizeLarge(std::vector<T>& v, size_t count) {
    reserveLarge(v, count);
    v.resize(count);
}

// v.assign(count, value) from empty, likewise.
template <typename T>
void assignLarge(std::vector<T>& v, size_t count, const T& value) {
    reserveLarge(v, count);
    v.assign(count, value);
}

}  // namespace pl
