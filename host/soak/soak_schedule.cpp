#include "host/soak/soak_schedule.h"

#include <algorithm>
#include <cmath>

namespace pl::host {
namespace {

// SplitMix64: tiny and fully specified, so a seed means the same plan with any
// compiler and standard library (the std distributions are not).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t state_;
};

// How often each kind of file is chosen, out of the kinds the parameter has.
// The big file is placed on its own (see Planner::placeBigFile).
constexpr std::array<int, kSoakFileKinds> kFileKindWeights{35, 25, 12, 5, 5, 6, 12, 0};

// Gaps between the structural changes, in frames.
constexpr int kGlCycleGap[2] = {150, 300};
constexpr int kInstanceCycleGap[2] = {60, 140};
constexpr int kResizeGap[2] = {20, 60};
constexpr int kSecondInstanceGap[2] = {40, 120};
constexpr int kBigFileGap = 2500;
constexpr int kMaxReleaseDelay = 4;
constexpr int kMaxCalmDelay = 3;

struct PendingRelease {
    int frame;
    uint8_t slot;
    FFUInt32 parameter;
};

struct PendingCalm {
    int frame;
    uint8_t slot;
};

struct PendingResize {
    int frame;
    uint8_t slot;
    int width, height;
};

class Planner {
public:
    Planner(const SoakScheduleInputs& inputs, SoakSchedule& out)
        : in_(inputs), out_(out), random_(inputs.seed) {
        for (size_t i = 0; i < in_.parameters.size(); ++i) order_.push_back(i);
        shuffle(order_);
        nextGlCycle_ = gap(kGlCycleGap);
        nextInstanceCycle_ = gap(kInstanceCycleGap);
        nextResize_ = gap(kResizeGap) / 2;
        nextSecondToggle_ = random_.between(5, 20);  // the second instance joins early
        for (const SoakParameter& p : in_.parameters)
            if (p.type == FF_TYPE_FILE && p.files[static_cast<size_t>(SoakFileKind::Big)] > 0) bigParameter_ = &p;
    }

    void plan() {
        const int frames = std::max(in_.frames, 0);
        out_.warmupFrames = frames / 10;
        out_.steps.resize(static_cast<size_t>(frames));
        for (frame_ = 0; frame_ < frames; ++frame_) {
            SoakStep& step = out_.steps[static_cast<size_t>(frame_)];
            step.firstAction = static_cast<uint32_t>(out_.actions.size());
            planFrame();
            step.actionCount = static_cast<uint32_t>(out_.actions.size()) - step.firstAction;
            step.input = pickInput();
            step.beat = frame_ % 15 == 0 || random_.chance(0.05);
            step.audioLevel = static_cast<float>(random_.unit());
        }
    }

private:
    void planFrame() {
        releaseDue(false);
        if (frame_ == 0) return;  // the first frame draws what a new instance shows
        calmDue();

        if (frame_ == nextSecondToggle_) {
            if (secondOpen_) {
                releaseDue(true);  // a host lets go of the buttons before it closes the clip
                std::erase_if(pendingCalms_, [](const PendingCalm& c) { return c.slot == 1; });
                emit({.kind = SoakActionKind::CloseSecond, .slot = 1});
            } else {
                emit({.kind = SoakActionKind::OpenSecond, .slot = 1});
            }
            secondOpen_ = !secondOpen_;
            nextSecondToggle_ = frame_ + gap(kSecondInstanceGap);
        }
        if (frame_ == nextGlCycle_) {
            emit({.kind = SoakActionKind::CycleGl});
            nextGlCycle_ = frame_ + gap(kGlCycleGap);
        }
        if (frame_ == nextInstanceCycle_) {
            emit({.kind = SoakActionKind::CycleInstance, .slot = pickSlot()});
            nextInstanceCycle_ = frame_ + gap(kInstanceCycleGap);
        }
        planResize();
        placeBigFile();

        // Every parameter in turn, so that all of them change within a few
        // hundred frames, and a few more at random.
        change(in_.parameters[order_[cursor_]], pickSlot());
        if (++cursor_ == order_.size()) {
            cursor_ = 0;
            shuffle(order_);
        }
        static constexpr int kExtraChanges[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 4};
        for (int n = kExtraChanges[random_.below(10)]; n > 0; --n)
            change(in_.parameters[random_.below(static_cast<uint32_t>(in_.parameters.size()))], pickSlot());
        // What a VJ touches most: presets, shapes and files.
        if (in_.presetParameter >= 0 && random_.chance(1.0 / 25)) changeIndex(in_.presetParameter);
        if (in_.shapeParameter >= 0 && random_.chance(1.0 / 12)) changeIndex(in_.shapeParameter);
        for (const SoakParameter& p : in_.parameters)
            if (p.type == FF_TYPE_FILE && random_.chance(1.0 / 15)) change(p, pickSlot());
    }

