#include "plugin/presets.h"

#include <iterator>

namespace pl {

namespace {

// Each look's values, in the order they are applied. Indices are parameter
// indices; option values are element positions.

// Chrome · mirror finish
constexpr PresetValue kPreset2[] = {
    {12, 6.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {33, 0.8f},  // Gloss
    {34, 0.3f},  // Rim
};

// Hologram · glowing x-ray
constexpr PresetValue kPreset3[] = {
    {12, 7.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {14, 0.52f},  // Color
    {15, 0.8f},  // Color Sat
    {34, 0.6f},  // Rim
    {81, 0.12f},  // Wobble
    {83, 0.5f},  // Wobble Speed
    {82, 0.6f},  // Wobble Scale
    {100, 0.6f},  // Glow
    {101, 0.6f},  // Glow Size
};

// Blueprint · technical wireframe
constexpr PresetValue kPreset4[] = {
    {12, 3.0f},  // Render Mode
    {22, 0.58f},  // Wire Color
    {23, 0.55f},  // Wire Color Sat
    {26, 1.2f},  // Wire Width
    {100, 0.25f},  // Glow
};

// Neon Wire · glowing edges
constexpr PresetValue kPreset5[] = {
    {12, 2.0f},  // Render Mode
    {22, 0.86f},  // Wire Color
    {23, 0.85f},  // Wire Color Sat
    {26, 2.0f},  // Wire Width
    {100, 0.7f},  // Glow
};

// Shatter · blows apart on the beat
constexpr PresetValue kPreset6[] = {
    {12, 1.0f},  // Render Mode
    {71, 0.3f},  // Explode
    {74, 2.0f},  // Explode Mode
    {75, 0.7f},  // Scatter
    {76, 0.6f},  // Shard Spin
    {77, 0.15f},  // Shrink
    {87, 0.6f},  // Bass Explode
};

// Crumble · falls apart from below
constexpr PresetValue kPreset7[] = {
    {74, 3.0f},  // Explode Mode
    {78, 0.8f},  // Stagger
    {79, 2.0f},  // Stagger By
    {76, 0.5f},  // Shard Spin
    {87, 0.8f},  // Bass Explode
};

// Point Cloud · dots, no surface
constexpr PresetValue kPreset8[] = {
    {12, 5.0f},  // Render Mode
    {27, 3.0f},  // Point Size
    {100, 0.3f},  // Glow
    {81, 0.05f},  // Wobble
};

// Liquid Metal · molten chrome
constexpr PresetValue kPreset9[] = {
    {12, 6.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {14, 0.11f},  // Color
    {15, 0.35f},  // Color Sat
    {81, 0.5f},  // Wobble
    {82, 0.4f},  // Wobble Scale
    {83, 0.35f},  // Wobble Speed
    {99, 0.6f},  // Audio Wobble
};

// Disco · rainbow, pulses on the beat
constexpr PresetValue kPreset10[] = {
    {12, 4.0f},  // Render Mode
    {13, 3.0f},  // Surface
    {28, 0.25f},  // Rainbow Speed
    {23, 0.0f},  // Wire Color Sat
    {86, 0.5f},  // Bass Pulse
    {88, 0.4f},  // Bass Spin
    {100, 0.3f},  // Glow
};

// Neon Trails · wire with light trails
constexpr PresetValue kPreset11[] = {
    {12, 3.0f},  // Render Mode
    {22, 0.9f},  // Wire Color
    {23, 0.8f},  // Wire Color Sat
    {26, 1.3f},  // Wire Width
    {100, 0.3f},  // Glow
    {102, 0.3f},  // Trails
    {103, 0.15f},  // Trail Zoom
    {92, 0.4f},  // Bass Glow
};

// Glitch Pop · beat-driven glitch
constexpr PresetValue kPreset12[] = {
    {13, 1.0f},  // Surface
    {14, 0.9f},  // Color
    {15, 0.55f},  // Color Sat
    {86, 0.3f},  // Bass Pulse
    {91, 0.5f},  // Bass Flash
    {93, 0.6f},  // Bass Color
    {94, 0.7f},  // Bass RGB Split
    {95, 0.7f},  // Bass Glitch
};

// Photocopy · dirty xerox
constexpr PresetValue kPreset13[] = {
    {12, 1.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {15, 0.0f},  // Color Sat
    {32, 0.55f},  // Ambient
    {109, 11.0f},  // Texture
    {110, 0.85f},  // Texture Amount
    {111, 0.45f},  // Texture Scale
    {113, 1.0f},  // Texture On
};

// Old TV · scanlines and tube
constexpr PresetValue kPreset14[] = {
    {13, 1.0f},  // Surface
    {14, 0.33f},  // Color
    {15, 0.3f},  // Color Sat
    {109, 3.0f},  // Texture
    {110, 0.7f},  // Texture Amount
    {113, 1.0f},  // Texture On
    {100, 0.25f},  // Glow
    {107, 0.15f},  // RGB Split
    {98, 0.25f},  // Bass Texture
};

// Hyper Tunnel · fly through rings
constexpr PresetValue kPreset15[] = {
    {51, 9.0f},  // Multiply
    {52, 10.0f},  // Copies
    {55, 16.0f},  // Layers
    {56, 1.1f},  // Spacing
    {60, 1.0f},  // Align
    {69, 0.35f},  // Flow
    {70, 1.0f},  // Hue Spread
    {62, 0.05f},  // Array Spin Z
    {13, 1.0f},  // Surface
    {15, 0.8f},  // Color Sat
    {100, 0.4f},  // Glow
    {102, 0.25f},  // Trails
    {91, 0.3f},  // Bass Flash
};

// Beat Grid · wall of copies that reacts
constexpr PresetValue kPreset16[] = {
    {51, 1.0f},  // Multiply
    {53, 3.0f},  // Columns
    {54, 3.0f},  // Rows
    {67, 0.15f},  // Wave
    {68, 0.4f},  // Wave Speed
    {70, 0.6f},  // Hue Spread
    {13, 1.0f},  // Surface
    {15, 0.7f},  // Color Sat
    {86, 0.5f},  // Bass Pulse
    {90, 0.35f},  // Bass Spread
    {91, 0.4f},  // Bass Flash
    {93, 0.25f},  // Bass Color
};

// Mandala · rings of petals
constexpr PresetValue kPreset17[] = {
    {51, 3.0f},  // Multiply
    {52, 10.0f},  // Copies
    {55, 6.0f},  // Layers
    {56, 0.9f},  // Spacing
    {58, -0.8f},  // Taper
    {60, 1.0f},  // Align
    {70, 0.8f},  // Hue Spread
    {62, 0.04f},  // Array Spin Z
    {13, 1.0f},  // Surface
    {15, 0.8f},  // Color Sat
    {100, 0.25f},  // Glow
    {86, 0.4f},  // Bass Pulse
    {90, 0.3f},  // Bass Spread
    {91, 0.3f},  // Bass Flash
};

// Kick Feedback · every hit throws an echo
constexpr PresetValue kPreset18[] = {
    {12, 6.0f},  // Render Mode
    {13, 3.0f},  // Surface
    {100, 0.25f},  // Glow
    {105, 0.3f},  // Feedback
    {106, 0.45f},  // Feedback Key
    {103, 0.25f},  // Trail Zoom
    {104, 0.08f},  // Trail Rotate
    {97, 0.8f},  // Bass Feedback
    {86, 0.3f},  // Bass Pulse
    {93, 0.3f},  // Bass Color
};

// Endless Zoom · rings bloom from the middle
constexpr PresetValue kPreset19[] = {
    {51, 4.0f},  // Multiply
    {52, 12.0f},  // Copies
    {55, 8.0f},  // Layers
    {56, 1.0f},  // Spacing
    {69, 0.3f},  // Flow
    {60, 1.0f},  // Align
    {70, 0.5f},  // Hue Spread
    {62, 0.02f},  // Array Spin Z
    {13, 1.0f},  // Surface
    {15, 0.75f},  // Color Sat
    {100, 0.2f},  // Glow
    {86, 0.3f},  // Bass Pulse
    {90, 0.4f},  // Bass Spread
    {91, 0.25f},  // Bass Flash
};

// Flower of Life · glowing hex bloom
constexpr PresetValue kPreset20[] = {
    {51, 10.0f},  // Multiply
    {55, 2.0f},  // Layers
    {56, 1.0f},  // Spacing
    {60, 1.0f},  // Align
    {69, 0.12f},  // Flow
    {70, 1.0f},  // Hue Spread
    {13, 1.0f},  // Surface
    {14, 0.55f},  // Color
    {15, 0.7f},  // Color Sat
    {32, 0.55f},  // Ambient
    {34, 0.6f},  // Rim
    {100, 0.45f},  // Glow
    {101, 0.5f},  // Glow Size
    {86, 0.3f},  // Bass Pulse
    {92, 0.4f},  // Bass Glow
};

// Metatron · gold temple
constexpr PresetValue kPreset21[] = {
    {51, 11.0f},  // Multiply
    {55, 2.0f},  // Layers
    {56, 0.9f},  // Spacing
    {60, 1.0f},  // Align
    {62, 0.03f},  // Array Spin Z
    {12, 0.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {14, 0.11f},  // Color
    {15, 0.75f},  // Color Sat
    {32, 0.5f},  // Ambient
    {33, 0.85f},  // Gloss
    {34, 0.5f},  // Rim
    {100, 0.3f},  // Glow
    {91, 0.25f},  // Bass Flash
    {86, 0.2f},  // Bass Pulse
};

// Golden Spiral · sunflower bloom
constexpr PresetValue kPreset22[] = {
    {51, 12.0f},  // Multiply
    {52, 13.0f},  // Copies
    {55, 4.0f},  // Layers
    {56, 0.8f},  // Spacing
    {60, 1.0f},  // Align
    {69, 0.4f},  // Flow
    {58, -0.4f},  // Taper
    {70, 0.6f},  // Hue Spread
    {13, 1.0f},  // Surface
    {14, 0.08f},  // Color
    {15, 0.8f},  // Color Sat
    {32, 0.5f},  // Ambient
    {100, 0.3f},  // Glow
    {86, 0.3f},  // Bass Pulse
    {90, 0.3f},  // Bass Spread
};

// Merkaba · counter-spinning light
constexpr PresetValue kPreset23[] = {
    {51, 13.0f},  // Multiply
    {55, 1.0f},  // Layers
    {56, 1.3f},  // Spacing
    {69, 0.2f},  // Flow
    {70, 0.8f},  // Hue Spread
    {13, 3.0f},  // Surface
    {28, 0.06f},  // Rainbow Speed
    {32, 0.55f},  // Ambient
    {34, 0.6f},  // Rim
    {100, 0.4f},  // Glow
    {102, 0.1f},  // Trails
    {92, 0.4f},  // Bass Glow
    {88, 0.3f},  // Bass Spin
};

// Platonic · jewel shells
constexpr PresetValue kPreset24[] = {
    {51, 14.0f},  // Multiply
    {52, 12.0f},  // Copies
    {55, 1.0f},  // Layers
    {56, 1.2f},  // Spacing
    {69, 0.1f},  // Flow
    {61, 0.04f},  // Array Spin Y
    {70, 1.0f},  // Hue Spread
    {13, 1.0f},  // Surface
    {14, 0.75f},  // Color
    {15, 0.75f},  // Color Sat
    {32, 0.5f},  // Ambient
    {33, 0.9f},  // Gloss
    {34, 0.4f},  // Rim
    {100, 0.3f},  // Glow
    {86, 0.3f},  // Bass Pulse
    {93, 0.3f},  // Bass Color
};

// Light Body · rainbow x-ray glow
constexpr PresetValue kPreset25[] = {
    {12, 7.0f},  // Render Mode
    {13, 3.0f},  // Surface
    {28, 0.08f},  // Rainbow Speed
    {34, 0.7f},  // Rim
    {100, 0.7f},  // Glow
    {101, 0.7f},  // Glow Size
    {102, 0.25f},  // Trails
    {103, 0.1f},  // Trail Zoom
    {92, 0.5f},  // Bass Glow
};

// Gold Leaf · temple gold that glints
constexpr PresetValue kPreset26[] = {
    {12, 0.0f},  // Render Mode
    {13, 1.0f},  // Surface
    {14, 0.11f},  // Color
    {15, 0.75f},  // Color Sat
    {33, 0.85f},  // Gloss
    {34, 0.5f},  // Rim
    {100, 0.3f},  // Glow
    {91, 0.3f},  // Bass Flash
};

}  // namespace

const Preset presetTable[kPresetCount] = {
    {"Custom · your own settings", nullptr, 0},
    {"Studio · clean and lit", nullptr, 0},
    {"Chrome · mirror finish", kPreset2, std::size(kPreset2)},
    {"Hologram · glowing x-ray", kPreset3, std::size(kPreset3)},
    {"Blueprint · technical wireframe", kPreset4, std::size(kPreset4)},
    {"Neon Wire · glowing edges", kPreset5, std::size(kPreset5)},
    {"Shatter · blows apart on the beat", kPreset6, std::size(kPreset6)},
    {"Crumble · falls apart from below", kPreset7, std::size(kPreset7)},
    {"Point Cloud · dots, no surface", kPreset8, std::size(kPreset8)},
    {"Liquid Metal · molten chrome", kPreset9, std::size(kPreset9)},
    {"Disco · rainbow, pulses on the beat", kPreset10, std::size(kPreset10)},
    {"Neon Trails · wire with light trails", kPreset11, std::size(kPreset11)},
    {"Glitch Pop · beat-driven glitch", kPreset12, std::size(kPreset12)},
    {"Photocopy · dirty xerox", kPreset13, std::size(kPreset13)},
    {"Old TV · scanlines and tube", kPreset14, std::size(kPreset14)},
    {"Hyper Tunnel · fly through rings", kPreset15, std::size(kPreset15)},
    {"Beat Grid · wall of copies that reacts", kPreset16, std::size(kPreset16)},
    {"Mandala · rings of petals", kPreset17, std::size(kPreset17)},
    {"Kick Feedback · every hit throws an echo", kPreset18, std::size(kPreset18)},
    {"Endless Zoom · rings bloom from the middle", kPreset19, std::size(kPreset19)},
    {"Flower of Life · glowing hex bloom", kPreset20, std::size(kPreset20)},
    {"Metatron · gold temple", kPreset21, std::size(kPreset21)},
    {"Golden Spiral · sunflower bloom", kPreset22, std::size(kPreset22)},
    {"Merkaba · counter-spinning light", kPreset23, std::size(kPreset23)},
    {"Platonic · jewel shells", kPreset24, std::size(kPreset24)},
    {"Light Body · rainbow x-ray glow", kPreset25, std::size(kPreset25)},
    {"Gold Leaf · temple gold that glints", kPreset26, std::size(kPreset26)},
};

static_assert(std::size(presetTable) == kPresetCount);

bool isPresetControlled(uint32_t paramIndex) {
    // Look (to Rainbow Speed), Light, Multiply, Explode without the Burst event,
    // Deform, the beat reactions from Bass Pulse on, and Post FX.
    return (paramIndex >= 12 && paramIndex <= 28) || (paramIndex >= 30 && paramIndex <= 34) ||
           (paramIndex >= 51 && paramIndex <= 71) || (paramIndex >= 73 && paramIndex <= 83) ||
           (paramIndex >= 86 && paramIndex <= 113);
}

}  // namespace pl
