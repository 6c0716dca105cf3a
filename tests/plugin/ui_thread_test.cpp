// A host that sets parameters from its UI thread while its render thread
// draws frames back to back: the UI thread's calls must not wait for a frame,
// and what it set is what it reads back and what the frames then use.
// Under ThreadSanitizer this is also the check that the two threads share
// nothing unguarded (sets of every kind, text and file parameters included).
#include "params/param_table.h"
#include "support/host_fixture.h"
#include "support/logo_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace pl::test {
namespace {

using Clock = std::chrono::steady_clock;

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

TEST_F(UiThreadTest, SetsFromAnotherThreadWaitMicrosecondsNotFrames) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pl_ui_thread_test";
    std::filesystem::create_directories(folder);
    const std::string model = (folder / "spot.gltf").string(), logoPicture = (folder / "logo.png").string();
    writeLogoSpotModel(model);
    const uint8_t red[4] = {255, 0, 0, 255};
    ASSERT_TRUE(writeSolidPng(logoPicture, 32, 32, red));

    // A heavy frame: 720p, 4x antialiasing, a 4x4 grid of cubes.
    constexpr FFUInt32 kWidth = 1280, kHeight = 720;
    auto instance = instantiate(kWidth, kHeight);
    ASSERT_TRUE(instance);
    std::string error;
    auto target = host::RenderTarget::create(kWidth, kHeight, error);
    ASSERT_TRUE(target) << error;
    instance->setFloat(kMultiply, 1.0f);
    drawFrameInto(*instance, *target, 0.0);

    // At least kSets rounds, and on until the render thread has drawn
    // kMinFrames frames: the calls overlap frames however the two sides'
    // speeds compare. About 0.1 ms of pause per round: Windows sleeps whole
    // milliseconds (a shorter sleep returns at once and would only spin
    // against the frames), so there one 1 ms pause every ten rounds.
    constexpr int kSets = 10000, kMinFrames = 3;
#if defined(_WIN32)
    constexpr int kRoundsPerPause = 10;
    constexpr auto kPause = std::chrono::milliseconds(1);
#else
    constexpr int kRoundsPerPause = 1;
    constexpr auto kPause = std::chrono::microseconds(100);
#endif
    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> framesDrawn{0};
    std::vector<double> waits;
    waits.reserve(kSets * 3);
    std::thread ui([&] {
        started = true;
        for (int n = 0; n < kSets || framesDrawn.load() < kMinFrames; ++n) {
            const UiSet& set = kUiSets[n % std::size(kUiSets)];
            auto begin = Clock::now();
            instance->setFloat(set.index, set.value);
            waits.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
            begin = Clock::now();
            const float back = instance->getFloat(set.index);
            waits.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
            // Face Front sends the Rotate values back to 0, on the spot.
            EXPECT_EQ(back, set.value) << "parameter " << set.index;
            begin = Clock::now();
            instance->takeEvents();
            waits.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
            // Now and then a new model and logo, or none.
            if (n % 1000 == 500) {
                instance->setText(kModelFile, (n / 1000) % 2 ? model.c_str() : "");
                instance->setText(kLogoFile, (n / 1000) % 2 ? logoPicture.c_str() : "");
            }
            if (n % kRoundsPerPause == 0) std::this_thread::sleep_for(kPause);
        }
        finished = true;
    });
    while (!started) std::this_thread::yield();

    int frames = 0;
    double frameSeconds = 0.0;
    for (double time = 0.1; !finished; time += 1.0 / 60.0) {
        const auto begin = Clock::now();
        drawFrameInto(*instance, *target, time);
        frameSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        framesDrawn = ++frames;
    }
    ui.join();

    ASSERT_GE(frames, kMinFrames) << "the sets should have run while frames rendered";
    std::sort(waits.begin(), waits.end());
    const double worst = waits.back(), median = waits[waits.size() / 2];
    const double meanFrame = frameSeconds / frames;
    std::printf("UI thread: %zu calls during %d frames (mean frame %.1f ms): median wait %.1f us, worst %.1f us\n",
                waits.size(), frames, meanFrame * 1e3, median * 1e6, worst * 1e6);
    // Holding the lock across a frame would make the worst wait about a frame.
    EXPECT_LT(worst, meanFrame / 4.0);

    // What the UI thread set last is what the frame now works with and reports.
    for (const UiSet& set : kUiSets) instance->setFloat(set.index, set.value);
    drawFrameInto(*instance, *target, 10.0);
    EXPECT_EQ(instance->getFloat(kSpinY), 0.1f);
    EXPECT_EQ(instance->getFloat(kRotateY), 0.0f);
    instance.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pl::test
