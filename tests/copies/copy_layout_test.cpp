/*
 * Checks the slot layouts, the hash and the finished matrices of the copies, mostly against
 * numbers worked out by hand. layoutSlots turns settings into a list of slots; layoutCopies fills
 * that list and a parallel list of placements, so index m means the same copy in both. A copy's
 * identity is its slotId where the layout gives one and its list index otherwise, and hue, seed
 * and random turns follow that identity. Matrices are read as columns four floats apart with the
 * translation from element 12, and a copy's size is read back as a column's length.
 */
#include "copies/copy_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace pl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTolerance = 1e-4f;
// NaN marks an omitted value because 0 and -1 are real expectations here: a grid slot's
// ringFraction is -1. NaN compares unequal even to itself, so the helpers have to ask std::isnan.
constexpr float kUnchecked = std::numeric_limits<float>::quiet_NaN();

using Vec3 = std::array<float, 3>;
constexpr Vec3 kUnchecked3 = {kUnchecked, kUnchecked, kUnchecked};

// What one slot of a layout should hold; NaN (or slotId -2) leaves a field unchecked.
struct SlotExpectation {
    int index = 0;
    Vec3 position = kUnchecked3;
    Vec3 direction = kUnchecked3;
    int axis = -1;  // orientation column checked against axisValue
    Vec3 axisValue = kUnchecked3;
    float phase = kUnchecked;
    float fade = kUnchecked;
    float ringFraction = kUnchecked;
    float scale = kUnchecked;
    // -1 is what a layout reports when it gives its slots no identity of their own, as the first
    // grid case expects, so the unchecked marker has to be another value.
    int slotId = -2;
};

struct LayoutCase {
    const char* name;
    MultiplySettings settings;
    size_t count;
    std::vector<SlotExpectation> slots;
};

// The first component alone decides whether the vector is skipped, so an expectation has to give
// all three or none: a NaN in just y or z would reach EXPECT_NEAR and fail, since comparisons with
// NaN are false.
void expectNear3(const float* actual, const Vec3& expected, const char* what) {
    if (std::isnan(expected[0])) return;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << "[" << i << "]";
}

void expectNearIfSet(float actual, float expected, const char* what) {
    if (!std::isnan(expected)) {
        EXPECT_NEAR(actual, expected, kTolerance) << what;
    }
}

