// Applying a preset: one step between frames that resets every look-related
// parameter, sets the preset's own values and tells the host what changed.
#include "plugin/presets.h"
#include "plugin/prismaloom.h"

void Prismaloom::applyPreset(int position) {
    using namespace pl;
    if (position < 1 || position >= static_cast<int>(kPresetCount)) return;  // "Custom" applies nothing
    const Preset& preset = presetTable[position];

    // Values go straight into the table, as one group for the frame:
    // per-parameter reactions such as the Face Front capture do not run for them.
    {
        const SharedValues::Group group(parameters.paramValues);
        for (uint32_t index = 0; index < kParamCount; ++index)
            if (isPresetControlled(index)) parameters.paramValues.store(index, paramTable[index].defaultValue);
        for (uint32_t v = 0; v < preset.valueCount; ++v)
            parameters.paramValues.store(preset.values[v].paramIndex, preset.values[v].value);
    }

    for (uint32_t index = 0; index < kParamCount; ++index)
        if (isPresetControlled(index)) RaiseParamEvent(index, FF_EVENT_FLAG_VALUE);
    for (uint32_t v = 0; v < preset.valueCount; ++v)
        if (!isPresetControlled(preset.values[v].paramIndex))
            RaiseParamEvent(preset.values[v].paramIndex, FF_EVENT_FLAG_VALUE);

    updateMultiplyLabels(true);
    updateTextureVisibility(true);
    updateLookVisibility(true);
}
