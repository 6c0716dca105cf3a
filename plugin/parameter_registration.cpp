// Registers the 119 parameters with the host in a fixed order: plain values,
// the two files, the option lists, the FFT buffer, the groups, then the
// initial visibility. Runs once in the constructor; raises no events.
#include "plugin/library_table.h"
#include "plugin/presets.h"
#include "plugin/prismaloom.h"

#include <string>
#include <vector>

namespace {

const char* const kShapeNames[] = {"Cube", "Sphere", "Geodesic", "Torus", "Torus Knot", "Cylinder", "Cone", "Plane"};
constexpr uint32_t kFirstLibraryShape = 9;
constexpr uint32_t kShapeElementCount = 1 + 8 + pl::kLibraryCount;

std::vector<std::string> extensionList(const char* const* extensions) {
    std::vector<std::string> list;
    for (; *extensions; ++extensions) list.emplace_back(*extensions);
    return list;
}

}  // namespace

void Prismaloom::registerParameters() {
    using namespace pl;

    // 1. Values, and plain registrations for every type but option, buffer and file.
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& row = paramTable[i];
        parameters.paramValues.store(i, row.defaultValue);
        switch (row.type) {
        case kTypeBoolean:
            SetParamInfo(i, row.name, FF_TYPE_BOOLEAN, row.defaultValue != 0.0f);
            break;
        case kTypeOption:
        case kTypeBuffer:
        case kTypeFile:
            break;
        default:
            SetParamInfo(i, row.name, static_cast<unsigned int>(row.type), row.defaultValue);
            if ((row.type == kTypeStandard || row.type == kTypeInteger) && !(row.min == 0.0f && row.max == 1.0f)) {
                SetParamRange(i, row.min, row.max);
                SetParamDefault(i, row.defaultValue);
            }
            break;
        }
    }

    // 2. Files.
    SetFileParamInfo(kModelFile, paramTable[kModelFile].name, extensionList(modelFileExtensions), "");
    SetFileParamInfo(kLogoFile, paramTable[kLogoFile].name, extensionList(logoFileExtensions), "");

    // 3. Presets.
    SetOptionParamInfo(kPreset, paramTable[kPreset].name, kPresetCount, paramTable[kPreset].defaultValue);
    for (uint32_t p = 0; p < kPresetCount; ++p)
        SetParamElementInfo(kPreset, p, presetTable[p].name, static_cast<float>(p));
    for (uint32_t position : kPresetSeparators) SetParamElementSeparator(kPreset, position);

    // 4. Folder: filled from the folder beside "Model File".
    SetOptionParamInfo(kFolder, paramTable[kFolder].name, 1, paramTable[kFolder].defaultValue);
    SetParamElementInfo(kFolder, 0, "(Model File)", 0.0f);

    // 5. Shape: the file, the procedural shapes, then the library.
    SetOptionParamInfo(kShape, paramTable[kShape].name, kShapeElementCount, paramTable[kShape].defaultValue);
    SetParamElementInfo(kShape, 0, "Model File", 0.0f);
    for (uint32_t s = 0; s < 8; ++s) SetParamElementInfo(kShape, s + 1, kShapeNames[s], static_cast<float>(s + 1));
    for (uint32_t e = 0; e < kLibraryCount; ++e)
        SetParamElementInfo(kShape, kFirstLibraryShape + e, libraryEntryName(e),
                            static_cast<float>(kFirstLibraryShape + e));
    SetParamElementSeparator(kShape, 1);
    for (uint32_t e = 0; e < kLibraryCount; ++e)
        if (libraryEntrySeparator(e)) SetParamElementSeparator(kShape, kFirstLibraryShape + e);

    // 6. The fixed lists.
    for (uint32_t l = 0; l < fixedOptionListCount; ++l) {
        const OptionList& list = fixedOptionLists[l];
        const ParamSpec& row = paramTable[list.paramIndex];
        SetOptionParamInfo(list.paramIndex, row.name, list.count, row.defaultValue);
        for (uint32_t e = 0; e < list.count; ++e) {
            SetParamElementInfo(list.paramIndex, e, list.elements[e].label, static_cast<float>(e));
            if (list.elements[e].separatorBefore) SetParamElementSeparator(list.paramIndex, e);
        }
    }

    // 7. The audio spectrum the host writes into.
    SetBufferParamInfo(kFft, paramTable[kFft].name, kFftBins, FF_USAGE_FFT);
    for (uint32_t b = 0; b < kFftBins; ++b) SetParamElementInfo(kFft, b, "", 0.0f);

    // 8. Groups.
    for (uint32_t i = 0; i < kParamCount; ++i) SetParamGroup(i, paramTable[i].group);

    // 9. Initial visibility; the host reads it itself, so no events.
    for (uint32_t hidden : {kLogoSize, kAnimation, kAnimSpeed, kAnimOffset, kFolder, kMoonPhase, kIrisColor})
        SetParamVisibility(hidden, false, false);
    updateMultiplyLabels(false);
    updateTextureVisibility(false);
    updateLookVisibility(false);
}
