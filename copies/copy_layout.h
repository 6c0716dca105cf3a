// The Multiply layouts: the frame's Multiply settings turned into raw copy
// slots (one layout per mode, in a fixed order, at most 1024 slots), and the
// slots turned into one placement per copy (spread, wave, taper, rotate step,
// random rotation, spin and size, Align, Fit In Frame, array spin, tilt, hue
// spread, per-copy seed). Pure CPU code; no GL, no allocation once the
// caller's vectors hold kMaxCopies elements of capacity.
#pragma once

#include <cstdint>
#include <vector>

namespace pl {

inline constexpr int32_t kMaxCopies = 1024;
// Texels of one copy in the instance texture: four matrix columns, then (hue, seed, 0, 0).
inline constexpr int32_t kInstanceTexelsPerCopy = 5;

enum MultiplyMode : int32_t {
    kMultiplyOff = 0,
    kMultiplyGrid = 1,
    kMultiplyRing = 2,
    kMultiplyMandala = 3,
    kMultiplyZoom = 4,
    kMultiplySpiral = 5,
    kMultiplySphere = 6,
    kMultiplyLine = 7,
    kMultiplyScatter = 8,
    kMultiplyTunnel = 9,
    kMultiplyFlowerOfLife = 10,
    kMultiplyMetatron = 11,
    kMultiplyGoldenSpiral = 12,
    kMultiplyMerkaba = 13,
    kMultiplyPlatonic = 14,
};

// The Multiply parameters of one frame, with the phases and view values the
// motion update adds. Counts are already rounded to whole numbers.
struct MultiplySettings {
    int32_t mode = kMultiplyOff;  // 0..14
    int32_t copies = 1;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t layers = 1;
    float spacing = 1.0f;
    float rowGap = 1.0f;
    float taper = 0.0f;
    bool fitInFrame = false;
    bool align = false;
    float rotateStep = 0.0f;  // degrees
    float randomRotate = 0.0f;
    float randomSize = 0.0f;
    float wave = 0.0f;
    float hueSpread = 0.0f;
    float aspect = 16.0f / 9.0f;     // output width / height
    float cameraDistance = 4.5f;     // Distance
    float viewHalfHeight = 1.0f;     // half the visible height at the model, model units
    float tilt = 0.0f;               // radians
    float arraySpinY = 0.0f, arraySpinZ = 0.0f;  // radians
    bool arrayMoving = false;
    float flowPhase = 0.0f;
    float wavePhase = 0.0f;  // turns
    float spinPhase = 0.0f;
    float spread = 1.0f;     // 1 + 1.2 x Bass Spread x bass level
    int32_t extraCopies = 0; // copies the bass adds
};

// One raw copy position of a layout.
struct LayoutSlot {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major; used with Align
    float direction[3] = {0.0f, 0.0f, 1.0f};  // unit outward direction the wave pushes along
    float phase = 0.0f;          // wave phase offset, radians
    float fade = 1.0f;           // 0..1 size factor at the layout's flowing edges
    float ringFraction = -1.0f;  // 0..1 place of the slot's ring or shell; -1 = unset
    float scale = 1.0f;          // extra size factor
    int32_t slotId = -1;         // seeds randomness and hue; -1 = the slot's index
};

// One copy as the vertex shader reads it.
struct CopyPlacement {
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    float hue = 0.0f;   // turns
    float seed = 0.0f;  // [0, 1)
};
static_assert(sizeof(CopyPlacement) == 72, "a placement is 16 + 2 floats");

// The copy hash: an integer mix of x; copyHash01 maps it to [0, 1) (divided by 2^32).
uint32_t copyHash(uint32_t x);
float copyHash01(uint32_t x);

// Taper's size factor for a ring fraction f (clamped to 0..1): 1 when taper
// is 0; a positive taper makes inner rings large and outer ones small.
float taperScale(float taper, float f);

// The raw slots of settings.mode (1..14) in the layout's order, at most
// kMaxCopies; one plain slot at the origin when the layout yields none (and
// for mode 0). slots is cleared first.
void layoutSlots(const MultiplySettings& settings, std::vector<LayoutSlot>& slots);

// The radius of the Tunnel's rings, which also bounds it for Fit In Frame.
float tunnelRadius(const MultiplySettings& settings);

// The placements of this frame: mode 0 gives exactly one identity placement
// with hue 0 and seed 0; every other mode lays out its slots (into the
// scratch vector slots) and turns each into a placement, in slot order.
// placements is cleared first and holds one placement per slot afterwards.
void layoutCopies(const MultiplySettings& settings, std::vector<LayoutSlot>& slots,
                  std::vector<CopyPlacement>& placements);

}  // namespace pl
