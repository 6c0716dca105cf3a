// Frame times over the last second for the overlay: frames per second, the
// median and the worst frame, and the plug-in's own share (FF_PROCESS_OPENGL).
// Fixed storage; nothing allocates. [frame loop thread]
#pragma once

#include <array>
#include <cstddef>

namespace pl::host {

class FrameStats {
public:
    // One frame that ended at `now` (seconds), took frameSeconds from start to
    // the end of its swap, of which pluginSeconds were inside the plug-in.
    void add(double now, double frameSeconds, double pluginSeconds);

    struct Summary {
        double fps = 0.0;
        double medianMs = 0.0, worstMs = 0.0, pluginMedianMs = 0.0;
    };
    // Over the frames that ended in the last second before the newest one.
    Summary summary() const;
    // Over every frame since forgetRun() (the first kRunCapacity of them); fps is the mean rate.
    Summary runSummary() const;
    // Starts the run's record afresh (after warm-up).
    void forgetRun() { runCount_ = 0; runSeconds_ = 0.0; }

private:
    static constexpr size_t kCapacity = 1024;  // far more frames than a second holds
    struct Sample {
        double end = 0.0;
        float frameMs = 0.0f, pluginMs = 0.0f;
    };
    std::array<Sample, kCapacity> samples_{};
    size_t next_ = 0, count_ = 0;
    mutable std::array<float, kCapacity> scratch_{};
    static constexpr size_t kRunCapacity = 1 << 16;
    std::array<float, kRunCapacity> runFrameMs_{}, runPluginMs_{};
    size_t runCount_ = 0;
    double runSeconds_ = 0.0;
};

}  // namespace pl::host
