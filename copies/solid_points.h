// Corner sets of the solids the Merkaba and Platonic layouts arrange copies
// on, each corner with the direction it turns in when the shells flow.
#pragma once

#include <cstdint>

namespace pl {

inline constexpr int kMaxSolidPoints = 20;

struct SolidPoint {
    float v[3];
    float sign;  // +1 or -1: which way the corner turns with the shell
};

// The two interlocking unit tetrahedra of the Merkaba (upward one turning
// +1, downward one -1). Returns the point count, 8.
int merkabaPoints(SolidPoint (&points)[kMaxSolidPoints]);

// The solid whose corner count is nearest to copies among 4, 6, 8, 12, 13
// (cuboctahedron with its centre) and 20, the smaller on a tie, scaled to a
// circumradius of 1. Returns the point count.
int platonicPoints(int32_t copies, SolidPoint (&points)[kMaxSolidPoints]);

}  // namespace pl
