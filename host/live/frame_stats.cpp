/*
 * Keeps two records of the same frames: a ring of the newest samples for the last second, and a
 * plain array that stops filling at its capacity for the whole run. Medians come from nth_element,
 * which reorders its input, so both summaries work on copies.
 */
#include "host/live/frame_stats.h"

#include <algorithm>

namespace pl::host {

void FrameStats::add(double now, double frameSeconds, double pluginSeconds) {
    samples_[next_] =
        Sample{now, static_cast<float>(frameSeconds * 1000.0), static_cast<float>(pluginSeconds * 1000.0)};
    // next_ is the slot to write next, which holds the oldest sample once the ring is full.
    next_ = (next_ + 1) % kCapacity;
    count_ = std::min(count_ + 1, kCapacity);
    runSeconds_ += frameSeconds;
    if (runCount_ < kRunCapacity) {
        runFrameMs_[runCount_] = static_cast<float>(frameSeconds * 1000.0);
        runPluginMs_[runCount_] = static_cast<float>(pluginSeconds * 1000.0);
        ++runCount_;
    }
}

FrameStats::Summary FrameStats::runSummary() const {
    Summary out;
    if (runCount_ == 0) return out;
    auto frames = runFrameMs_, plugin = runPluginMs_;  // copies: this is for the end of a run
    const size_t middle = runCount_ / 2;
    // Places only the middle element, which is cheaper than a full sort. An even count takes the
    // upper middle: of 4 frames, index 2, the third smallest.
    std::nth_element(frames.begin(), frames.begin() + middle, frames.begin() + runCount_);
    out.medianMs = frames[middle];
    out.worstMs = *std::max_element(frames.begin(), frames.begin() + runCount_);
    std::nth_element(plugin.begin(), plugin.begin() + middle, plugin.begin() + runCount_);
    out.pluginMedianMs = plugin[middle];
    out.fps = runSeconds_ > 0.0 ? static_cast<double>(runCount_) / runSeconds_ : 0.0;
    return out;
}

FrameStats::Summary FrameStats::summary() const {
    Summary out;
    if (count_ == 0) return out;
    // Adding kCapacity first keeps the unsigned index from wrapping below zero: next_ 0 gives slot
    // 1023.
    const double newest = samples_[(next_ + kCapacity - 1) % kCapacity].end;
    size_t frames = 0, plugin = 0;
    float worst = 0.0f;
    for (size_t i = 0; i < count_; ++i) {
        const Sample& s = samples_[(next_ + kCapacity - 1 - i) % kCapacity];
        // The walk goes from newest to oldest, so the first sample over a second old ends it. The
        // newest passes, which leaves at least one frame for the medians.
        if (newest - s.end > 1.0) break;
        scratch_[frames++] = s.frameMs;
        worst = std::max(worst, s.frameMs);
    }
    out.fps = static_cast<double>(frames);
    std::nth_element(scratch_.begin(), scratch_.begin() + frames / 2, scratch_.begin() + frames);
    out.medianMs = scratch_[frames / 2];
    out.worstMs = worst;
    // The frame median is already read, so the scratch space can be reused for the same frames.
    for (size_t i = 0; i < frames; ++i) scratch_[plugin++] = samples_[(next_ + kCapacity - 1 - i) % kCapacity].pluginMs;
    std::nth_element(scratch_.begin(), scratch_.begin() + plugin / 2, scratch_.begin() + plugin);
    out.pluginMedianMs = scratch_[plugin / 2];
    return out;
}

}  // namespace pl::host
