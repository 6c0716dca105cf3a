// A big scan dropped on a running layer, as a host sees it: through the
// plug-in file, live (no PL_OFFLINE: the load runs in the background and no
// frame waits for it), frames drawn back to back at 640x360 with the model
// standing still, "Model File" set to a 2,000,000-triangle noisy scan (a
// fresh file each run, so no run is served by the loader's cache).
//
// Per run: the frame time before the drop (median), the slowest frame call
// (FF_PROCESS_OPENGL alone) and the slowest frame (the call and glFinish,
// what a host waits for before its swap) from the set until 3 s after the
// model first shows, the frame that took the model in against the model's
// steady frame afterwards, and the seconds from the set to that picture.
// Under GALLIUM_NOOP=1 nothing is drawn, so no picture changes: the run
// then follows the status label and gives only the slowest calls, which
// stand for what a GPU host's thread pays on the CPU.
//
//   drop_bench [--plugin PATH] [--data DIR] [--size WxH] [--runs N]
#include "bench_options.h"
#include "large_models.h"
#include "live_rig.h"

#include "params/param_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGiveUpSeconds = 60.0;
constexpr double kWatchAfterPicture = 3.0;
constexpr int kSteadyFrames = 20;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

struct DropRun {
    double steadyBefore = 0.0;  // ms, call and glFinish
    double worstCall = 0.0;     // ms, the call alone
    double worstFrame = 0.0;    // ms, call and glFinish
    double takeInFrame = -1.0;  // ms, the first frame showing the model
    double steadyAfter = 0.0;   // ms, median of the model's frames once settled
    double newPicture = -1.0;   // s from the set
    std::string status;
};

DropRun measure(const pl::host::PluginLibrary& library, pl::host::RenderTarget& target, int width, int height,
                const std::string& path, bool pictures) {
    DropRun run;
    auto instance = pl::bench::openInstance(library, width, height, "drop_bench");
    if (!instance) return run;
    instance->setFloat(pl::kSpinY, 0.0f);
    instance->setFloat(pl::kModelFade, 0.0f);

    double hostTime = 0.0;
    Clock::time_point called, drawn;
    auto drawFrame = [&] {
        target.bind();
        ProcessOpenGLStruct frame{0, nullptr, target.framebuffer()};
        instance->setTime(hostTime += 1.0 / 60.0);
        const Clock::time_point start = Clock::now();
        instance->processOpenGL(frame);
        called = Clock::now();
        glFinish();
        drawn = Clock::now();
        return start;
    };
    std::vector<double> before;
    for (int i = 0; i < 30; ++i) {
        const Clock::time_point start = drawFrame();
        if (i >= 10) before.push_back(msBetween(start, drawn));
    }
    run.steadyBefore = median(before);
    std::vector<uint8_t> previous = pictures ? target.readPixels() : std::vector<uint8_t>{};

    const Clock::time_point set = Clock::now();
    instance->setText(pl::kModelFile, path.c_str());
    std::vector<double> after;
    double shownAt = -1.0;  // s
    for (;;) {
        const Clock::time_point start = drawFrame();
        const double now = std::chrono::duration<double>(drawn - set).count();
        run.worstCall = std::max(run.worstCall, msBetween(start, called));
        run.worstFrame = std::max(run.worstFrame, msBetween(start, drawn));
        if (shownAt < 0.0) {
            run.status = instance->displayName(pl::kModelFile);
            const bool loaded = run.status.find("tris") != std::string::npos;
            if (!loaded && run.status != "loading" && !run.status.empty()) break;  // a failure
            // The picture may change while the file loads (the layer shows the
            // logo mark meanwhile): the model is in once the label says it
            // loaded and the picture then changes.
            std::vector<uint8_t> picture = pictures ? target.readPixels() : std::vector<uint8_t>{};
            const bool changed = picture != previous;
            previous = std::move(picture);
            if (loaded && (!pictures || changed)) {
                shownAt = now;
                run.takeInFrame = msBetween(start, drawn);
                run.newPicture = now;
            }
        } else {
            after.push_back(msBetween(start, drawn));
            if (now - shownAt > kWatchAfterPicture && after.size() > size_t(kSteadyFrames)) break;
        }
        if (now > kGiveUpSeconds) break;
    }
    if (after.size() > size_t(kSteadyFrames))
        run.steadyAfter = median(std::vector<double>(after.end() - kSteadyFrames, after.end()));
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const char* pluginOption = pl::bench::takeOption(args, "--plugin");
    const char* dataOption = pl::bench::takeOption(args, "--data");
    const char* sizeOption = pl::bench::takeOption(args, "--size");
    const char* runsOption = pl::bench::takeOption(args, "--runs");
    int width = 640, height = 360;
    if (sizeOption && std::sscanf(sizeOption, "%dx%d", &width, &height) != 2) return 2;
    const int runs = runsOption ? std::max(1, std::atoi(runsOption)) : 3;
    unsetenv("PL_OFFLINE");
    const bool pictures = std::getenv("GALLIUM_NOOP") == nullptr;

    const fs::path data = dataOption ? fs::path(dataOption) : fs::temp_directory_path() / "prismaloom-drop-bench";
    fs::create_directories(data);

    std::string error;
    pl::bench::LiveRig rig;
    if (!pl::bench::openLiveRig(rig, pluginOption ? pluginOption : PL_PLUGIN_FILE, width, height, error))
        return std::fprintf(stderr, "drop_bench: %s\n", error.c_str()), 1;

    std::printf("%s, %dx%d, 2,000,000-triangle noisy scan, %d runs\n",
                pictures ? "drawn" : "GALLIUM_NOOP (nothing drawn)", width, height, runs);
    for (int r = 0; r < runs; ++r) {
        // A new file every run: a path seen before could come from the cache.
        const fs::path path = data / ("noisy_scan_2m_" + std::to_string(r + 1) + ".stl");
        pl::bench::writeNoisyScanStl(path.string(), 1000, 1000, 7u + uint32_t(r));
        const DropRun run = measure(*rig.library, *rig.target, width, height, path.string(), pictures);
        std::printf("run %d (%s): before %.2f ms a frame; while it arrives the slowest call %.1f ms, the slowest "
                    "frame %.1f ms",
                    r + 1, run.status.c_str(), run.steadyBefore, run.worstCall, run.worstFrame);
        if (pictures && run.steadyAfter > 0.0)
            std::printf("; the frame that took it in %.1f ms = %.2f x its steady %.1f ms; new picture %.2f s after "
                        "the set",
                        run.takeInFrame, run.takeInFrame / run.steadyAfter, run.steadyAfter, run.newPicture);
        else if (!pictures)
            std::printf("; status after %.2f s", run.newPicture);
        std::printf("\n");
        std::fflush(stdout);
        fs::remove(path);
    }
    return 0;
}