// Every value below is worked out by hand from the layout rules. Spacing 1
// (pitch 2) and Row Gap 1 unless a case sets them.
std::vector<LayoutCase> layoutCases() {
    // Settings a case leaves out keep their defaults. A grid runs through columns first, then
    // rows, then layers: in Grid3x2x2 index 10 is 6 + 3 + 1, so second layer, second row, middle
    // column. That is x = 0 and z = -1 at pitch 2, and y = -0.5 because Row Gap 0.5 puts the rows
    // 1 apart. Ring slots start at the top and go anticlockwise: slot 1 of Ring6 is at 90 + 60 =
    // 150 degrees on radius 2, which is (-1.732, 1, 0).
    return {
        {"Grid3x2x2", {.mode = kMultiplyGrid, .columns = 3, .rows = 2, .layers = 2, .rowGap = 0.5f}, 12,
         {{.index = 0, .position = {-2, 0.5f, 1}, .direction = {0, 0, 1}, .phase = 1.1338540f, .fade = 1,
           .ringFraction = -1, .slotId = -1},
          {.index = 10, .position = {0, -0.5f, -1}, .phase = 0.275f}}},
        {"GridFlowWrapsAndFadesAtTheEdge", {.mode = kMultiplyGrid, .columns = 3, .flowPhase = 1.25f}, 3,
         {{.index = 0, .position = {0.5f, 0, 0}, .fade = 1},
          {.index = 1, .position = {2.5f, 0, 0}, .fade = 0.5f},
          {.index = 2, .position = {-1.5f, 0, 0}, .fade = 1}}},
        {"GridBassCopiesWidenAndHeighten", {.mode = kMultiplyGrid, .columns = 2, .extraCopies = 1}, 6,
         {{.index = 5, .position = {2, -1, 0}}}},
        {"Line5", {.mode = kMultiplyLine, .copies = 5, .columns = 9, .rows = 9, .spacing = 0.5f}, 5,
         {{.index = 0, .position = {-2, 0, 0}, .phase = 2.2f}, {.index = 4, .position = {2, 0, 0}}}},
        {"Ring6", {.mode = kMultiplyRing, .copies = 6}, 6,
         {{.index = 0, .position = {0, 2, 0}, .direction = {0, 1, 0}, .axis = 1, .axisValue = {0, 1, 0},
           .phase = 0, .ringFraction = 1},
          {.index = 1, .position = {-1.7320508f, 1, 0}, .direction = {-0.8660254f, 0.5f, 0}, .axis = 0,
           .axisValue = {0.5f, 0.8660254f, 0}, .phase = 2.0943951f}}},
        {"Ring6TwoRingsFillsTheOuterRing", {.mode = kMultiplyRing, .copies = 6, .layers = 2}, 6 + 13,
         {{.index = 0, .ringFraction = 0},
          {.index = 6, .position = {0, 4, 0}, .phase = 1.1f, .ringFraction = 1},
          {.index = 7, .position = {-1.8588927f, 3.5418241f, 0}}}},
        {"RingOfOneStartsAtTheCentre", {.mode = kMultiplyRing, .copies = 1, .layers = 2}, 1 + 6,
         {{.index = 0, .position = {0, 0, 0}, .direction = {0, 0, 1}}, {.index = 1, .position = {0, 2, 0}}}},
        {"MandalaCentreAndCounterTurningRing", {.mode = kMultiplyMandala, .copies = 6, .layers = 2, .flowPhase = 0.25f},
         7,
         {{.index = 0, .position = {0, 0, 0}, .direction = {0, 0, 1}, .ringFraction = 0},
          {.index = 1, .position = {0.51763809f, 1.93185165f, 0}, .phase = 1.1f, .ringFraction = 1}}},
        {"MandalaFirstRingRoomyEnoughForItsCopies", {.mode = kMultiplyMandala, .copies = 12, .layers = 2}, 1 + 12,
         {{.index = 1, .position = {0, 3.8637033f, 0}}}},
        {"MandalaTaperShrinksTheOuterRing", {.mode = kMultiplyMandala, .copies = 6, .layers = 2, .taper = 1}, 1 + 79,
         {{.index = 1, .position = {0, 2.0833333f, 0}}}},
        {"ZoomOutermostFirstSkipsTheUnbornRing", {.mode = kMultiplyZoom, .copies = 4, .layers = 3}, 8,
         {{.index = 0, .position = {-1.0294373f, 0, 0}, .phase = 2.2f, .ringFraction = 2.0f / 3.0f,
           .scale = 0.72792206f, .slotId = 8},
          {.index = 4, .position = {-0.12489168f, 0.12489168f, 0}, .ringFraction = 1.0f / 3.0f, .scale = 0.12489168f,
           .slotId = 4}}},
        {"ZoomRingsKeepTheirIdsAsTheyMoveOut", {.mode = kMultiplyZoom, .copies = 4, .layers = 3, .flowPhase = 1.5f}, 12,
         {{.index = 0, .position = {-2.2961006f, -0.95107601f, 0}, .slotId = 4},
          {.index = 4, .slotId = 0},
          {.index = 8, .ringFraction = 0.5f / 3.0f, .scale = 0.025865914f, .slotId = 8}}},
        {"Spiral3x2Arms", {.mode = kMultiplySpiral, .copies = 3, .layers = 2}, 6,
         {{.index = 0, .position = {0, -0.6f, 3.1830989f}, .direction = {0, 0, 1}},
          {.index = 1, .position = {1.8709786f, 0, 2.5751811f}, .phase = 0.6f},
          {.index = 3, .position = {0, -0.6f, -3.1830989f}, .direction = {0, 0, -1}, .axis = 0,
           .axisValue = {-1, 0, 0}}}},
        {"SpiralFlowWrapsAlongTheArm", {.mode = kMultiplySpiral, .copies = 3, .flowPhase = 1.25f}, 3,
         {{.index = 1, .position = {3.1439096f, 0.75f, 0.49794637f}, .phase = 1.35f, .fade = 0.5f},
          {.index = 2, .phase = 0.15f, .fade = 1}}},
        {"SphereShellsTurnOpposite", {.mode = kMultiplySphere, .copies = 2, .layers = 2, .flowPhase = 1}, 2 + 25,
         {{.index = 0, .position = {0.48860251f, 0.39894228f, 0.48860251f}},
          {.index = 2, .position = {-0.55395288f, 2.6859692f, 0.55395288f}}}},
        {"SphereTwoShells", {.mode = kMultiplySphere, .copies = 8, .layers = 2}, 8 + 41,
         {{.index = 0, .position = {0, 1.3962980f, 0.7725484f}, .direction = {0, 0.875f, 0.48412292f}, .axis = 0,
           .axisValue = {1, 0, 0}, .phase = 2.625f},
          {.index = 8, .position = {0, 3.5080674f, 0.78931517f}, .phase = 4.0268293f}}},
        {"SphereSpacing0CollapsesOntoTheCentre", {.mode = kMultiplySphere, .copies = 4, .layers = 2, .spacing = 0}, 4,
         {{.index = 0, .position = {0, 0, 0}, .direction = {0, 0.75f, 0.66143783f}, .axis = 2,
           .axisValue = {0, 0.75f, 0.66143783f}},
          {.index = 1, .position = {0, 0, 0}, .direction = {0.65404076f, 0.25f, -0.71395426f}}}},
        {"ScatterFromTheHash", {.mode = kMultiplyScatter, .copies = 2}, 2,
         {{.index = 0, .position = {-0.40030613f, 0.77807863f, -0.56373133f}, .phase = 0.57248748f, .fade = 1},
          {.index = 1, .position = {1.8140682f, -0.58902544f, 0.72356125f}}}},
        {"ScatterStreamsForwardAndFades", {.mode = kMultiplyScatter, .copies = 2, .flowPhase = 1}, 2,
         {{.index = 0, .position = {-0.40030613f, 0.77807863f, 1.4362687f}, .fade = 0.48861379f}}},
        {"Tunnel4x3", {.mode = kMultiplyTunnel, .copies = 4, .layers = 3}, 12,
         {{.index = 0, .position = {0, 2, 3.5f}, .direction = {0, -1, 0}, .axis = 1, .axisValue = {0, -1, 0},
           .fade = 1, .ringFraction = 0.83333333f},
          {.index = 4, .position = {-1.4142136f, 1.4142136f, 0.5f}, .direction = {0.70710678f, -0.70710678f, 0},
           .phase = 1.35f},
          {.index = 8, .position = {0, 2, -2.5f}, .fade = 0.25925926f, .ringFraction = 0.16666667f}}},
        {"TunnelFlowWrapsTheNearRingToTheFarEnd",
         {.mode = kMultiplyTunnel, .copies = 4, .layers = 3, .flowPhase = 0.5f},
         12,
         {{.index = 0, .position = {0, 2, -4}, .fade = 0}, {.index = 4, .position = {-1.4142136f, 1.4142136f, 2}}}},
        {"FlowerOfLifeSeed", {.mode = kMultiplyFlowerOfLife, .layers = 1}, 7,
         {{.index = 0, .position = {0, 0, 0}, .direction = {0, 0, 1}, .axis = 1, .axisValue = {0, 1, 0},
           .ringFraction = 0},
          {.index = 1, .position = {0, 2, 0}, .direction = {0, 1, 0}, .axis = 0, .axisValue = {1, 0, 0},
           .ringFraction = 1},
          {.index = 2, .position = {-1.7320508f, 1, 0}, .phase = 3.1943951f}}},
        {"FlowerOfLifeLatticeRing", {.mode = kMultiplyFlowerOfLife, .layers = 2}, 1 + 6 + 12,
         {{.index = 1, .ringFraction = 0.5f}, {.index = 8, .position = {-1.7320508f, 3, 0}, .ringFraction = 1}}},
        {"MetatronRingsTurnOpposite", {.mode = kMultiplyMetatron, .layers = 2, .flowPhase = 0.25f}, 13,
         {{.index = 1, .position = {-0.51763809f, 1.93185165f, 0}, .ringFraction = 0.5f},
          {.index = 7, .position = {1.03527618f, 3.86370331f, 0}, .direction = {0.25881905f, 0.96592583f, 0},
           .ringFraction = 1}}},
        {"GoldenSpiral", {.mode = kMultiplyGoldenSpiral, .copies = 4, .layers = 2}, 8,
         {{.index = 0, .position = {-0.78083698f, 0.30359005f, 0}, .phase = 0.91923882f, .slotId = 0},
          {.index = 3, .position = {-1.8944135f, -1.1507869f, 0}, .slotId = 3}}},
        {"GoldenSpiralFlowReentersAtTheCentre",
         {.mode = kMultiplyGoldenSpiral, .copies = 4, .layers = 2, .flowPhase = 1},
         8,
         {{.index = 6, .fade = 0.15625f},
          {.index = 7, .position = {-0.78083698f, 0.30359005f, 0}, .fade = 0.074074074f, .slotId = 7}}},
        {"Merkaba", {.mode = kMultiplyMerkaba}, 8,
         {{.index = 0, .position = {0, 1.7320508f, 0}, .direction = {0, 1, 0}, .axis = 1, .axisValue = {0, 0, -1}},
          {.index = 1, .position = {0, -0.57735027f, 1.6329932f}, .direction = {0, -0.33333333f, 0.94280905f}},
          {.index = 4, .position = {0, -1.7320508f, 0}, .axis = 0, .axisValue = {1, 0, 0}}}},
        {"MerkabaShellsAndTetrahedraTurnApart", {.mode = kMultiplyMerkaba, .layers = 2, .flowPhase = 0.25f}, 16,
         {{.index = 1, .position = {0.81649658f, -0.57735027f, 1.4142136f}, .ringFraction = 0},
          {.index = 5, .position = {0.81649658f, 0.57735027f, -1.4142136f}},
          {.index = 9, .position = {-1.6238928f, -1.1482656f, 2.8126649f}, .ringFraction = 1}}},
        {"PlatonicTetrahedron", {.mode = kMultiplyPlatonic, .copies = 4}, 4,
         {{.index = 0, .position = {0, 1.2247449f, 0}}}},
        {"PlatonicOctahedron", {.mode = kMultiplyPlatonic, .copies = 6}, 6,
         {{.index = 0, .position = {1.4142136f, 0, 0}}}},
        {"PlatonicCube", {.mode = kMultiplyPlatonic, .copies = 8}, 8,
         {{.index = 0, .position = {-1, -1, -1}, .direction = {-0.57735027f, -0.57735027f, -0.57735027f}}}},
        {"PlatonicIcosahedron", {.mode = kMultiplyPlatonic, .copies = 12}, 12,
         {{.index = 0, .position = {0, -1, -1.618034f}}}},
        {"PlatonicCuboctahedronWithCentre", {.mode = kMultiplyPlatonic, .copies = 13}, 13,
         {{.index = 0, .position = {0, 0, 0}, .direction = {0, 0, 1}, .axis = 0, .axisValue = {1, 0, 0}},
          {.index = 1, .position = {-1.4142136f, -1.4142136f, 0}}}},
        {"PlatonicDodecahedron", {.mode = kMultiplyPlatonic, .copies = 20}, 20,
         {{.index = 0, .position = {-1.618034f, -1.618034f, -1.618034f}},
          {.index = 8, .position = {0, -1, -2.618034f}}}},
    };
}

