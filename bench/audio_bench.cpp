// CPU time of one frame's audio analysis (aim: under 10 µs), on a spectrum
// with a kick in the low bins every half second at 60 frames a second.
//
//   audio_bench [benchmark flags]
#include "render/audio_analysis.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

void analysisFrame(benchmark::State& state) {
    pl::AudioAnalysis audio;
    std::array<float, 32> quiet, kick;
    for (size_t i = 0; i < 32; ++i) {
        quiet[i] = i < 3 ? 0.1f : 0.2f + 0.01f * static_cast<float>(i);
        kick[i] = i < 3 ? 0.9f : quiet[i];
    }
    double time = 0.0;
    int frame = 0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        audio.update(frame++ % 30 < 4 ? kick : quiet, 1.0f / 60.0f, time, 0.5f, 0.5f);
        benchmark::DoNotOptimize(audio.beatPulse);
    }
}

}  // namespace

BENCHMARK(analysisFrame)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
