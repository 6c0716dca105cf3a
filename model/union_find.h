// The root of x in a union-find forest over ids (parent[x] == x at a root),
// halving the path on the way. Internal to the model build.
#pragma once

#include <cstdint>
#include <vector>

namespace pl {

inline uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace pl