// The slots vector is shared by the cases and still holds the previous layout on entry, so the
// count check also shows that layoutSlots replaces the list instead of adding to it.
TEST(CopyLayout, LayoutsPlaceTheirSlotsAsWorkedOutByHand) {
    std::vector<LayoutSlot> slots;
    for (const LayoutCase& layout : layoutCases()) {
        SCOPED_TRACE(layout.name);
        layoutSlots(layout.settings, slots);
        ASSERT_EQ(slots.size(), layout.count);
        for (const SlotExpectation& e : layout.slots) {
            SCOPED_TRACE(e.index);
            const LayoutSlot& slot = slots.at(static_cast<size_t>(e.index));
            // Flow moves slots and wraps them round. A phase of 1.25 shifts the three-column grid
            // by 1.25 x 2 = 2.5 and the wrap length is 3 x 2 = 6, so the third copy lands at 2 +
            // 2.5 - 6 = -1.5.
            expectNear3(slot.position, e.position, "position");
            expectNear3(slot.direction, e.direction, "direction");
            // Orientation columns start four floats apart, so axis 1 reads elements 4 to 6. The
            // guard keeps the default of -1 from forming a pointer four floats before the array.
            if (e.axis >= 0) expectNear3(slot.orientation + 4 * e.axis, e.axisValue, "orientation column");
            expectNearIfSet(slot.phase, e.phase, "phase");
            expectNearIfSet(slot.fade, e.fade, "fade");
            expectNearIfSet(slot.ringFraction, e.ringFraction, "ringFraction");
            expectNearIfSet(slot.scale, e.scale, "scale");
            if (e.slotId != -2) {
                EXPECT_EQ(slot.slotId, e.slotId);
            }
        }
    }
}

