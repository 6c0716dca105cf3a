// The plug-in's 119 parameters as the host sees them: index, name, type,
// default, range and group, plus the fixed option lists, file extensions and
// the FFT buffer. Constant data, built at compile time; no allocation.
#pragma once

#include <cstdint>

namespace pl {

inline constexpr uint32_t kParamCount = 119;

// FFGL parameter type codes used by this plug-in.
enum ParamType : int32_t {
    kTypeBoolean = 0,
    kTypeEvent = 1,
    kTypeStandard = 10,
    kTypeOption = 11,
    kTypeBuffer = 12,
    kTypeInteger = 13,
    kTypeFile = 14,
    kTypeHue = 200,
    kTypeSaturation = 201,
    kTypeBrightness = 202,
    kTypeAlpha = 203,
};

struct ParamSpec {
    const char* name;   // registered name; hosts store values under it, so it never changes
    int32_t type;       // ParamType
    float defaultValue; // in the parameter's own range
    float min, max;     // registered only for standard/integer rows whose range is not 0..1
    const char* group;
};

extern const ParamSpec paramTable[kParamCount];

// One element of a fixed option list. separatorBefore: the host draws a separator
// line in front of this element.
struct OptionElement {
    const char* label;
    bool separatorBefore;
};

struct OptionList {
    uint32_t paramIndex;
    const OptionElement* elements;
    uint32_t count;
};

// The option lists registered with element values 0, 1, 2, ... in registration
// order: Up Axis, Animation, Render Mode, Surface, Explode Mode, Stagger By,
// Background, Antialias, Video Map, Texture, Texture On, Multiply.
// Preset, Folder and Shape are built from their own tables.
extern const OptionList fixedOptionLists[];
extern const uint32_t fixedOptionListCount;

// Accepted file extensions (lower case, no dot), null-terminated lists.
extern const char* const modelFileExtensions[];
extern const char* const logoFileExtensions[];

inline constexpr uint32_t kFftBins = 32;

// Parameter indices named where the code reacts to them.
enum ParamIndex : uint32_t {
    kPreset = 0, kModelFile = 1, kFolder = 2, kShape = 3, kUpAxis = 4, kMoonPhase = 5, kIrisColor = 6,
    kLogoFile = 7, kLogoSize = 8, kAnimation = 9, kAnimSpeed = 10, kAnimOffset = 11,
    kRenderMode = 12, kSurface = 13, kColor = 14, kColorSat = 15, kColorBri = 16, kColorAlpha = 17,
    kColor2 = 18, kColor2Alpha = 21, kWireColor = 22, kWireWidth = 26, kPointSize = 27, kRainbowSpeed = 28,
    kModelOpacity = 29, kLightAngle = 30, kLightHeight = 31, kAmbient = 32, kGloss = 33, kRim = 34,
    kScale = 35, kPositionX = 36, kPositionY = 37, kPositionZ = 38, kRotateX = 39, kRotateY = 40, kRotateZ = 41,
    kSpinX = 42, kSpinY = 43, kSpinZ = 44, kFreeze = 45, kFreezeSpin = 46, kFaceFront = 47,
    kDistance = 48, kFieldOfView = 49, kTilt = 50,
    kMultiply = 51, kCopies = 52, kColumns = 53, kRows = 54, kLayers = 55, kSpacing = 56, kRowGap = 57,
    kTaper = 58, kFitInFrame = 59, kAlign = 60, kArraySpinY = 61, kArraySpinZ = 62, kRotateStep = 63,
    kRandomRotate = 64, kRandomSpin = 65, kRandomSize = 66, kWave = 67, kWaveSpeed = 68, kFlow = 69,
    kHueSpread = 70, kExplode = 71, kBurst = 72, kBurstTime = 73, kExplodeMode = 74, kScatter = 75,
    kShardSpin = 76, kShrink = 77, kStagger = 78, kStaggerBy = 79, kTwist = 80, kWobble = 81,
    kWobbleScale = 82, kWobbleSpeed = 83, kFft = 84, kAudioGain = 85, kBassPulse = 86, kBassExplode = 87,
    kBassSpin = 88, kBassCopies = 89, kBassSpread = 90, kBassFlash = 91, kBassGlow = 92, kBassColor = 93,
    kBassRgbSplit = 94, kBassGlitch = 95, kBassTrails = 96, kBassFeedback = 97, kBassTexture = 98,
    kAudioWobble = 99, kGlow = 100, kGlowSize = 101, kTrails = 102, kTrailZoom = 103, kTrailRotate = 104,
    kFeedback = 105, kFeedbackKey = 106, kRgbSplit = 107, kGlitch = 108, kTexture = 109, kTextureAmount = 110, kTextureScale = 111,
    kTextureSpeed = 112, kTextureOn = 113, kBackground = 114, kDoubleSided = 115, kAntialias = 116,
    kVideoMap = 117, kModelFade = 118,
};

}  // namespace pl
