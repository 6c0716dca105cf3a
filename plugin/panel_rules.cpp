// Which parameters the host shows and what it calls them, depending on the
// current choices. Each rule remembers the inputs of its last run and sends
// nothing when they have not changed.
#include "plugin/prismaloom.h"

#include <algorithm>

namespace {

// The panel of one Multiply layout: which of its own controls show and how four controls are
// named. columnsRows covers Columns and Rows together. The table fills these fields by position,
// so their order has to match its rows. Golden Spiral, for one, shows Layers under the name
// "Multiplier" and hides Row Gap.
struct MultiplyLayoutPanel {
    bool copies, columnsRows, layers, rowGap, align;
    const char* copiesLabel;
    const char* layersLabel;
    const char* flowLabel;
    const char* rowGapLabel;
};

// One row per layout, 0 Off .. 14 Platonic.
constexpr MultiplyLayoutPanel kMultiplyPanels[15] = {
    {false, false, false, false, false, "Copies", "Layers", "Flow", "Row Gap"},             // Off
    {false, true, true, true, false, "Copies", "Layers", "Flow", "Row Gap"},                // Grid
    {true, false, true, true, true, "Copies", "Rings", "Flow", "Ring Gap"},                 // Ring
    {true, false, true, true, true, "Copies", "Rings", "Flow", "Ring Gap"},                 // Mandala
    {true, false, true, true, true, "Copies Per Ring", "Rings", "Zoom Speed", "Ring Gap"},  // Zoom
    {true, false, true, true, true, "Copies Per Arm", "Arms", "Flow", "Rise"},              // Spiral
    {true, false, true, true, true, "Copies", "Shells", "Flow", "Shell Gap"},               // Sphere
    {true, false, false, false, false, "Copies", "Layers", "Flow", "Row Gap"},              // Line
    {true, false, false, false, false, "Copies", "Layers", "Flow", "Row Gap"},              // Scatter
    {true, false, true, true, true, "Copies Per Ring", "Rings", "Flow", "Ring Gap"},        // Tunnel
    {false, false, true, true, true, "Copies", "Rings", "Flow", "Ring Gap"},                // Flower of Life
    {false, false, true, true, true, "Copies", "Rings", "Flow", "Ring Gap"},                // Metatron
    {true, false, true, false, true, "Copies", "Multiplier", "Flow", "Row Gap"},            // Golden Spiral
    {false, false, true, true, true, "Copies", "Shells", "Flow", "Shell Gap"},              // Merkaba
    {true, false, true, true, true, "Corners", "Shells", "Flow", "Shell Gap"},              // Platonic
};

// Indices of multiplyLabels.
enum { kCopiesLabel = 0, kLayersLabel = 1, kFlowLabel = 2, kRowGapLabel = 3 };

}  // namespace

// Gives the label a parameter has as things stand, so the state has to be stored before asking:
// setModelStatus stores its text first, and updateMultiplyLabels its labels. Parameters without a
// changing label use their table name, and an id past the table gives an empty string.
std::string Prismaloom::displayNameOf(uint32_t index) const {
    using namespace pl;
    switch (index) {
    case kModelFile:
        return modelSource.modelStatus.empty() ? paramTable[kModelFile].name : modelSource.modelStatus;
    case kCopies: return parameters.multiplyLabels[kCopiesLabel];
    case kLayers: return parameters.multiplyLabels[kLayersLabel];
    case kFlow: return parameters.multiplyLabels[kFlowLabel];
    case kRowGap: return parameters.multiplyLabels[kRowGapLabel];
    default: return index < kParamCount ? paramTable[index].name : "";
    }
}

