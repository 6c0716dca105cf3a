// How soon a dropped model is on screen. Two measurements per model:
//  - the loader alone (this process's copy, no frames drawn): seconds from the
//    request to the model with its main sets, and to its clean wire and point
//    cloud being published;
//  - through the plug-in file as a host drives it live (no PL_OFFLINE: loads
//    run in the background, frames never wait): "Model File" is set and frames
//    are drawn at up to 60 a second (a slower frame is followed at once by the
//    next) in Wireframe with the model standing still. First picture: the end
//    of the first frame showing the model (its tri count replaces "loading" as
//    the label of "Model File"). Clean wire on screen: the end of the first
//    frame that looks like the last one, once frames have stayed the same for
//    10 seconds (the upload of a big main set can take long enough on a busy
//    machine that the clean wire arrives within the same frame).
// Models: a 2,000,000-triangle torus knot as a binary STL and a
// 1,002,000-triangle bumpy sphere as a GLB, written into the data folder
// (warm in the page cache, as a file just saved or copied is).
//
//   load_bench [--plugin PATH] [--data DIR] [--size WxH]
//   load_bench --write-models DIR     (writes the models, including a stepped
//                                      pyramid STL for comparing wires, and ends)
#include "bench_options.h"
#include "large_models.h"
#include "live_rig.h"

#include "loading/model_loader.h"
#include "params/param_table.h"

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
constexpr double kSettledSeconds = 10.0;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Timeline {
    double firstPicture = -1.0;  // seconds from setting the file
    double cleanWire = -1.0;
    int frames = 0;
    std::string status;
};

// The loader alone: seconds to the main sets and to the derived sets.
std::pair<double, double> loaderTimes(const std::string& path) {
    const Clock::time_point start = Clock::now();
    const std::shared_ptr<pl::LoadTicket> ticket = pl::requestModelLoad(path);
    while (!ticket->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double mainSets = secondsSince(start);
    while (ticket->model && ticket->model->derivedSetsPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {mainSets, secondsSince(start)};
}

bool isTriCount(const std::string& status) { return status.find("tris") != std::string::npos; }

Timeline measure(const pl::host::PluginLibrary& library, pl::host::RenderTarget& target, int width, int height,
                 const std::string& path) {
    Timeline timeline;
    auto instance = pl::bench::openInstance(library, width, height, "load_bench");
    if (!instance) return timeline;
    const std::pair<uint32_t, float> look[] = {{pl::kRenderMode, 2.0f}, {pl::kSurface, 1.0f}, {pl::kSpinY, 0.0f},
                                               {pl::kModelFade, 0.0f},  {pl::kBackground, 2.0f},
                                               {pl::kAntialias, 0.0f}};
    for (const auto& [index, value] : look) instance->setFloat(index, value);

    double hostTime = 0.0;
    auto drawFrame = [&] {
        target.bind();
        ProcessOpenGLStruct frame{0, nullptr, target.framebuffer()};
        instance->setTime(hostTime += 1.0 / 60.0);
        instance->processOpenGL(frame);
        glFinish();
    };
    for (int i = 0; i < 3; ++i) drawFrame();  // the logo mark, programs and targets ready

    const Clock::time_point start = Clock::now();
    instance->setText(pl::kModelFile, path.c_str());
    std::vector<std::pair<double, std::vector<uint8_t>>> pictures;  // each different frame since the first picture
    for (;;) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * timeline.frames));
        drawFrame();
        ++timeline.frames;
        const double now = secondsSince(start);
        if (timeline.firstPicture < 0.0) {
            timeline.status = instance->displayName(pl::kModelFile);
            if (isTriCount(timeline.status)) {
                timeline.firstPicture = now;
            } else if (timeline.status != "loading" && !timeline.status.empty()) {
                break;  // a failure
            }
        }
        if (timeline.firstPicture >= 0.0) {
            std::vector<uint8_t> pixels = target.readPixels();
            if (pictures.empty() || pixels != pictures.back().second) pictures.emplace_back(now, std::move(pixels));
            if (now - pictures.back().first > kSettledSeconds) break;
        }
        if (now > kGiveUpSeconds) break;
    }
    // The first frame looking like the settled one.
    for (const auto& [at, pixels] : pictures)
        if (pixels == pictures.back().second) {
            timeline.cleanWire = at;
            break;
        }
    return timeline;
}

int writeModels(const fs::path& dir) {
    fs::create_directories(dir);
    pl::bench::writeTorusKnotStl((dir / "torus_knot_2m.stl").string(), 2000, 500);
    pl::bench::writeBumpySphereGlb((dir / "bumpy_sphere_1m.glb").string(), 500, 1002);
    pl::bench::writeSteppedPyramidStl((dir / "stepped_pyramid_1_5m.stl").string(), 867, 7);
    std::printf("wrote torus_knot_2m.stl, bumpy_sphere_1m.glb, stepped_pyramid_1_5m.stl into %s\n",
                dir.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (const char* dir = pl::bench::takeOption(args, "--write-models")) return writeModels(dir);
    const char* pluginOption = pl::bench::takeOption(args, "--plugin");
    const char* dataOption = pl::bench::takeOption(args, "--data");
    const char* sizeOption = pl::bench::takeOption(args, "--size");
    int width = 640, height = 360;
    if (sizeOption && std::sscanf(sizeOption, "%dx%d", &width, &height) != 2) return 2;
    unsetenv("PL_OFFLINE");

    const fs::path data = dataOption ? fs::path(dataOption) : fs::temp_directory_path() / "prismaloom-load-bench";
    if (!fs::exists(data / "torus_knot_2m.stl") || !fs::exists(data / "bumpy_sphere_1m.glb")) writeModels(data);

    std::string error;
    pl::bench::LiveRig rig;
    if (!pl::bench::openLiveRig(rig, pluginOption ? pluginOption : PL_PLUGIN_FILE, width, height, error))
        return std::fprintf(stderr, "load_bench: %s\n", error.c_str()), 1;

    double load[3] = {0, 0, 0};
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(file);
    }
    std::printf("load average %.2f at the start (%u cores)\n", load[0], std::thread::hardware_concurrency());
    for (const char* name : {"torus_knot_2m.stl", "bumpy_sphere_1m.glb"}) {
        const auto [mainSets, derivedSets] = loaderTimes((data / name).string());
        std::printf("%-20s loader alone: main sets %5.2f s, clean wire and points %5.2f s\n", name, mainSets,
                    derivedSets);
        const Timeline t = measure(*rig.library, *rig.target, width, height, (data / name).string());
        std::printf("%-20s plug-in, %dx%d Wireframe (%s): first picture %5.2f s, clean wire on screen %5.2f s\n",
                    name, width, height, t.status.c_str(), t.firstPicture, t.cleanWire);
    }
    return 0;
}
