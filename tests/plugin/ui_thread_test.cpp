// A host that sets and reads parameters from its UI thread while its render
// thread draws frames back to back, through plugMain as such a host does. The
// UI thread's calls must not wait for a frame, the frames must not starve
// behind the calls (a mutex is not fair: a thread that takes it in a tight
// loop keeps it), memory must not grow while models are switched faster than
// they load, and what the UI thread set last is what it reads back and what
// the frames then use. Under ThreadSanitizer this is also the check that the
// two threads share nothing unguarded (values, events, files, the spectrum).
#include "params/param_table.h"
#include "support/host_fixture.h"
#include "support/logo_files.h"
#include "support/sanitizer.h"

#if defined(__linux__)
#include "host/soak/process_stats.h"

#include <sys/resource.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace pl::test {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

class UiThreadTest : public HostFixture {};

struct UiSet {
    FFUInt32 index;
    float value;
};

// Plain values, options that change the panel, the two event parameters.
constexpr UiSet kUiSets[] = {
    {kSpinY, 0.3f},  {kTrails, 0.4f},     {kMultiply, 2.0f}, {kRenderMode, 1.0f}, {kBurst, 1.0f},
    {kBurst, 0.0f},  {kRotateY, 40.0f},   {kFaceFront, 1.0f}, {kFaceFront, 0.0f}, {kMultiply, 1.0f},
    {kSpinY, 0.1f},  {kRenderMode, 0.0f}, {kTrails, 0.0f},   {kGlow, 0.2f},      {kGlow, 0.0f},
};

// Labels that follow the layout, the load status, a fixed name.
constexpr FFUInt32 kDisplayNameReads[] = {kCopies, kModelFile, kLayers, kFlow, kSpinY};

// How often the UI thread switches "Model File": faster than a load finishes.
constexpr auto kModelSwitchEvery = std::chrono::milliseconds(3);

// What the UI thread saw of its own calls during one phase. A call the
// system took the core from (an involuntary context switch, where that can be
// told) is counted apart: the bound is on waiting, which is voluntary.
struct UiCalls {
    long count = 0, fileSets = 0, readBackMismatches = 0, preempted = 0;
    double worstSeconds = 0.0, worstPreemptedSeconds = 0.0;
    const char* worstCall = "none";
};

// The calling thread's involuntary context switches so far; 0 where unknown.
long involuntarySwitches() {
#if defined(__linux__)
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
#else
    return 0;
#endif
}

// Sets, reads, display names, events, spectrum and file sets back to back
// until stop, each call timed. [UI thread]
void hammer(host::PluginInstance& instance, const std::array<std::string, 2>& models, const std::atomic<bool>& stop,
            UiCalls& calls) {
    std::vector<ParamEventStruct> events;
    events.reserve(kParamCount);
    auto timed = [&calls](const char* name, auto&& call) {
        const long switchesBefore = involuntarySwitches();
        const Clock::time_point begin = Clock::now();
        call();
        const double seconds = secondsSince(begin);
        ++calls.count;
        if (involuntarySwitches() != switchesBefore) {
            ++calls.preempted;
            calls.worstPreemptedSeconds = std::max(calls.worstPreemptedSeconds, seconds);
        } else if (seconds > calls.worstSeconds) {
            calls.worstSeconds = seconds;
            calls.worstCall = name;
        }
    };
    Clock::time_point lastSwitch = Clock::now();
    for (size_t n = 0; !stop.load(); ++n) {
        const UiSet& set = kUiSets[n % std::size(kUiSets)];
        timed("set", [&] { instance.setFloat(set.index, set.value); });
        float back = 0.0f;
        timed("get", [&] { back = instance.getFloat(set.index); });
        // Face Front sends the Rotate values back to 0 on the spot; nothing
        // else changes what was just set.
        if (back != set.value) ++calls.readBackMismatches;
        timed("display name", [&] { (void)instance.displayName(kDisplayNameReads[n % std::size(kDisplayNameReads)]); });
        timed("events", [&] { instance.takeEvents(events); });
        timed("spectrum", [&] { instance.setFftElement(kFft, static_cast<FFUInt32>(n % kFftBins), (n % 7) / 7.0f); });
        if (Clock::now() - lastSwitch >= kModelSwitchEvery) {
            lastSwitch = Clock::now();
            timed("file set", [&] { instance.setText(kModelFile, models[calls.fileSets++ % 2].c_str()); });
        }
    }
}

// The frames of one phase.
struct Frames {
    double totalSeconds = 0.0, worstSeconds = 0.0;
};

