// The seeded plan of a soak run (`prismaloom soak`): for every frame, the
// changes a host makes before drawing it. The same inputs and seed always
// give the same plan; it is made before the run, so a fault found at a frame
// can be replayed with the seed.
//
// The plan knows parameters only by index, type and range, and files only by
// kind and number; the runner maps them onto the plug-in and its file lists.
// Slot 0 is the instance that is always there; slot 1 is the second instance,
// opened and closed by the plan. [any thread] Pure computation.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pl::host {

// The files a file parameter gets, by what they are.
enum class SoakFileKind : uint8_t {
    Good,      // loads: fixtures the run writes, the library models
    Corpus,    // a fuzzing seed, copied with its extension: loads or fails
    Broken,    // cannot load: truncated, empty, the wrong contents
    Missing,   // a path where there is nothing
    Folder,    // a folder's path
    Clear,     // the empty string
    Changing,  // rewritten, cut short or removed right after it is set
    Big,       // the big binary STL
};
inline constexpr size_t kSoakFileKinds = 8;

struct SoakParameter {
    FFUInt32 index = 0;
    FFUInt32 type = FF_TYPE_STANDARD;
    float min = 0.0f, max = 1.0f;
    FFUInt32 elements = 0;                                // buffer parameters: how many
    std::array<uint32_t, kSoakFileKinds> files{};          // file parameters: how many of each kind
};

struct SoakScheduleInputs {
    uint64_t seed = 1;
    int frames = 1000;
    std::vector<SoakParameter> parameters;
    // Parameters changed more often than the rest, and the ones set with the
    // big file so that it is drawn as one copy of the model file; -1: none.
    int presetParameter = -1, shapeParameter = -1, multiplyParameter = -1;
    // Parameters that multiply the triangles drawn (copy counts): their
    // values lean to the low end. After a change of one of them, of the
    // preset or of multiplyParameter, multiplyParameter goes back to its
    // first element (off) a few frames later: at up to 16 million triangles a
    // frame takes seconds on a software rasteriser, so such looks are held
    // briefly.
    std::vector<FFUInt32> costlyParameters;
};

// What the host's input 0 is for a frame.
enum class SoakInput : uint8_t {
    Full,       // a texture the size of its content
    Partial,    // content in part of a larger texture (Width < HardwareWidth)
    None,       // no input at all (numInputTextures 0)
    NullEntry,  // one input, its entry null
};

enum class SoakActionKind : uint8_t {
    SetValue,        // FF_SET_PARAMETER with value (numbers, switches, event press 1 / release 0)
    SetOption,       // option: the element at floor(value * count) of the list the instance has then
    SetElement,      // buffer: element = value, through FF_SET_PARAMETER_ELEMENT_VALUE
    SetFile,         // file: file number of fileKind in the runner's list for the parameter
    SetText,         // text: text number of the runner's texts
    ResizeViewport,  // FF_RESIZE to width x height
    ResizeTarget,    // the host's framebuffer of the slot becomes width x height
    CycleInstance,   // FF_DEINSTANTIATE_GL, FF_INSTANTIATE_GL, the values sent again
    CycleGl,         // every instance gone, a new GL context, instances back with their values
    OpenSecond,      // slot 1 instantiated with its defaults
    CloseSecond,     // slot 1 deinstantiated
};

struct SoakAction {
    SoakActionKind kind = SoakActionKind::SetValue;
    uint8_t slot = 0;
    SoakFileKind fileKind = SoakFileKind::Good;
    FFUInt32 parameter = 0;
    FFUInt32 element = 0;
    float value = 0.0f;
    uint32_t number = 0;
    int width = 0, height = 0;

    bool operator==(const SoakAction&) const = default;
};

struct SoakStep {
    uint32_t firstAction = 0, actionCount = 0;
    SoakInput input = SoakInput::Full;
    float audioLevel = 0.0f;  // the spectrum the host feeds this frame
    bool beat = false;

    bool operator==(const SoakStep&) const = default;
};

struct SoakSchedule {
    std::vector<SoakStep> steps;      // one per frame
    std::vector<SoakAction> actions;  // in order, each step's run
    // Frames before the memory baseline: enough for the plug-in's caches to fill.
    int warmupFrames = 0;

    std::span<const SoakAction> actionsOf(int frame) const {
        const SoakStep& step = steps[static_cast<size_t>(frame)];
        return {actions.data() + step.firstAction, step.actionCount};
    }
    bool operator==(const SoakSchedule&) const = default;
};

// Host framebuffer sizes the plan picks from (odd and tiny ones included).
inline constexpr std::array<std::array<int, 2>, 9> kSoakSizes{{
    {160, 90}, {320, 180}, {64, 36}, {96, 96}, {90, 160}, {200, 113}, {17, 9}, {1, 1}, {480, 270},
}};

SoakSchedule makeSoakSchedule(const SoakScheduleInputs& inputs);

}  // namespace pl::host
