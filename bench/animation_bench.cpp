// CPU time of one frame's animation step (aim: under 0.1 ms) for a skin of
// 60 joints in a chain, 5 channels per joint (translation, rotation, scale,
// and a second rotation and translation that overwrite the first), 40 keys
// each: sampling, world matrices and the joint matrices, without the upload.
// Linear and cubic-spline keys are measured separately.
//
//   animation_bench [benchmark flags]
#include "model/animation.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kJoints = 60, kKeys = 40;

pl::BuiltModel skinnedChain(int32_t interpolation) {
    pl::BuiltModel model;
    model.nodes.resize(kJoints);
    pl::ImportedSkin skin;
    for (int j = 0; j < kJoints; ++j) {
        model.nodes[j].parent = j - 1;
        model.nodes[j].translation[1] = 0.1f;
        model.nodeOrder.push_back(j);
        skin.joints.push_back(j);
        pl::Matrix4 bind;
        bind.m[13] = -0.1f * static_cast<float>(j);
        skin.inverseBindMatrices.push_back(bind);
    }
    model.skins.push_back(skin);
    pl::ImportedAnimation animation;
    animation.name = "Wave";
    animation.duration = 2.0f;
    const int groups = interpolation == 2 ? 3 : 1;
    for (int j = 0; j < kJoints; ++j)
        for (int path : {0, 1, 2, 1, 0}) {
            pl::AnimationChannel channel;
            channel.node = j;
            channel.path = path;
            channel.interpolation = interpolation;
            const int width = path == 1 ? 4 : 3;
            for (int k = 0; k < kKeys; ++k) {
                const float t = 2.0f * static_cast<float>(k) / (kKeys - 1);
                channel.times.push_back(t);
                for (int g = 0; g < groups; ++g) {
                    const float half = 0.2f * std::sin(t * 3.0f + static_cast<float>(j));
                    if (path == 1) {
                        channel.values.insert(channel.values.end(), {0.0f, 0.0f, std::sin(half), std::cos(half)});
                    } else {
                        for (int c = 0; c < width; ++c) channel.values.push_back(path == 2 ? 1.0f + 0.1f * half : half);
                    }
                }
            }
            animation.channels.push_back(channel);
        }
    model.animations.push_back(animation);
    return model;
}

void animationStep(benchmark::State& state) {
    const pl::BuiltModel model = skinnedChain(static_cast<int32_t>(state.range(0)));
    pl::PoseScratch scratch;
    float clock = 0.0f;
    for (auto _ : state) {
        pl::poseModel(model, 1, 1.0f, 0.0f, 1.0f / 60.0f, clock, scratch);
        pl::jointMatrices(model.skins[0], scratch.world, scratch.joints);
        benchmark::DoNotOptimize(scratch.joints.data());
    }
}

}  // namespace

BENCHMARK(animationStep)->Arg(0)->ArgName("linear")->Unit(benchmark::kMicrosecond);
BENCHMARK(animationStep)->Arg(2)->ArgName("cubic")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