TEST(CopyLayout, OrientationsAreRightHandedRotations) {
    std::vector<LayoutSlot> slots;
    for (int32_t mode = kMultiplyGrid; mode <= kMultiplyPlatonic; ++mode) {
        SCOPED_TRACE(mode);
        layoutSlots({.mode = mode, .copies = 20, .layers = 3, .flowPhase = 0.37f}, slots);
        for (const LayoutSlot& slot : slots) {
            const float* o = slot.orientation;
            // Three unit columns plus X x Y = Z are enough for a rotation: the cross product of
            // two unit vectors has length 1 only when they are perpendicular, so no dot products
            // are needed. A mirrored frame would give -Z and fail.
            for (int a = 0; a < 3; ++a) {
                const float* c = o + 4 * a;
                EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0f, 1e-4f);
            }
            // X x Y = Z
            EXPECT_NEAR(o[1] * o[6] - o[2] * o[5], o[8], 1e-4f);
            EXPECT_NEAR(o[2] * o[4] - o[0] * o[6], o[9], 1e-4f);
            EXPECT_NEAR(o[0] * o[5] - o[1] * o[4], o[10], 1e-4f);
        }
    }
}

TEST(CopyLayout, GridLowersLayersThenTheLargerSideToStayWithin1024) {
    struct Case {
        int32_t columns, rows, layers;
        size_t count;
        Vec3 first;  // position of slot 0 tells the grid that was kept
    };
    // At pitch 2 slot 0 sits at (-(columns - 1), rows - 1, layers - 1). So 500 x 3 x 2, cut to one
    // layer and then to 1024 / 3 = 341 columns, starts at (-340, 2, 0) and holds 1023 slots.
    const Case cases[] = {
        {16, 16, 4, 1024, {-15, 15, 3}},
        {16, 16, 5, 1024, {-15, 15, 3}},    // 4 layers
        {40, 40, 1, 1024, {-31, 31, 0}},    // 32 x 32
        {10, 200, 1, 1020, {-9, 101, 0}},   // rows only: 10 x 102
        {500, 3, 2, 1023, {-340, 2, 0}},    // one layer, then 341 columns
    };
    std::vector<LayoutSlot> slots;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << "x" << c.layers);
        layoutSlots({.mode = kMultiplyGrid, .columns = c.columns, .rows = c.rows, .layers = c.layers}, slots);
        EXPECT_EQ(slots.size(), c.count);
        expectNear3(slots[0].position, c.first, "first");
    }
}

TEST(CopyLayout, CountsOfEdgeSettings) {
    struct Case {
        const char* name;
        MultiplySettings settings;
        size_t count;
    };
    // The limits differ by layout. Flower of Life ring k adds 6k slots: 17 rings make 1 + 6 x 153
    // = 919, and an 18th would bring 1027. Tunnel keeps whole rings, so 100 copies a ring stop at
    // 10 rings, and a single layer is raised to two. With Spacing 0 Ring ends after its first 6
    // slots and Mandala after its centre. Bass copies are added before Platonic picks a solid: 15
    // + 4 = 19 is nearest to 20.
    const Case cases[] = {
        // Platonic picks the nearest corner count, the smaller on a tie.
        {"Platonic1", {.mode = kMultiplyPlatonic, .copies = 1}, 4},
        {"Platonic5", {.mode = kMultiplyPlatonic, .copies = 5}, 4},
        {"Platonic7", {.mode = kMultiplyPlatonic, .copies = 7}, 6},
        {"Platonic10", {.mode = kMultiplyPlatonic, .copies = 10}, 8},
        {"Platonic16", {.mode = kMultiplyPlatonic, .copies = 16}, 13},
        {"Platonic15Bass", {.mode = kMultiplyPlatonic, .copies = 15, .extraCopies = 4}, 20},
        {"Platonic64x24", {.mode = kMultiplyPlatonic, .copies = 64, .layers = 24}, 20 * 12},
        {"Merkaba24", {.mode = kMultiplyMerkaba, .layers = 24}, 8 * 12},
        {"Tunnel100x24", {.mode = kMultiplyTunnel, .copies = 100, .layers = 24}, 100 * 10},
        {"Tunnel1000x24", {.mode = kMultiplyTunnel, .copies = 1000, .layers = 24}, 1000},
        {"TunnelLayers1", {.mode = kMultiplyTunnel, .copies = 3, .layers = 1}, 3 * 2},
        {"ZoomLayers1", {.mode = kMultiplyZoom, .copies = 3, .layers = 1, .flowPhase = 0.5f}, 3 * 2},
        {"SpiralArmsCap", {.mode = kMultiplySpiral, .copies = 2, .layers = 24}, 2 * 8},
        {"GoldenSpiralMultiplier", {.mode = kMultiplyGoldenSpiral, .copies = 5, .layers = 3}, 15},
        {"FlowerOfLifeRingCap", {.mode = kMultiplyFlowerOfLife, .layers = 24}, 1 + 6 * (17 * 18 / 2)},
        {"MetatronRingCap", {.mode = kMultiplyMetatron, .layers = 50}, 1 + 6 * 39},
        {"GridNegativeBassCountsAsNone", {.mode = kMultiplyGrid, .columns = 2, .extraCopies = -3}, 2},
        {"MandalaSpacing0", {.mode = kMultiplyMandala, .copies = 6, .layers = 3, .spacing = 0}, 1},
        {"RingSpacing0", {.mode = kMultiplyRing, .copies = 6, .layers = 3, .spacing = 0}, 6},
        {"Off", {.mode = kMultiplyOff, .copies = 9}, 1},
        // Each layout stops at 1024, mid-ring where it has to.
        {"Ring1000x24", {.mode = kMultiplyRing, .copies = 1000, .layers = 24}, 1024},
        {"Mandala1000x24", {.mode = kMultiplyMandala, .copies = 1000, .layers = 24}, 1024},
        {"Zoom1000x24", {.mode = kMultiplyZoom, .copies = 1000, .layers = 24}, 1024},
        {"Spiral1000x8", {.mode = kMultiplySpiral, .copies = 1000, .layers = 8}, 1024},
        {"Sphere1000x3", {.mode = kMultiplySphere, .copies = 1000, .layers = 3}, 1024},
        {"Line2000", {.mode = kMultiplyLine, .copies = 2000}, 1024},
        {"Scatter2000", {.mode = kMultiplyScatter, .copies = 2000}, 1024},
        {"Tunnel512x24", {.mode = kMultiplyTunnel, .copies = 512, .layers = 24}, 1024},
        {"GoldenSpiral64x24", {.mode = kMultiplyGoldenSpiral, .copies = 64, .layers = 24}, 1024},
    };
    std::vector<LayoutSlot> slots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layoutSlots(c.settings, slots);
        EXPECT_EQ(slots.size(), c.count);
    }
}