// Draws frameCount frames back to back (time, ProcessOpenGL, the driver
// finishing the picture), with or without the UI thread hammering meanwhile.
Frames drawPhase(host::PluginLibrary& library, host::PluginInstance& instance, host::RenderTarget& target,
                 int frameCount, double& time, const std::array<std::string, 2>* models, UiCalls* calls) {
    std::atomic<bool> stop{false}, started{false};
    std::thread ui;
    if (models) {
        ui = std::thread([&] {
            started = true;
            hammer(instance, *models, stop, *calls);
        });
        while (!started) std::this_thread::yield();
    }
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target.framebuffer();
    Frames frames;
    for (int n = 0; n < frameCount; ++n) {
        const Clock::time_point begin = Clock::now();
        target.bind();
        time += 1.0 / 60.0;
        library.callPtr(FF_SET_TIME, &time, instance.id());
        EXPECT_EQ(library.callPtr(FF_PROCESS_OPENGL, &frame, instance.id()).UIntValue, FF_SUCCESS);
        glFinish();
        const double seconds = secondsSince(begin);
        frames.totalSeconds += seconds;
        frames.worstSeconds = std::max(frames.worstSeconds, seconds);
    }
    stop = true;
    if (ui.joinable()) ui.join();
    return frames;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory with the allocator's free pages handed back; 0 where it
// says nothing (other systems, AddressSanitizer's shadow).
uint64_t residentMemory() {
#if defined(__linux__)
    if (host::underSanitizerAllocator()) return 0;
    host::releaseFreeHeapMemory();
    return host::residentBytes();
#else
    return 0;
#endif
}

TEST_F(UiThreadTest, NeitherTheUiThreadNorTheFramesWaitForTheOther) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pl_ui_thread_test";
    std::filesystem::create_directories(folder);
    const std::array<std::string, 2> models = {(folder / "spot_a.gltf").string(), (folder / "spot_b.gltf").string()};
    for (const std::string& model : models) writeLogoSpotModel(model);

    constexpr FFUInt32 kWidth = 640, kHeight = 360;
    constexpr int kFrames = 200;
    // Alternating plain and hammered runs; fewer under a sanitizer, where a
    // run takes many times longer.
    constexpr int kRunPairs = kUnderSanitizer ? 1 : 3;
    auto instance = instantiate(kWidth, kHeight);
    ASSERT_TRUE(instance);
    std::string error;
    auto target = host::RenderTarget::create(kWidth, kHeight, error);
    ASSERT_TRUE(target) << error;
    instance->setFloat(kMultiply, 1.0f);
    instance->setText(kModelFile, models[0].c_str());

    double time = 0.0;
    drawPhase(*library, *instance, *target, 30, time, nullptr, nullptr);
    const uint64_t memoryBefore = residentMemory();
    // One hammered warm-up: every look the UI thread picks compiles its
    // programs once, and both models reach the loader's cache.
    UiCalls warmUp;
    drawPhase(*library, *instance, *target, kFrames / 2, time, &models, &warmUp);

    std::vector<double> plainTotals, hammeredTotals;
    double plainWorst = 0.0, hammeredWorst = 0.0;
    UiCalls calls;
    for (int pair = 0; pair < kRunPairs; ++pair) {
        const Frames plain = drawPhase(*library, *instance, *target, kFrames, time, nullptr, nullptr);
        const Frames hammered = drawPhase(*library, *instance, *target, kFrames, time, &models, &calls);
        plainTotals.push_back(plain.totalSeconds);
        hammeredTotals.push_back(hammered.totalSeconds);
        plainWorst = std::max(plainWorst, plain.worstSeconds);
        hammeredWorst = std::max(hammeredWorst, hammered.worstSeconds);
    }

    // Once the last requested load has settled, memory is back near where it was.
    for (int n = 0; n < 500 && instance->displayName(kModelFile) == "loading"; ++n) {
        drawPhase(*library, *instance, *target, 1, time, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const uint64_t memoryAfter = residentMemory();

    const double ratio = median(hammeredTotals) / median(plainTotals);
    std::printf("UI thread: %ld calls, %ld model switches over %d hammered frames; %d frames each at %ux%u, "
                "median of %d alternating runs: hammered/plain total %.2f; worst frame plain %.1f ms, "
                "hammered %.1f ms; worst call %.3f ms (%s); %ld calls preempted, worst of them %.1f ms\n",
                calls.count, calls.fileSets, kRunPairs * kFrames, kFrames, kWidth, kHeight, kRunPairs, ratio,
                plainWorst * 1e3, hammeredWorst * 1e3, calls.worstSeconds * 1e3, calls.worstCall, calls.preempted,
                calls.worstPreemptedSeconds * 1e3);
    if (memoryBefore && memoryAfter)
        std::printf("UI thread: resident memory %.1f MB before the hammered runs, %.1f MB after\n",
                    memoryBefore / 1048576.0, memoryAfter / 1048576.0);

    EXPECT_GT(calls.fileSets, kRunPairs * 10) << "the model should have been switched while frames rendered";
    EXPECT_EQ(calls.readBackMismatches + warmUp.readBackMismatches, 0) << "a get returned another value than its set";
    // The aims are a hammered run within 1.5 x the plain one, no frame more
    // than 100 ms beyond the plain worst and no call above 1 ms; they are
    // printed above. On two shared cores a spinning caller takes CPU from the
    // software rasteriser and a preempted frame thread holds the state lock
    // for a time slice, so the bounds held here catch starvation (frames or
    // calls held for whole seconds, as when the frame queued behind every
    // call), not the aims.
    std::printf("UI thread: aims 1.5 x, +100 ms, 1 ms%s\n", kUnderSanitizer ? " (under a sanitizer)" : "");
    EXPECT_LE(ratio, 4.0);
    EXPECT_LE(hammeredWorst, plainWorst + 1.0);
    EXPECT_LE(calls.worstSeconds, 0.5) << "slowest: " << calls.worstCall;
    if (memoryBefore && memoryAfter) {
        EXPECT_LE(memoryAfter, memoryBefore + (64u << 20));
    }

    // What the UI thread set last is what the frame now works with and reports.
    // The UI thread may have stopped with an event held: Face Front then only
    // acts on the next press, so let go of the events first.
    instance->setFloat(kFaceFront, 0.0f);
    instance->setFloat(kBurst, 0.0f);
    for (const UiSet& set : kUiSets) instance->setFloat(set.index, set.value);
    drawPhase(*library, *instance, *target, 1, time, nullptr, nullptr);
    EXPECT_EQ(instance->getFloat(kSpinY), 0.1f);
    EXPECT_EQ(instance->getFloat(kRotateY), 0.0f);
    instance.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pl::test
