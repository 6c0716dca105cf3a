// readAnimations (declared in gltf_model_steps.h).
#include "import/gltf_accessor.h"
#include "import/gltf_model_steps.h"

#include <string>

namespace pl::gltf {

// Turns each channel into one with its own key times and values, skipping those without a node,
// sampler data or a supported path. An animation left with no channels or no length is dropped.
void readAnimations(const Document& doc, ImportedModel& model) {
    for (size_t a = 0; a < doc.animations.size(); ++a) {
        const Animation& source = doc.animations[a];
        ImportedAnimation animation;
        // The number is the position in the document, so a dropped animation leaves a gap in the
        // default names.
        animation.name = source.name.empty() ? "Animation " + std::to_string(a + 1) : source.name;
        for (const gltf::AnimationChannel& channel : source.channels) {
            if (channel.node < 0) continue;
            const AnimationSampler& sampler = source.samplers[static_cast<size_t>(channel.sampler)];
            if (sampler.input < 0 || sampler.output < 0) continue;
            int32_t path = -1;
            if (channel.path == AnimationPath::kTranslation) path = 0;
            if (channel.path == AnimationPath::kRotation) path = 1;
            if (channel.path == AnimationPath::kScale) path = 2;
            if (path < 0) continue;  // morph weights and unknown paths

            pl::AnimationChannel out;
            out.node = channel.node;
            out.path = path;
            out.interpolation = sampler.interpolation == Interpolation::kStep          ? 1
                                : sampler.interpolation == Interpolation::kCubicSpline ? 2
                                                                                       : 0;
            readAccessorFloats(doc, doc.accessors[static_cast<size_t>(sampler.input)], 1, out.times);
            const int width = path == 1 ? 4 : 3;
            readAccessorFloats(doc, doc.accessors[static_cast<size_t>(sampler.output)], width, out.values);
            const size_t keys = out.times.size();
            // A cubic spline stores three groups per key: in-tangent, value and out-tangent. Ten
            // rotation keys then need 10 * 3 * 4 = 120 floats; with fewer the channel is skipped,
            // while extra values are kept.
            const size_t groups = out.interpolation == 2 ? 3 : 1;
            if (keys == 0 || out.values.size() / groups / static_cast<size_t>(width) < keys) continue;
            // Takes the final key as the latest, so the times must ascend. The duration is the
            // largest such time among the channels kept.
            const float last = out.times.back();
            if (animation.duration < last) animation.duration = last;
            animation.channels.push_back(std::move(out));
        }
        if (!animation.channels.empty() && animation.duration > 0.0f) model.animations.push_back(std::move(animation));
    }
}

}  // namespace pl::gltf