TEST(CopyLayout, EmptyLayoutFallsBackToOnePlainSlot) {
    std::vector<LayoutSlot> slots(3);
    // A view half height of 0.001 leaves this zoom without a ring to show. The caller then gets
    // one default slot instead of an empty list, and the three old slots have to go.
    layoutSlots({.mode = kMultiplyZoom, .copies = 4, .spacing = 4, .fitInFrame = true, .viewHalfHeight = 0.001f},
                slots);
    ASSERT_EQ(slots.size(), 1u);
    const LayoutSlot plain;
    // A byte comparison covers the fields together, including ones added later, and is stricter
    // than ==, since 0.0 and -0.0 differ in their bytes.
    EXPECT_EQ(0, std::memcmp(&slots[0], &plain, sizeof plain));
}

TEST(CopyHash, KnownValues) {
    EXPECT_EQ(copyHash(0), 0u);
    // 1 -> 0x7feb352d -> 0x7febcafb -> 0x6889f849 -> 0x688990c0
    EXPECT_EQ(copyHash(1), 0x688990c0u);
    EXPECT_FLOAT_EQ(copyHash01(1), 0x688990c0u / 4294967296.0f);
    // 3589926852 hashes to 0xffffffff; the float must still stay below 1.
    EXPECT_EQ(copyHash(3589926852u), 0xffffffffu);
    // A float keeps 24 significant bits, so 0xffffffff rounds up to 2^32 and a plain division
    // would give exactly 1. The largest float below 1 is about 0.99999994, which fits between
    // these two bounds.
    EXPECT_LT(copyHash01(3589926852u), 1.0f);
    EXPECT_GT(copyHash01(3589926852u), 0.9999999f);
}

