// CPU time of one frame's copies: phases, layout, placements, budget and the
// texels of 1024 copies (everything the frame does for copies but the upload),
// for a plain Grid and for a Grid with every per-copy option on, and for the
// largest Sphere and Golden Spiral. No peer: the aim is under 0.2 ms a frame.
//
//   copies_bench [benchmark flags]
#include "copies/update_copies.h"
#include "params/param_table.h"

#include <benchmark/benchmark.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<uint32_t, float>>;

void copiesFrame(benchmark::State& state, const Settings* settings) {
    std::array<float, pl::kParamCount> values{};
    for (uint32_t i = 0; i < pl::kParamCount; ++i) values[i] = pl::paramTable[i].defaultValue;
    for (const auto& [index, value] : *settings) values[index] = value;
    pl::MotionState motion;
    pl::CopyScratch scratch;
    pl::CopyFrameInputs inputs;
    inputs.viewportWidth = 1280.0f;
    inputs.viewportHeight = 720.0f;
    inputs.modelLoaded = true;
    inputs.triangleCount = 12;
    const pl::MotionSteps steps{1.0f / 60.0f, 1.0f / 60.0f};
    int32_t copies = 0;
    for (auto _ : state) {
        copies = pl::placeCopies(values.data(), motion, steps, inputs, scratch);
        benchmark::DoNotOptimize(scratch.texels.data());
    }
    state.counters["copies"] = copies;
}

const Settings kGrid = {{pl::kMultiply, 1.0f}, {pl::kColumns, 16.0f}, {pl::kRows, 16.0f}, {pl::kLayers, 4.0f}};
const Settings kGridEverything = {
    {pl::kMultiply, 1.0f}, {pl::kColumns, 16.0f}, {pl::kRows, 16.0f}, {pl::kLayers, 4.0f}, {pl::kFlow, 0.4f},
    {pl::kWave, 0.5f}, {pl::kTaper, 0.4f}, {pl::kAlign, 1.0f}, {pl::kArraySpinY, 0.3f}, {pl::kRotateStep, 15.0f},
    {pl::kRandomRotate, 0.5f}, {pl::kRandomSpin, 0.5f}, {pl::kRandomSize, 0.5f}, {pl::kHueSpread, 1.0f}};
const Settings kSphere = {{pl::kMultiply, 6.0f}, {pl::kCopies, 64.0f}, {pl::kLayers, 24.0f}, {pl::kFlow, 0.4f}};
const Settings kGolden = {{pl::kMultiply, 12.0f}, {pl::kCopies, 64.0f}, {pl::kLayers, 16.0f}, {pl::kFlow, 0.4f},
                          {pl::kWave, 0.5f}};

}  // namespace

BENCHMARK_CAPTURE(copiesFrame, grid_1024, &kGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(copiesFrame, grid_1024_every_option, &kGridEverything)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(copiesFrame, sphere_1024, &kSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(copiesFrame, golden_spiral_1024, &kGolden)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
