/*
 * Constant tables that describe the parameters, the labels of the fixed option lists and the
 * accepted file types. A parameter's index is its row position in paramTable, and ParamIndex in
 * the header names the same numbers, so inserting or moving a row puts the rows after it out of
 * step with those names. fixedOptionLists ties a label array to its row by that index. An
 * element's position is the parameter's value, so the row's maximum is the label count minus one:
 * Surface has 7 labels, range 0 to 6, and default 5 picks Video on Tagged. Change a list and its
 * row together.
 */
#include "params/param_table.h"

#include <iterator>

namespace pl {

// Labels carry UTF-8 middle dots and a degree sign; hosts expect those bytes.
static_assert(sizeof("·") == 3 && sizeof("°") == 3,
              "string literals must be UTF-8 encoded");

// name, type, default, min, max, group. Rows without a range of their own use 0..1;
// option rows span their registration-time element positions.
const ParamSpec paramTable[kParamCount] = {
    /*   0 */ {"Preset", kTypeOption, 0.0f, 0.0f, 26.0f, "Preset"},
    /*   1 */ {"Model File", kTypeFile, 0.0f, 0.0f, 1.0f, "Model"},
    /*   2 */ {"Folder", kTypeOption, 0.0f, 0.0f, 0.0f, "Model"},
    /*   3 */ {"Shape", kTypeOption, 0.0f, 0.0f, 64.0f, "Model"},
    /*   4 */ {"Up Axis", kTypeOption, 0.0f, 0.0f, 2.0f, "Model"},
    /*   5 */ {"Moon Phase", kTypeStandard, 0.0f, 0.0f, 1.0f, "Model"},
    /*   6 */ {"Iris Color", kTypeStandard, 0.0f, 0.0f, 1.0f, "Model"},
    /*   7 */ {"Logo File", kTypeFile, 0.0f, 0.0f, 1.0f, "Logo"},
    /*   8 */ {"Logo Size", kTypeStandard, 1.0f, 0.1f, 1.6f, "Logo"},
    /*   9 */ {"Animation", kTypeOption, 1.0f, 0.0f, 1.0f, "Animation"},
    /*  10 */ {"Anim Speed", kTypeStandard, 1.0f, -2.0f, 2.0f, "Animation"},
    /*  11 */ {"Anim Offset", kTypeStandard, 0.0f, 0.0f, 1.0f, "Animation"},
    /*  12 */ {"Render Mode", kTypeOption, 0.0f, 0.0f, 9.0f, "Look"},
    /*  13 */ {"Surface", kTypeOption, 5.0f, 0.0f, 6.0f, "Look"},
    /*  14 */ {"Color", kTypeHue, 0.0f, 0.0f, 1.0f, "Look"},
    /*  15 */ {"Color Sat", kTypeSaturation, 0.0f, 0.0f, 1.0f, "Look"},
    /*  16 */ {"Color Bri", kTypeBrightness, 1.0f, 0.0f, 1.0f, "Look"},
    /*  17 */ {"Color Alpha", kTypeAlpha, 1.0f, 0.0f, 1.0f, "Look"},
    /*  18 */ {"Color 2", kTypeHue, 0.83f, 0.0f, 1.0f, "Look"},
    /*  19 */ {"Color 2 Sat", kTypeSaturation, 0.85f, 0.0f, 1.0f, "Look"},
    /*  20 */ {"Color 2 Bri", kTypeBrightness, 1.0f, 0.0f, 1.0f, "Look"},
    /*  21 */ {"Color 2 Alpha", kTypeAlpha, 1.0f, 0.0f, 1.0f, "Look"},
    /*  22 */ {"Wire Color", kTypeHue, 0.52f, 0.0f, 1.0f, "Look"},
    /*  23 */ {"Wire Color Sat", kTypeSaturation, 0.75f, 0.0f, 1.0f, "Look"},
    /*  24 */ {"Wire Color Bri", kTypeBrightness, 1.0f, 0.0f, 1.0f, "Look"},
    /*  25 */ {"Wire Color Alpha", kTypeAlpha, 1.0f, 0.0f, 1.0f, "Look"},
    /*  26 */ {"Wire Width", kTypeStandard, 1.5f, 0.5f, 6.0f, "Look"},
    /*  27 */ {"Point Size", kTypeStandard, 4.0f, 1.0f, 30.0f, "Look"},
    /*  28 */ {"Rainbow Speed", kTypeStandard, 0.1f, -1.0f, 1.0f, "Look"},
    /*  29 */ {"Model Opacity", kTypeStandard, 1.0f, 0.0f, 1.0f, "Look"},
    /*  30 */ {"Light Angle", kTypeStandard, 35.0f, -180.0f, 180.0f, "Light"},
    /*  31 */ {"Light Height", kTypeStandard, 40.0f, -90.0f, 90.0f, "Light"},
    /*  32 */ {"Ambient", kTypeStandard, 0.35f, 0.0f, 1.0f, "Light"},
    /*  33 */ {"Gloss", kTypeStandard, 0.5f, 0.0f, 1.0f, "Light"},
    /*  34 */ {"Rim", kTypeStandard, 0.25f, 0.0f, 1.0f, "Light"},
    /*  35 */ {"Scale", kTypeStandard, 1.0f, 0.0f, 4.0f, "Transform"},
    /*  36 */ {"Position X", kTypeStandard, 0.0f, -3.0f, 3.0f, "Transform"},
    /*  37 */ {"Position Y", kTypeStandard, 0.0f, -3.0f, 3.0f, "Transform"},
    /*  38 */ {"Position Z", kTypeStandard, 0.0f, -3.0f, 3.0f, "Transform"},
    /*  39 */ {"Rotate X", kTypeStandard, 0.0f, -180.0f, 180.0f, "Transform"},
    /*  40 */ {"Rotate Y", kTypeStandard, 0.0f, -180.0f, 180.0f, "Transform"},
    /*  41 */ {"Rotate Z", kTypeStandard, 0.0f, -180.0f, 180.0f, "Transform"},
    /*  42 */ {"Spin X", kTypeStandard, 0.0f, -1.0f, 1.0f, "Transform"},
    /*  43 */ {"Spin Y", kTypeStandard, 0.1f, -1.0f, 1.0f, "Transform"},
    /*  44 */ {"Spin Z", kTypeStandard, 0.0f, -1.0f, 1.0f, "Transform"},
    /*  45 */ {"Freeze", kTypeBoolean, 0.0f, 0.0f, 1.0f, "Transform"},
    /*  46 */ {"Freeze Spin", kTypeBoolean, 0.0f, 0.0f, 1.0f, "Transform"},
    /*  47 */ {"Face Front", kTypeEvent, 0.0f, 0.0f, 1.0f, "Transform"},
    /*  48 */ {"Distance", kTypeStandard, 4.5f, 1.5f, 20.0f, "Camera"},
    /*  49 */ {"Field Of View", kTypeStandard, 35.0f, 10.0f, 120.0f, "Camera"},
    /*  50 */ {"Tilt", kTypeStandard, 10.0f, -80.0f, 80.0f, "Camera"},
    /*  51 */ {"Multiply", kTypeOption, 0.0f, 0.0f, 14.0f, "Multiply"},
    /*  52 */ {"Copies", kTypeInteger, 8.0f, 1.0f, 64.0f, "Multiply"},
    /*  53 */ {"Columns", kTypeInteger, 3.0f, 1.0f, 16.0f, "Multiply"},
    /*  54 */ {"Rows", kTypeInteger, 3.0f, 1.0f, 16.0f, "Multiply"},
    /*  55 */ {"Layers", kTypeInteger, 1.0f, 1.0f, 24.0f, "Multiply"},
    /*  56 */ {"Spacing", kTypeStandard, 1.2f, 0.0f, 4.0f, "Multiply"},
    /*  57 */ {"Row Gap", kTypeStandard, 1.0f, 0.0f, 4.0f, "Multiply"},
    /*  58 */ {"Taper", kTypeStandard, 0.0f, -1.0f, 1.0f, "Multiply"},
    /*  59 */ {"Fit In Frame", kTypeBoolean, 1.0f, 0.0f, 1.0f, "Multiply"},
    /*  60 */ {"Align", kTypeBoolean, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  61 */ {"Array Spin Y", kTypeStandard, 0.0f, -1.0f, 1.0f, "Multiply"},
    /*  62 */ {"Array Spin Z", kTypeStandard, 0.0f, -1.0f, 1.0f, "Multiply"},
    /*  63 */ {"Rotate Step", kTypeStandard, 0.0f, -180.0f, 180.0f, "Multiply"},
    /*  64 */ {"Random Rotate", kTypeStandard, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  65 */ {"Random Spin", kTypeStandard, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  66 */ {"Random Size", kTypeStandard, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  67 */ {"Wave", kTypeStandard, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  68 */ {"Wave Speed", kTypeStandard, 0.3f, 0.0f, 1.0f, "Multiply"},
    /*  69 */ {"Flow", kTypeStandard, 0.0f, -1.0f, 1.0f, "Multiply"},
    /*  70 */ {"Hue Spread", kTypeStandard, 0.0f, 0.0f, 1.0f, "Multiply"},
    /*  71 */ {"Explode", kTypeStandard, 0.0f, 0.0f, 1.0f, "Explode"},
    /*  72 */ {"Burst", kTypeEvent, 0.0f, 0.0f, 1.0f, "Explode"},
    /*  73 */ {"Burst Time", kTypeStandard, 1.2f, 0.1f, 4.0f, "Explode"},
    /*  74 */ {"Explode Mode", kTypeOption, 0.0f, 0.0f, 3.0f, "Explode"},
    /*  75 */ {"Scatter", kTypeStandard, 0.5f, 0.0f, 1.0f, "Explode"},
    /*  76 */ {"Shard Spin", kTypeStandard, 0.35f, 0.0f, 1.0f, "Explode"},
    /*  77 */ {"Shrink", kTypeStandard, 0.0f, 0.0f, 1.0f, "Explode"},
    /*  78 */ {"Stagger", kTypeStandard, 0.0f, 0.0f, 1.0f, "Explode"},
    /*  79 */ {"Stagger By", kTypeOption, 0.0f, 0.0f, 3.0f, "Explode"},
    /*  80 */ {"Twist", kTypeStandard, 0.0f, -1.0f, 1.0f, "Deform"},
    /*  81 */ {"Wobble", kTypeStandard, 0.0f, 0.0f, 1.0f, "Deform"},
    /*  82 */ {"Wobble Scale", kTypeStandard, 0.35f, 0.0f, 1.0f, "Deform"},
    /*  83 */ {"Wobble Speed", kTypeStandard, 0.3f, 0.0f, 1.0f, "Deform"},
    /*  84 */ {"FFT", kTypeBuffer, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  85 */ {"Audio Gain", kTypeStandard, 0.5f, 0.0f, 1.0f, "Audio"},
    /*  86 */ {"Bass Pulse", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  87 */ {"Bass Explode", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  88 */ {"Bass Spin", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  89 */ {"Bass Copies", kTypeInteger, 0.0f, 0.0f, 16.0f, "Audio"},
    /*  90 */ {"Bass Spread", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  91 */ {"Bass Flash", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  92 */ {"Bass Glow", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  93 */ {"Bass Color", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  94 */ {"Bass RGB Split", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  95 */ {"Bass Glitch", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  96 */ {"Bass Trails", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  97 */ {"Bass Feedback", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  98 */ {"Bass Texture", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /*  99 */ {"Audio Wobble", kTypeStandard, 0.0f, 0.0f, 1.0f, "Audio"},
    /* 100 */ {"Glow", kTypeStandard, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 101 */ {"Glow Size", kTypeStandard, 0.5f, 0.0f, 1.0f, "Post FX"},
    /* 102 */ {"Trails", kTypeStandard, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 103 */ {"Trail Zoom", kTypeStandard, 0.0f, -1.0f, 1.0f, "Post FX"},
    /* 104 */ {"Trail Rotate", kTypeStandard, 0.0f, -1.0f, 1.0f, "Post FX"},
    /* 105 */ {"Feedback", kTypeStandard, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 106 */ {"Feedback Key", kTypeStandard, 0.5f, 0.0f, 1.0f, "Post FX"},
    /* 107 */ {"RGB Split", kTypeStandard, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 108 */ {"Glitch", kTypeStandard, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 109 */ {"Texture", kTypeOption, 0.0f, 0.0f, 12.0f, "Post FX"},
    /* 110 */ {"Texture Amount", kTypeStandard, 0.5f, 0.0f, 1.0f, "Post FX"},
    /* 111 */ {"Texture Scale", kTypeStandard, 0.5f, 0.0f, 1.0f, "Post FX"},
    /* 112 */ {"Texture Speed", kTypeStandard, 0.5f, 0.0f, 1.0f, "Post FX"},
    /* 113 */ {"Texture On", kTypeOption, 0.0f, 0.0f, 1.0f, "Post FX"},
    /* 114 */ {"Background", kTypeOption, 0.0f, 0.0f, 2.0f, "Output"},
    /* 115 */ {"Double Sided", kTypeBoolean, 1.0f, 0.0f, 1.0f, "Output"},
    /* 116 */ {"Antialias", kTypeOption, 2.0f, 0.0f, 3.0f, "Output"},
    /* 117 */ {"Video Map", kTypeOption, 0.0f, 0.0f, 5.0f, "Output"},
    /* 118 */ {"Model Fade", kTypeStandard, 0.5f, 0.0f, 2.0f, "Output"},
};

static_assert(std::size(paramTable) == kParamCount);

namespace {

// Static storage keeps this array and the label arrays below alive for the whole run, so the
// pointers held in fixedOptionLists stay valid. Three elements give the values 0 to 2, the range
// of row 4, and its default 0 is Auto.
constexpr OptionElement kUpAxisElements[] = {
    {"Auto", false},
    {"Y Up", false},
    {"Z Up", false},
};
// Row 9 defaults to 1, which selects First Animation rather than Rest Pose. animateModel() hands
// the position to poseModel(), so swapping the two entries would swap what a stored 0 and a stored
// 1 mean.
constexpr OptionElement kAnimationElements[] = {
    {"Rest Pose", false},
    {"First Animation", false},
};
// Ten modes, values 0 to 9. The flags put separators before 2, 5 and 6, giving the groups 0-1,
// 2-4, 5 and 6-9. A separator is a flag on the element that follows it and takes no position of
// its own, so adding or removing one leaves the values alone.
constexpr OptionElement kRenderModeElements[] = {
    {"Shaded · lit solid", false},
    {"Flat · faceted, no smoothing", false},
    {"Wireframe · edges only", true},
    {"Hidden Wire · front edges only", false},
    {"Shaded + Wire · solid with its edges", false},
    {"Points · vertex dots", true},
    {"Chrome · mirror finish", true},
    {"X-Ray · glowing shell", false},
    {"Normals · colour by facing", false},
    {"Unlit · flat fill, no shading", false},
};
// The position reaches the model pass as surfaceChoice. The one separator stands before value 4
// and sets the three video choices, 4 to 6, apart from the four before them. A new surface belongs
// at the end: inserted before Video, it would turn the default 5 from Video on Tagged into Video.
constexpr OptionElement kSurfaceElements[] = {
    {"Material", false},
    {"Color", false},
    {"Gradient", false},
    {"Rainbow", false},
    {"Video", true},
    {"Video on Tagged", false},
    {"Video on Tagged 2", false},
};
// Row 74 covers 0 to 3 with Normals as its default. The value reaches the model pass as
// explodeMode whether or not the model is coming apart; explodeOn is decided separately, from the
// explode amounts.
constexpr OptionElement kExplodeModeElements[] = {
    {"Normals", false},
    {"Radial", false},
    {"Random", false},
    {"Crumble", false},
};
// Four orders, values 0 to 3, handed to the model pass as staggerBy beside the Stagger amount.
// Random, at 0, is the default of row 79.
constexpr OptionElement kStaggerByElements[] = {
    {"Random", false},
    {"Bottom Up", false},
    {"Top Down", false},
    {"Inside Out", false},
};
// processFrame() gives this position to compositeBackground() together with whether the host
// supplied an input picture, because Video, the default at 0, can be selected while there is no
// input.
constexpr OptionElement kBackgroundElements[] = {
    {"Video", false},
    {"Transparent", false},
    {"Black", false},
};
// The value is the position, not the number in the label: the default 2 means 4x and 3 means 8x.
// sceneSampleCount() receives that position together with graphics.shared.maxSamples and returns
// the sample count for the render targets.
constexpr OptionElement kAntialiasElements[] = {
    {"Off", false},
    {"2x", false},
    {"4x", false},
    {"8x", false},
};
// The text after the middle dot is part of the label, so it explains the choice right in the list.
// Six elements match the range 0 to 5 of row 117, with Auto as the default.
constexpr OptionElement kVideoMapElements[] = {
    {"Auto · the model's UVs if it has them", false},
    {"UV · the model's own layout", false},
    {"Box · projected from six sides", false},
    {"Planar · projected from the front", false},
    {"Spherical · wrapped around", false},
    {"Screen · pinned to the frame", false},
};
// Off has to stay at 0: processFrame() sets the texture amount to 0 for a choice below 1, whatever
// Texture Amount says. It also clamps the choice to 0..12, so a fourteenth look would come out as
// Dry Brush until that clamp and the maximum of row 109 grow with the list. Separators before 1
// and 9 give the groups 0, 1-8 and 9-12.
constexpr OptionElement kTextureElements[] = {
    {"Off", false},
    {"Grain · film grain", true},
    {"Scanlines · video lines", false},
    {"CRT · curved tube and grille", false},
    {"Halftone · print dots", false},
    {"Dither · old screen, few colours", false},
    {"Posterize · flat bands of colour", false},
    {"Pixelate · chunky blocks", false},
    {"Vignette · dark corners", false},
    {"Crosshatch · pen shading", true},
    {"Paper · fibres and warm stock", false},
    {"Xerox · dirty photocopy", false},
    {"Dry Brush · broken ink strokes", false},
};
// The position serves directly as a switch: processFrame() clamps it to 0..1 and stores it as
// texWhole, so Whole Frame has to remain at 1.
constexpr OptionElement kTextureOnElements[] = {
    {"Model", false},
    {"Whole Frame", false},
};
// Fifteen layouts, values 0 to 14, with Off at 0 as the default and separators before 1 and 10.
// 137.5° is the golden angle, 360 × (1 − 0.618) rounded, and 4 to 20 spans the corner counts of
// the Platonic solids: 4, 6, 8, 12 and 20.
constexpr OptionElement kMultiplyElements[] = {
    {"Off", false},
    {"Grid · rows and columns", true},
    {"Ring · rings round an open middle", false},
    {"Mandala · one in the middle, rings round it", false},
    {"Zoom · rings bloom from the middle forever", false},
    {"Spiral · arms from the centre", false},
    {"Sphere · ball of copies", false},
    {"Line · single row", false},
    {"Scatter · starfield", false},
    {"Tunnel · fly through rings", false},
    {"Flower of Life · hexagon rings (1 = Seed of Life)", true},
    {"Metatron · 13 spheres of the Fruit of Life", false},
    {"Golden Spiral · sunflower, 137.5° apart", false},
    {"Merkaba · star tetrahedron, counter-spinning", false},
    {"Platonic · corners of a solid (Copies 4-20)", false},
};

}  // namespace

// The length comes from std::size, so a label array can grow without a count to edit here. Because
// std::size is a constant expression here, its size_t may go into the uint32_t field inside
// braces; a run-time size would be a narrowing error. The extern declaration in the header gives
// this const array external linkage; without it the name would be local to this file.
const OptionList fixedOptionLists[] = {
    {kUpAxis, kUpAxisElements, std::size(kUpAxisElements)},
    {kAnimation, kAnimationElements, std::size(kAnimationElements)},
    {kRenderMode, kRenderModeElements, std::size(kRenderModeElements)},
    {kSurface, kSurfaceElements, std::size(kSurfaceElements)},
    {kExplodeMode, kExplodeModeElements, std::size(kExplodeModeElements)},
    {kStaggerBy, kStaggerByElements, std::size(kStaggerByElements)},
    {kBackground, kBackgroundElements, std::size(kBackgroundElements)},
    {kAntialias, kAntialiasElements, std::size(kAntialiasElements)},
    {kVideoMap, kVideoMapElements, std::size(kVideoMapElements)},
    {kTexture, kTextureElements, std::size(kTextureElements)},
    {kTextureOn, kTextureOnElements, std::size(kTextureOnElements)},
    {kMultiply, kMultiplyElements, std::size(kMultiplyElements)},
};

// The header declares the array without a bound, so other files cannot measure it and need this
// count as their loop limit: 12 for the rows above. It is a compile-time constant, ready before
// start-up code in other files runs.
const uint32_t fixedOptionListCount = std::size(fixedOptionLists);

// No count goes with this list: a reader walks it until it meets the nullptr, so a new extension
// has to go in front of that entry.
const char* const modelFileExtensions[] = {"glb", "gltf", "obj", "stl", "ply", nullptr};
// jpg and jpeg are both listed because an entry is a whole extension, not a prefix. A name such as
// LOGO.PNG meets an exact comparison only once its extension has been lowered to png.
const char* const logoFileExtensions[] = {"png", "svg", "jpg", "jpeg", "gif", "bmp", "tga", "psd", nullptr};

}  // namespace pl