// The matrix's columns and translation.
Vec3 column(const CopyPlacement& p, int c) { return {p.matrix[4 * c], p.matrix[4 * c + 1], p.matrix[4 * c + 2]}; }
// A rotation keeps lengths, so a column's length is the copy's size however the copy is turned.
// The tests below use this to read a size back from a matrix.
float columnLength(const CopyPlacement& p, int c) {
    const Vec3 v = column(p, c);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Drops the slots once the placements are made. Tests that need a slot's scale or slotId call
// layoutCopies or layoutSlots themselves and pair slots[m] with placements[m].
std::vector<CopyPlacement> placementsFor(const MultiplySettings& settings) {
    std::vector<LayoutSlot> slots;
    std::vector<CopyPlacement> placements;
    layoutCopies(settings, slots, placements);
    return placements;
}

TEST(CopyPlacement, ModeOffIsOneIdentityPlacement) {
    const auto placements = placementsFor({.mode = kMultiplyOff, .copies = 8, .rotateStep = 30, .randomRotate = 1,
                                           .randomSize = 1, .wave = 1, .hueSpread = 1, .arraySpinY = 1,
                                           .spinPhase = 2, .spread = 2});
    ASSERT_EQ(placements.size(), 1u);
    const CopyPlacement identity;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(placements[0].matrix[i], identity.matrix[i]);
    EXPECT_EQ(placements[0].hue, 0.0f);
    EXPECT_EQ(placements[0].seed, 0.0f);
}

TEST(CopyPlacement, WaveSpreadAndArraySpinOnAGrid) {
    // Grid 3 x 1: slots at x = -2, 0, 2 with wave phases 1.1, 0, 1.1. At a
    // wave phase of a quarter turn the centre copy's wave value is -1.
    const auto placements = placementsFor({.mode = kMultiplyGrid, .columns = 3, .wave = 1, .arraySpinY = kPi / 2,
                                           .wavePhase = 0.25f, .spread = 1.5f});
    // The numbers below fix the order of the steps. The wave push isn't multiplied by the spread
    // of 1.5, so it comes after the spread. A quarter turn about Y sends +Z to +X and +X to -Z,
    // and the push does end up in x and the spread position in z, so the array spin comes last.
    ASSERT_EQ(placements.size(), 3u);
    // Centre: pushed back along +Z by 0.22 x 2, shrunk to 0.65, then turned a quarter about Y.
    expectNear3(placements[1].matrix + 12, {-0.44f, 0, 0}, "centre translation");
    expectNear3(placements[1].matrix, {0, 0, -0.65f}, "centre X column");
    // Right: x spread to 3, wave value sin(1.1 - π/2) = -0.45359612.
    expectNear3(placements[2].matrix + 12, {-0.19958229f, 0, -3}, "right translation");
    // Size is 1 + 0.35 x the wave value: 1 - 0.35 x 0.45359612 = 0.84124136 here, and 1 - 0.35 =
    // 0.65 for the centre copy.
    EXPECT_NEAR(columnLength(placements[2], 1), 0.84124136f, kTolerance);
}

TEST(CopyPlacement, TaperUsesRingsOrDistanceFromTheCentre) {
    // Grid slots have no ring: fractions come from |position| / 2.
    auto grid = placementsFor({.mode = kMultiplyGrid, .columns = 3, .taper = 1});
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(columnLength(grid[0], 0), 1.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(columnLength(grid[1], 0), 2.0f, 1e-5f);
    EXPECT_NEAR(columnLength(grid[2], 0), 1.0f / 12.0f, 1e-5f);
    // A negative taper makes the inner ring small and the outer one large.
    auto ring = placementsFor({.mode = kMultiplyRing, .copies = 6, .layers = 2, .taper = -1});
    // Ring slots are listed from the inside out, so front() has fraction 0 and back() has fraction
    // 1. The negative sign swaps which end gets 1/12 and which gets 2.
    EXPECT_NEAR(columnLength(ring.front(), 0), 1.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(columnLength(ring.back(), 0), 2.0f, 1e-5f);
    // Size runs geometrically from 2 at fraction 0 to 1/12 at fraction 1, with both ends raised to
    // the amount of taper. Half taper at half way gives 2^0.25 x (1/12)^0.25 = 1.189 x 0.537,
    // about 0.639.
    EXPECT_NEAR(taperScale(0.5f, 0.5f), std::pow(2.0f, 0.25f) * std::pow(1.0f / 12.0f, 0.25f), 1e-5f);
    EXPECT_EQ(taperScale(0.0f, 0.3f), 1.0f);
    // Both arguments are out of range, and they act like taper 1 and fraction 0, which gives 2.
    // Without a limit a taper of 3 would give 2^3 = 8 at fraction 0.
    EXPECT_NEAR(taperScale(3.0f, -1.0f), 2.0f, 1e-5f);
}

TEST(CopyPlacement, HueSpreadFollowsTheCopyIdentity) {
    const auto ring = placementsFor({.mode = kMultiplyRing, .copies = 8, .hueSpread = 1});
    ASSERT_EQ(ring.size(), 8u);
    // The divisor is the copy count, not the last index, so the last hue is 7/8 and doesn't come
    // round to the first copy's hue of 0.
    for (size_t m = 0; m < ring.size(); ++m) EXPECT_FLOAT_EQ(ring[m].hue, static_cast<float>(m) / 8.0f) << m;

    const auto single = placementsFor({.mode = kMultiplyRing, .copies = 1, .hueSpread = 1});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].hue, 0.0f);

    // Zoom's first slot is copy 0 of ring 2, identity 8: its hue and seed
    // are those of identity 8, the same as the ninth copy of a grid.
    const auto zoom = placementsFor({.mode = kMultiplyZoom, .copies = 4, .layers = 3, .hueSpread = 1});
    // Grid slots carry slotId -1, so their list index serves as the identity and grid[8] stands
    // for identity 8.
    const auto grid = placementsFor({.mode = kMultiplyGrid, .columns = 3, .rows = 3});
    ASSERT_EQ(zoom.size(), 8u);
    // Identity 8 divided by 8 gives 1, so the hue isn't wrapped to stay below 1. Identities count
    // through 3 rings of 4 although just 8 slots are drawn, so they can reach past the end of the
    // list.
    EXPECT_FLOAT_EQ(zoom[0].hue, 1.0f);
    EXPECT_EQ(zoom[0].seed, grid[8].seed);
    EXPECT_NE(zoom[0].seed, zoom[1].seed);
    for (const CopyPlacement& p : grid) {
        EXPECT_GE(p.seed, 0.0f);
        EXPECT_LT(p.seed, 1.0f);
    }
}

TEST(CopyPlacement, RandomSizeOnlyShrinksDownToAQuarter) {
    const auto placements =
        placementsFor({.mode = kMultiplyGrid, .columns = 16, .rows = 16, .layers = 4, .randomSize = 1});
    ASSERT_EQ(placements.size(), 1024u);
    float smallest = 1.0f, largest = 0.0f;
    for (const CopyPlacement& p : placements) {
        const float size = columnLength(p, 0);
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    // The outer bounds allow for rounding. The inner ones, 0.26 and 0.99, demand that some of the
    // 1024 copies come close to both ends, so a range that is too narrow fails as well.
    EXPECT_GE(smallest, 0.25f - 1e-6f);
    EXPECT_LT(smallest, 0.26f);
    EXPECT_LE(largest, 1.0f + 1e-6f);
    EXPECT_GT(largest, 0.99f);
}

TEST(CopyPlacement, RotateStepTurnsByListIndexNotIdentity) {
    const MultiplySettings settings{.mode = kMultiplyZoom, .copies = 3, .layers = 3, .rotateStep = 45};
    std::vector<LayoutSlot> slots;
    std::vector<CopyPlacement> placements;
    layoutCopies(settings, slots, placements);
    ASSERT_EQ(placements.size(), 6u);
    ASSERT_EQ(slots[0].slotId, 6);  // identities differ from list indices here, even modulo 8
    for (size_t m = 0; m < placements.size(); ++m) {
        SCOPED_TRACE(m);
        // rotateStep is in degrees: 45 becomes π/4 for each index, so index 2 is a quarter turn
        // and its X column points along -Z.
        const float angle = static_cast<float>(m) * kPi / 4.0f;
        const float size = slots[m].scale;
        expectNear3(placements[m].matrix, {std::cos(angle) * size, 0, -std::sin(angle) * size}, "X column");
        expectNear3(placements[m].matrix + 4, {0, size, 0}, "Y column");
        expectNear3(placements[m].matrix + 8, {std::sin(angle) * size, 0, std::cos(angle) * size}, "Z column");
    }
}

TEST(CopyPlacement, RotateStepComesBeforeTheCopysOwnTurns) {
    // Zoom with 3 copies a ring: ring 2 (identities 6..8) is drawn first at a
    // flow of 0.5 and last at 1.5, so copy 6 moves from index 0 to index 6 and
    // its step from 0 to 540 degrees. Its random turns stay the same, applied
    // after the step: the second matrix is the first one times Ry(π).
    MultiplySettings settings{.mode = kMultiplyZoom, .copies = 3, .layers = 3, .rotateStep = 90,
                              .randomRotate = 0.5f, .flowPhase = 0.5f, .spinPhase = 0.3f};
    std::vector<LayoutSlot> first, second;
    std::vector<CopyPlacement> before, after;
    layoutCopies(settings, first, before);
    settings.flowPhase = 1.5f;
    layoutCopies(settings, second, after);
    ASSERT_EQ(first[0].slotId, 6);
    ASSERT_EQ(second.at(6).slotId, 6);
    // Ry(π) is the diagonal -1, 1, -1. Multiplied from the right it flips whole columns, X and Z
    // here; had the step been applied after the random turns, it would flip rows 0 and 2 instead.
    // Index 6 gives 6 x 90 = 540 degrees, the same as 180.
    const float sign[3] = {-1, 1, -1};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            // The copy grows as its ring moves out, so the scale of its own slot is divided out on
            // both sides, leaving pure rotations to compare.
            EXPECT_NEAR(after[6].matrix[4 * c + r] / second[6].scale,
                        sign[c] * before[0].matrix[4 * c + r] / first[0].scale, 1e-4f);
        }
    }
}

