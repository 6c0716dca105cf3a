// Sizing of the large working and output arrays of the model build, backed
// up front where the system allows it (see import/large_buffers.h): first
// touching hundreds of megabytes otherwise costs more than the build's own
// arithmetic. Internal to the model build.
#pragma once

#include "import/large_buffers.h"
#include "model/work_split.h"

#include <cstddef>
#include <vector>

namespace pl {

// resizeLarge with the backing shared by both halves of the split.
template <typename T>
void resizeLarge(std::vector<T>& v, size_t count, WorkSplit* split) {
    reserveLarge(v, count);
    PageBacking backing(v.data(), count * sizeof(T));
    runInTwo(split, [&](int) { backing.backSome(); });
    v.resize(count);
}

}  // namespace pl
