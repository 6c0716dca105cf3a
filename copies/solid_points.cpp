/*
 * Builds corner sets by appending points to the caller's array through a running count. The
 * helpers emit raw coordinates and share that count, so sets can be joined: the cube and the
 * cyclic triples together make the 20-corner solid. merkabaPoints then flips the sign of its
 * second half, while platonicPoints scales its set to unit radius. Entries past the returned count
 * are left untouched.
 */
#include "copies/solid_points.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kPhi = 1.618034f;

// Does not check count against the array size: the largest set, 8 cube corners plus 12 from
// cyclicTriples, fills all 20 places, so a bigger solid needs a bigger kMaxSolidPoints.
void put(SolidPoint (&points)[kMaxSolidPoints], int& count, float x, float y, float z) {
    points[count++] = {{x, y, z}, 1.0f};
}

// Apex on the Y axis pointing towards sigma, base ring turned half a turn for
// the downward one so the pair interlocks.
void tetrahedron(SolidPoint (&points)[kMaxSolidPoints], int& count, float sigma) {
    put(points, count, 0.0f, sigma, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const float beta = static_cast<float>(i) * 2.0f * kPi / 3.0f + kPi / 2.0f + (sigma < 0.0f ? kPi : 0.0f);
        // 0.94280905 is 2√2/3; with a height of 1/3 the length is √(8/9 + 1/9) = 1, so the ring
        // lies on the same unit sphere as the apex.
        put(points, count, 0.94280905f * std::cos(beta), -sigma / 3.0f, 0.94280905f * std::sin(beta));
    }
}

void cube(SolidPoint (&points)[kMaxSolidPoints], int& count) {
    for (int z = -1; z <= 1; z += 2)
        for (int y = -1; y <= 1; y += 2)
            for (int x = -1; x <= 1; x += 2)
                put(points, count, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The three cyclic placements (0, a, b), (a, b, 0), (b, 0, a) for each sign pair.
void cyclicTriples(SolidPoint (&points)[kMaxSolidPoints], int& count, float a, float b) {
    const float pairs[4][2] = {{-a, -b}, {a, -b}, {-a, b}, {a, b}};
    for (const auto& pair : pairs) {
        put(points, count, 0.0f, pair[0], pair[1]);
        put(points, count, pair[0], pair[1], 0.0f);
        put(points, count, pair[1], 0.0f, pair[0]);
    }
}

}  // namespace

int merkabaPoints(SolidPoint (&points)[kMaxSolidPoints]) {
    int count = 0;
    tetrahedron(points, count, 1.0f);
    tetrahedron(points, count, -1.0f);
    // The first call filled 0 to 3, so the downward tetrahedron starts at 4.
    for (int i = 4; i < count; ++i) points[i].sign = -1.0f;
    return count;
}

int platonicPoints(int32_t copies, SolidPoint (&points)[kMaxSolidPoints]) {
    constexpr int32_t kCorners[] = {4, 6, 8, 12, 13, 20};
    int32_t corners = kCorners[0];
    for (int32_t candidate : kCorners) {  // ascending, so a tie keeps the smaller
        // Widened to 64 bits so the difference cannot overflow for extreme copies. 16 picks 13 (3
        // away, against 4 for 20), 17 picks 20, and 0 or less picks 4.
        if (std::llabs(int64_t{copies} - candidate) < std::llabs(int64_t{copies} - corners)) corners = candidate;
    }

    int count = 0;
    switch (corners) {
        case 4:
            tetrahedron(points, count, 1.0f);
            break;
        case 6:
            put(points, count, 1.0f, 0.0f, 0.0f);
            put(points, count, -1.0f, 0.0f, 0.0f);
            put(points, count, 0.0f, 1.0f, 0.0f);
            put(points, count, 0.0f, -1.0f, 0.0f);
            put(points, count, 0.0f, 0.0f, 1.0f);
            put(points, count, 0.0f, 0.0f, -1.0f);
            break;
        case 8:
            cube(points, count);
            break;
        case 12:
            cyclicTriples(points, count, 1.0f, kPhi);
            break;
        case 13: {
            put(points, count, 0.0f, 0.0f, 0.0f);
            const float pairs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
            for (const auto& pair : pairs) {
                put(points, count, pair[0], pair[1], 0.0f);
                put(points, count, 0.0f, pair[0], pair[1]);
                put(points, count, pair[0], 0.0f, pair[1]);
            }
            break;
        }
        default:
            cube(points, count);
            // 1/φ² + φ² = 3, the squared length of a cube corner, so all 20 corners share one
            // radius.
            cyclicTriples(points, count, 1.0f / kPhi, kPhi);
            break;
    }

    // The maximum must be known before any point is divided. It is never 0, since every set has a
    // corner off the centre; the centre of the 13-point set stays at 0.
    float longest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float* v = points[i].v;
        longest = std::fmax(longest, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
    for (int i = 0; i < count; ++i)
        for (float& c : points[i].v) c /= longest;
    return count;
}

}  // namespace pl