    void planResize() {
        for (auto it = pendingResizes_.begin(); it != pendingResizes_.end();) {
            if (it->frame != frame_) {
                ++it;
                continue;
            }
            if (it->slot == 0 || secondOpen_)
                emit({.kind = SoakActionKind::ResizeViewport, .slot = it->slot, .width = it->width,
                      .height = it->height});
            it = pendingResizes_.erase(it);
        }
        if (frame_ != nextResize_) return;
        nextResize_ = frame_ + gap(kResizeGap);
        const uint8_t slot = pickSlot();
        // The large sizes come less often: they cost the most per frame.
        const auto& size = kSoakSizes[random_.chance(0.1) ? random_.below(kSoakSizes.size())
                                                          : random_.below(kSoakSizes.size() - 1)];
        const double how = random_.unit();
        if (how < 0.7) {  // the host resizes its framebuffer and tells the plug-in
            emit({.kind = SoakActionKind::ResizeTarget, .slot = slot, .width = size[0], .height = size[1]});
            emit({.kind = SoakActionKind::ResizeViewport, .slot = slot, .width = size[0], .height = size[1]});
        } else if (how < 0.9) {  // tells it a few frames late
            emit({.kind = SoakActionKind::ResizeTarget, .slot = slot, .width = size[0], .height = size[1]});
            pendingResizes_.push_back({frame_ + random_.between(1, 5), slot, size[0], size[1]});
        } else {  // tells it of a size its framebuffer does not have
            emit({.kind = SoakActionKind::ResizeViewport, .slot = slot, .width = size[0], .height = size[1]});
        }
    }

    // The big file on the instance that is always there, every 2500 frames
    // from the end of the warm-up, as the model drawn as one copy (at 16 million triangles a frame takes seconds on a
    // software rasteriser); the next frame asks for another file, which the
    // runner holds back until the big one has loaded and been drawn.
    void placeBigFile() {
        // From the end of the warm-up on: a settle pass would wait for its load.
        const int bigStart = std::max(out_.warmupFrames, 1);
        if (!bigParameter_ || frame_ < bigStart) return;
        const int phase = (frame_ - bigStart) % kBigFileGap;
        // Cleared, so that the next frames draw the plug-in's own mark at once.
        if (phase == 1) emit(fileAction(*bigParameter_, 0, SoakFileKind::Clear));
        if (phase != 0) return;
        if (in_.shapeParameter >= 0)
            emit({.kind = SoakActionKind::SetOption, .parameter = static_cast<FFUInt32>(in_.shapeParameter)});
        if (in_.multiplyParameter >= 0)
            emit({.kind = SoakActionKind::SetOption, .parameter = static_cast<FFUInt32>(in_.multiplyParameter)});
        emit(fileAction(*bigParameter_, 0, SoakFileKind::Big));
    }

    void changeIndex(int index) {
        for (const SoakParameter& p : in_.parameters)
            if (static_cast<int>(p.index) == index) return change(p, pickSlot());
    }

    void change(const SoakParameter& p, uint8_t slot) {
        SoakAction a{.slot = slot, .parameter = p.index};
        const bool costly = std::find(in_.costlyParameters.begin(), in_.costlyParameters.end(), p.index) !=
                            in_.costlyParameters.end();
        if (in_.multiplyParameter >= 0 && (costly || static_cast<int>(p.index) == in_.presetParameter ||
                                           static_cast<int>(p.index) == in_.multiplyParameter))
            pendingCalms_.push_back({frame_ + random_.between(1, kMaxCalmDelay), slot});
        switch (p.type) {
        case FF_TYPE_EVENT:
            for (const PendingRelease& r : pendingReleases_)
                if (r.slot == slot && r.parameter == p.index) return;  // still held down: its release comes
            a.value = 1.0f;
            pendingReleases_.push_back({frame_ + random_.between(1, kMaxReleaseDelay), slot, p.index});
            break;
        case FF_TYPE_BOOLEAN:
            a.value = static_cast<float>(random_.below(2));
            break;
        case FF_TYPE_OPTION:
            if (random_.chance(0.03)) {
                a.value = static_cast<float>(random_.below(100));  // a stale value from an older list
            } else {
                a.kind = SoakActionKind::SetOption;
                a.value = static_cast<float>(random_.unit());
            }
            break;
        case FF_TYPE_BUFFER:
            a.kind = SoakActionKind::SetElement;
            a.element = random_.below(p.elements);
            a.value = static_cast<float>(random_.unit());
            break;
        case FF_TYPE_FILE:
            a = fileAction(p, slot, pickFileKind(p));
            break;
        case FF_TYPE_TEXT:
            a.kind = SoakActionKind::SetText;
            a.number = random_.below(4);
            break;
        case FF_TYPE_INTEGER: {
            double u = random_.unit();
            if (costly && random_.chance(0.8)) u = u * u * u * u;
            a.value = std::round(p.min + static_cast<float>(u) * (p.max - p.min));
            break;
        }
        default:
            if (random_.chance(0.05))
                a.value = random_.chance(0.5) ? p.min : p.max;
            else
                a.value = p.min + static_cast<float>(random_.unit()) * (p.max - p.min);
            break;
        }
        emit(a);
    }