// Axis and angle of the rotation in a placement of the given size.
void axisAngle(const CopyPlacement& p, float size, Vec3& axis, float& angle) {
    const float* m = p.matrix;
    // The diagonal of a rotation sums to 1 + 2 cos(angle): no turn gives 3 and angle 0, a quarter
    // turn gives 1 and π/2. Clamping to 2 either way keeps rounding from pushing acos outside its
    // domain, where it returns NaN. The angle lies between 0 and π, so the sense of the turn is
    // carried by the axis.
    angle = std::acos(std::clamp((m[0] + m[5] + m[10]) / size - 1.0f, -2.0f, 2.0f) / 2.0f);
    // These differences across the diagonal equal 2 sin(angle) times the axis. Their length is 0
    // for no turn and for a half turn, so the axis has a meaning just for angles strictly between.
    axis = {(m[6] - m[9]) / size, (m[8] - m[2]) / size, (m[1] - m[4]) / size};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (float& a : axis) a /= length;
}

// Expects the 3 x 3 part to be a rotation times one uniform size. X x Y has length size squared
// while Z has length size, so Z needs one more factor of size to match; a mirrored matrix would
// match with the opposite sign.
void expectRotationTimes(const CopyPlacement& p, float size) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(columnLength(p, a), size, 1e-4f);
        for (int b = a + 1; b < 3; ++b) {
            const Vec3 u = column(p, a), v = column(p, b);
            EXPECT_NEAR(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], 0.0f, 1e-4f);
        }
    }
    const Vec3 x = column(p, 0), y = column(p, 1), z = column(p, 2);
    // X x Y = size x Z for a right-handed turn.
    EXPECT_NEAR(x[1] * y[2] - x[2] * y[1], size * z[0], 1e-4f);
    EXPECT_NEAR(x[2] * y[0] - x[0] * y[2], size * z[1], 1e-4f);
    EXPECT_NEAR(x[0] * y[1] - x[1] * y[0], size * z[2], 1e-4f);
}

TEST(CopyPlacement, RandomRotationStaysWithinItsRangeAndFollowsTheCopy) {
    const MultiplySettings settings{.mode = kMultiplyZoom, .copies = 16, .layers = 4, .randomRotate = 0.25f};
    const auto placements = placementsFor(settings);
    std::vector<LayoutSlot> slots;
    layoutSlots(settings, slots);
    ASSERT_EQ(placements.size(), slots.size());
    float largest = 0.0f;
    for (size_t m = 0; m < placements.size(); ++m) {
        expectRotationTimes(placements[m], slots[m].scale);
        Vec3 axis;
        float angle;
        axisAngle(placements[m], slots[m].scale, axis, angle);
        largest = std::max(largest, angle);
    }
    // randomRotate is a share of a half turn: 0.25 x π = π/4, plus a margin for rounding in acos.
    // The lower bound asks that some copy uses more than half of that range.
    EXPECT_LE(largest, kPi / 4.0f + 1e-3f);
    EXPECT_GT(largest, kPi / 8.0f);

    // As rings move out, a copy keeps its own turn.
    MultiplySettings later = settings;
    later.flowPhase = 0.4f;
    const auto moved = placementsFor(later);
    std::vector<LayoutSlot> movedSlots;
    layoutSlots(later, movedSlots);
    // The flow can change the index a copy has in the list, so the copy is found again by slotId,
    // and its index in the placements is taken from the iterator.
    const auto it = std::find_if(movedSlots.begin(), movedSlots.end(),
                                 [&](const LayoutSlot& s) { return s.slotId == slots[0].slotId; });
    ASSERT_NE(it, movedSlots.end());
    const CopyPlacement& same = moved[static_cast<size_t>(it - movedSlots.begin())];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(same.matrix[4 * c + r] / it->scale, placements[0].matrix[4 * c + r] / slots[0].scale, 1e-4f);
    }
}