// Sends the visibility and labels of the chosen layout. The clamp keeps the index inside
// kMultiplyPanels: a value of 20 would use row 14.
void Prismaloom::updateMultiplyLabels(bool raise) {
    using namespace pl;
    const int layoutValue = nearestParam(kMultiply);
    const int layout = std::clamp(layoutValue, 0, 14);
    if (layout == parameters.lastLayout) return;
    parameters.lastLayout = layout;

    const MultiplyLayoutPanel& panel = kMultiplyPanels[layout];
    const bool on = layoutValue > 0;
    // Relies on the ids from kCopies to kHueSpread being consecutive. Controls without a case,
    // such as Spacing and Flow, show for any layout but Off; the panel flags can hide theirs while
    // a layout is on, as Grid does with Copies.
    for (uint32_t index = kCopies; index <= kHueSpread; ++index) {
        bool shown = on;  // the shared copy controls
        switch (index) {
        case kCopies: shown = panel.copies; break;
        case kColumns:
        case kRows: shown = panel.columnsRows; break;
        case kLayers: shown = panel.layers; break;
        case kRowGap: shown = panel.rowGap; break;
        case kAlign: shown = panel.align; break;
        default: break;
        }
        SetParamVisibility(index, shown, raise);
    }
    // These two belong to the copies but lie outside the id range above, so they are sent
    // separately.
    SetParamVisibility(kBassCopies, on, raise);
    SetParamVisibility(kBassSpread, on, raise);

    // The order follows kCopiesLabel to kRowGapLabel. The assignment has to come before the loop,
    // which reads the labels back through displayNameOf.
    parameters.multiplyLabels = {panel.copiesLabel, panel.layersLabel, panel.flowLabel, panel.rowGapLabel};
    for (uint32_t index : {kLayers, kCopies, kFlow, kRowGap}) SetParamDisplayName(index, displayNameOf(index), raise);
}

// Off hides all four texture controls. Texture Speed also needs a moving look: CRT (3) shows
// Amount, Scale and Texture On but not Speed.
void Prismaloom::updateTextureVisibility(bool raise) {
    using namespace pl;
    const int look = nearestParam(kTexture);
    const int clamped = std::clamp(look, 0, 12);
    if (clamped == parameters.lastTexture) return;
    parameters.lastTexture = clamped;

    const bool on = look > 0;
    // Grain, Scanlines and Xerox move; the other looks stand still.
    const bool moves = on && (clamped == 1 || clamped == 2 || clamped == 11);
    SetParamVisibility(kTextureAmount, on, raise);
    SetParamVisibility(kTextureScale, on, raise);
    SetParamVisibility(kTextureSpeed, moves, raise);
    SetParamVisibility(kTextureOn, on, raise);
}

// Derives the look and light controls from the render mode, the surface and whether the shown
// model is a point set. The model is an input too, so updateModelVisibility calls this after a
// model change; without that flag in the comparison, Point Size would stay hidden when a point
// cloud replaces a mesh.
void Prismaloom::updateLookVisibility(bool raise) {
    using namespace pl;
    const int r = nearestParam(kRenderMode);
    const int s = nearestParam(kSurface);
    const int R = std::clamp(r, 0, 9);
    const int S = std::clamp(s, 0, 6);
    const bool p = shownModelIsPointSet();
    if (R == parameters.lastRenderMode && S == parameters.lastSurface && p == parameters.lastPointFlag) return;
    parameters.lastRenderMode = R;
    parameters.lastSurface = S;
    parameters.lastPointFlag = p;

    const bool edgesOnly = R == 2 || R == 3;  // Wireframe, Hidden Wire
    // Mode 8 is Normals, which colours by facing, so like the edge-only modes it hides Surface and
    // the controls that hang on it.
    const bool surfaceMatters = r != 8 && !edgesOnly;
    const bool lit = R == 0 || R == 1 || R == 4 || R == 5 || R == 6;

    const bool colorShown = !edgesOnly && R != 8 && (S == 1 || S == 2);
    for (uint32_t index = kColor; index <= kColorAlpha; ++index) SetParamVisibility(index, colorShown, raise);
    SetParamVisibility(kSurface, surfaceMatters, raise);
    for (uint32_t index = kColor2; index <= kColor2Alpha; ++index)
        SetParamVisibility(index, s == 2 && surfaceMatters, raise);
    for (uint32_t index = kWireColor; index <= kWireWidth; ++index)
        SetParamVisibility(index, r == 4 || edgesOnly, raise);
    // A point set shows Point Size in any mode, a mesh only in Points (5).
    SetParamVisibility(kPointSize, r == 5 || p, raise);
    SetParamVisibility(kRainbowSpeed, s == 3 && surfaceMatters, raise);
    for (uint32_t index = kLightAngle; index <= kGloss; ++index) SetParamVisibility(index, lit, raise);
    // X-Ray (7) is not in the lit group but still keeps Rim.
    SetParamVisibility(kRim, r == 7 || lit, raise);
    // Surfaces 4 to 6 are the video choices: the whole model, or one of two tagged screens.
    SetParamVisibility(kVideoMap, s >= 4 && surfaceMatters, raise);
}