    SoakAction fileAction(const SoakParameter& p, uint8_t slot, SoakFileKind kind) {
        return {.kind = SoakActionKind::SetFile, .slot = slot, .fileKind = kind, .parameter = p.index,
                .number = random_.below(p.files[static_cast<size_t>(kind)])};
    }

    SoakFileKind pickFileKind(const SoakParameter& p) {
        int total = 0;
        for (size_t k = 0; k < kSoakFileKinds; ++k) total += p.files[k] > 0 ? kFileKindWeights[k] : 0;
        int pick = static_cast<int>(random_.below(static_cast<uint32_t>(std::max(total, 1))));
        for (size_t k = 0; k < kSoakFileKinds; ++k) {
            if (p.files[k] == 0) continue;
            pick -= kFileKindWeights[k];
            if (pick < 0) return static_cast<SoakFileKind>(k);
        }
        return SoakFileKind::Clear;  // a parameter with no files at all is cleared
    }

    // Releases the event presses that are due (all of slot 1's when closing it).
    void releaseDue(bool closingSecond) {
        for (auto it = pendingReleases_.begin(); it != pendingReleases_.end();) {
            const bool due = closingSecond ? it->slot == 1 : it->frame <= frame_;
            if (!due) {
                ++it;
                continue;
            }
            emit({.kind = SoakActionKind::SetValue, .slot = it->slot, .parameter = it->parameter, .value = 0.0f});
            it = pendingReleases_.erase(it);
        }
    }

    void calmDue() {
        for (auto it = pendingCalms_.begin(); it != pendingCalms_.end();) {
            if (it->frame > frame_) {
                ++it;
                continue;
            }
            emit({.kind = SoakActionKind::SetOption, .slot = it->slot,
                  .parameter = static_cast<FFUInt32>(in_.multiplyParameter)});
            it = pendingCalms_.erase(it);
        }
    }

    SoakInput pickInput() {
        const double u = random_.unit();
        if (u < 0.85) return SoakInput::Full;
        if (u < 0.95) return SoakInput::Partial;
        return u < 0.98 ? SoakInput::None : SoakInput::NullEntry;
    }

    uint8_t pickSlot() { return secondOpen_ && random_.chance(0.35) ? 1 : 0; }
    int gap(const int (&range)[2]) { return random_.between(range[0], range[1]); }

    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[random_.below(static_cast<uint32_t>(i))]);
    }

    void emit(const SoakAction& action) { out_.actions.push_back(action); }

    const SoakScheduleInputs& in_;
    SoakSchedule& out_;
    Random random_;
    int frame_ = 0;
    bool secondOpen_ = false;
    std::vector<size_t> order_;
    size_t cursor_ = 0;
    int nextGlCycle_ = 0, nextInstanceCycle_ = 0, nextResize_ = 0, nextSecondToggle_ = 0;
    std::vector<PendingRelease> pendingReleases_;
    std::vector<PendingResize> pendingResizes_;
    std::vector<PendingCalm> pendingCalms_;
    const SoakParameter* bigParameter_ = nullptr;
};

}  // namespace

SoakSchedule makeSoakSchedule(const SoakScheduleInputs& inputs) {
    SoakSchedule schedule;
    if (inputs.parameters.empty()) {
        schedule.steps.resize(static_cast<size_t>(std::max(inputs.frames, 0)));
        return schedule;
    }
    Planner(inputs, schedule).plan();
    return schedule;
}

}  // namespace pl::host
