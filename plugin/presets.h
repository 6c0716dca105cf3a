// The 27 named looks of the "Preset" list. Choosing one resets the
// preset-controlled parameters to their defaults, then sets the look's values.
#pragma once

#include <cstdint>

namespace pl {

struct PresetValue {
    uint32_t paramIndex;
    float value;  // in the parameter's own range; option values are element positions
};

struct Preset {
    const char* name;  // the label in the "Preset" list
    const PresetValue* values;
    uint32_t valueCount;
};

inline constexpr uint32_t kPresetCount = 27;
extern const Preset presetTable[kPresetCount];

// Positions of the "Preset" list that get a separator in front of them.
inline constexpr uint32_t kPresetSeparators[] = {1, 11, 15, 20};

// True for the parameters every preset first resets to their defaults.
bool isPresetControlled(uint32_t paramIndex);

}  // namespace pl