TEST(CopyPlacement, RandomSpinTurnsEachCopyAboutAnUprightAxisAtItsOwnRate) {
    // 0.05 of a turn is 18 degrees, so rates from 0.4 to 1.4 give turns of 7.2 to 25.2 degrees.
    // That keeps clear of 0 and 180 degrees, where axisAngle has no axis to find, and of larger
    // turns, whose angle would fold back below 180.
    const float spinPhase = 0.05f;
    const auto placements = placementsFor({.mode = kMultiplyGrid, .columns = 8, .rows = 8, .spinPhase = spinPhase});
    int clockwise = 0, anticlockwise = 0;
    for (const CopyPlacement& p : placements) {
        expectRotationTimes(p, 1.0f);
        Vec3 axis;
        float angle;
        axisAngle(p, 1.0f, axis, angle);
        EXPECT_GE(angle, 0.4f * spinPhase * 2.0f * kPi - 1e-3f);
        EXPECT_LE(angle, 1.4f * spinPhase * 2.0f * kPi + 1e-3f);
        // 1/√3 is the y part of a unit axis along (1, 1, 1), about 54.7 degrees from upright, so
        // no axis may lean further than that. The sign of y is left free because it gives the
        // direction of the turn, which the counters tally.
        EXPECT_GE(std::fabs(axis[1]), 1.0f / std::sqrt(3.0f) - 1e-3f);
        (axis[1] > 0.0f ? anticlockwise : clockwise) += 1;
    }
    EXPECT_GT(clockwise, 10);
    EXPECT_GT(anticlockwise, 10);
}

TEST(CopyPlacement, AlignTurnsCopiesIntoTheirSlotFrames) {
    const auto ring = placementsFor({.mode = kMultiplyRing, .copies = 6, .align = true});
    ASSERT_EQ(ring.size(), 6u);
    // Slot 1 sits at 90 + 60 = 150 degrees, so outward is (cos 150, sin 150). Y is the second
    // column, hence the offset of 4.
    expectNear3(ring[1].matrix + 4, {-0.8660254f, 0.5f, 0}, "Y column points outward");
    const auto tunnel = placementsFor({.mode = kMultiplyTunnel, .copies = 4, .layers = 3, .align = true});
    expectNear3(tunnel[0].matrix + 4, {0, -1, 0}, "Y column points at the axis");
}

TEST(CopyPlacement, TiltTurnsOnlyTheLayoutsThatRecede) {
    const auto tunnel = placementsFor({.mode = kMultiplyTunnel, .copies = 4, .layers = 3, .tilt = kPi / 2});
    // A quarter turn about X maps (x, y, z) to (x, -z, y), so slot 0 goes from (0, 2, 3.5) to (0,
    // -3.5, 2).
    expectNear3(tunnel[0].matrix + 12, {0, -3.5f, 2}, "tunnel slot 0 tilted");
    const auto grid = placementsFor({.mode = kMultiplyGrid, .columns = 3, .tilt = kPi / 2});
    expectNear3(grid[0].matrix + 12, {-2, 0, 0}, "grid untouched");
}

TEST(CopyPlacement, FitInFrameKeepsAGridInsideTheView) {
    // Grid 8 x 8, pitch 2: centres reach ±7, copies one unit beyond, so the
    // extents are 8 x 8 (or 7√2 + 1 in every direction while the array turns).
    struct Case {
        float aspect;
        bool arrayMoving;
        float fit;
    };
    // The fit is the smaller of aspect / 8 and 1 / 8: the wide view is limited by its height, the
    // 9:16 view by its width, giving 9/16 / 8 = 9/128. While the array moves, the reach is 7√2 + 1
    // = 10.899, and 1 / 10.899 is about 0.09175.
    const Case cases[] = {
        {16.0f / 9.0f, false, 1.0f / 8.0f},
        {9.0f / 16.0f, false, 9.0f / 128.0f},
        {16.0f / 9.0f, true, 0.091747370f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << (c.arrayMoving ? " moving" : ""));
        const auto placements = placementsFor({.mode = kMultiplyGrid, .columns = 8, .rows = 8, .fitInFrame = true,
                                               .aspect = c.aspect, .arrayMoving = c.arrayMoving});
        ASSERT_EQ(placements.size(), 64u);
        float right = 0.0f, top = 0.0f;
        for (const CopyPlacement& p : placements) {
            const float scale = columnLength(p, 0);
            EXPECT_NEAR(scale, c.fit, 1e-6f);
            // The translation is already fitted, and a copy reaches its own scale beyond its
            // centre: 7/8 + 1/8 = 1 in the first case.
            right = std::max(right, std::fabs(p.matrix[12]) + scale);
            top = std::max(top, std::fabs(p.matrix[13]) + scale);
        }
        EXPECT_LE(right, c.aspect + 1e-5f);
        EXPECT_LE(top, 1.0f + 1e-5f);
        // A moving array is fitted for its widest angle, so in the pose checked here it stops
        // short of the edge: 8 x 0.0917 = 0.734.
        if (!c.arrayMoving) {
            EXPECT_NEAR(std::max(right / c.aspect, top), 1.0f, 1e-5f);  // touches the tighter side
        }
    }

    // Zoom sizes itself: Fit In Frame leaves its copies at their own scale.
    const MultiplySettings zoom{.mode = kMultiplyZoom, .copies = 4, .layers = 3, .fitInFrame = true};
    std::vector<LayoutSlot> slots;
    std::vector<CopyPlacement> placements;
    layoutCopies(zoom, slots, placements);
    EXPECT_NEAR(columnLength(placements[0], 0), slots[0].scale, 1e-6f);
}

}  // namespace
}  // namespace pl
