// What the effect costs a host on this machine: the time InitGL takes to
// build its programs, and frames per second at 1280 x 720 (or --size) for a
// few typical looks, each as a ratio to the floor every effect pays (the
// host's own clear and blit of the input on the same context), every render
// mode on one model as a ratio to Shaded (and 4x antialiasing to Off), the
// cost of 64 and 1024 copies of the Cube as ratios to the single Cube, and
// each screen texture over the whole frame as a ratio to Texture Off.
//
//   frame_bench [--plugin PATH] [--model FILE] [--size WxH] [--call-only] [benchmark flags]
//
// --call-only times the FF_PROCESS_OPENGL call alone (no glFinish), for the
// default scene, Shaded on the model, 1024 copies and every preset on the
// default scene: run under GALLIUM_NOOP=1, where nothing is rasterised, it
// is the plug-in's own CPU cost per frame, driver calls included.
//
// --model picks the model of the render-mode lines (default: the built-in
// Torus Knot); they draw it with Surface Color, Antialias Off and a black
// background, the model standing still, so the mode's own cost shows.
// The shader cache is turned off, so InitGL pays the real compile every time.
#include "bench_options.h"
#include "ratio_reporter.h"

#include "host/gl/egl_context.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/plugin_library.h"
#include "params/param_table.h"
#include "plugin/presets.h"
#include "support/video_texture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The frame size; --size WxH changes it.
int frameWidth = 1280, frameHeight = 720;

struct Rig {
    std::unique_ptr<pl::host::EglContext> context;
    std::unique_ptr<pl::host::PluginLibrary> library;
    std::unique_ptr<pl::host::RenderTarget> target;
    GLuint video = 0, videoFramebuffer = 0;
};
Rig rig;

// A frame of input video with some detail, so nothing is uniform.
GLuint makeVideo() {
    std::vector<uint8_t> pixels(size_t(frameWidth) * frameHeight * 4);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * frameWidth + x) * 4];
            p[0] = uint8_t(x * 255 / frameWidth);
            p[1] = uint8_t(y * 255 / frameHeight);
            p[2] = uint8_t(((x / 40 + y / 40) & 1) * 200);
            p[3] = 255;
        }
    return pl::test::textureOf(frameWidth, frameHeight, pixels);
}

// The floor: what a host does with no effect at all.
void hostClearAndBlit(benchmark::State& state) {
    for (auto _ : state) {
        rig.target->bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, rig.videoFramebuffer);
        glBlitFramebuffer(0, 0, frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glFinish();
    }
}

using Settings = std::vector<std::pair<uint32_t, float>>;

const char* const kModes[] = {"Shaded", "Flat",   "Wireframe", "Hidden Wire", "Shaded + Wire",
                              "Points", "Chrome", "X-Ray",     "Normals",     "Unlit"};

// The benchmark name of render mode i, plain or with 4x antialiasing.
std::string modeLook(size_t i, bool antialias) {
    return std::string("Mode ") + kModes[i] + (antialias ? ", 4x antialias" : "");
}

// One look: parameter values, and a model file when it draws one.
struct Look {
    std::string name;
    Settings settings;
    std::string modelFile;
};

void effectFrames(benchmark::State& state, const Look* look, bool callOnly) {
    std::string error;
    auto instance = pl::host::PluginInstance::create(*rig.library, frameWidth, frameHeight, error);
    if (!instance) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!look->modelFile.empty()) instance->setText(pl::kModelFile, look->modelFile.c_str());
    for (const auto& [index, value] : look->settings) instance->setFloat(index, value);
    const auto w = FFUInt32(frameWidth), h = FFUInt32(frameHeight);
    FFGLTextureStruct texture{w, h, w, h, rig.video};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{1, inputs, rig.target->framebuffer()};
    double time = 0.0;
    bool failed = false;
    auto drawOne = [&] {
        rig.library->callPtr(FF_SET_TIME, &time, instance->id());
        time += 1.0 / 60.0;
        rig.target->bind();
        const auto start = std::chrono::steady_clock::now();
        const FFUInt32 result = rig.library->callPtr(FF_PROCESS_OPENGL, &frame, instance->id()).UIntValue;
        const auto called = std::chrono::steady_clock::now();
        if (result != FF_SUCCESS) failed = true;
        if (!callOnly) glFinish();
        return std::chrono::duration<double>(called - start).count();
    };
    for (int i = 0; i < 5; ++i) drawOne();  // load, targets, trail buffers
    for (auto _ : state) {
        const double seconds = drawOne();
        if (callOnly) state.SetIterationTime(seconds);
    }
    if (failed) state.SkipWithError("a frame call failed");
}

// The plug-in's frame call alone, per look (see --call-only).
int callOnlyRun(int argc, char** argv, const std::string& modelFile) {
    std::vector<Look> looks = {
        {"call: default scene", {}},
        {"call: Shaded", {{pl::kShape, modelFile.empty() ? 5.0f : 0.0f}, {pl::kRenderMode, 0.0f},
                          {pl::kSurface, 1.0f}, {pl::kAntialias, 0.0f}, {pl::kBackground, 2.0f},
                          {pl::kSpinY, 0.0f}}, modelFile},
        {"call: Cube x 1024, Grid", {{pl::kShape, 1.0f}, {pl::kMultiply, 1.0f}, {pl::kColumns, 16.0f},
                                     {pl::kRows, 16.0f}, {pl::kLayers, 4.0f}}},
    };
    // Every preset but Custom, by its short name ("Studio · clean and lit" -> Studio).
    for (uint32_t i = 1; i < pl::kPresetCount; ++i) {
        const std::string label = pl::presetTable[i].name;
        looks.push_back({"call: preset " + label.substr(0, label.find(" \xc2\xb7")), {{pl::kPreset, float(i)}}});
    }
    for (const Look& look : looks)
        benchmark::RegisterBenchmark(look.name.c_str(), effectFrames, &look, true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    pl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scene = reporter.seconds["call: default scene"];
    if (scene > 0) {
        std::printf("\nThe FF_PROCESS_OPENGL call alone, %dx%d, ms and as a ratio to the default scene's\n", frameWidth,
                    frameHeight);
        for (const Look& look : looks)
            if (reporter.seconds[look.name] > 0)
                std::printf("  %-34s %8.4f ms  %5.2f x\n", look.name.c_str() + 6, reporter.seconds[look.name] * 1e3,
                            reporter.seconds[look.name] / scene);
    }
    return 0;
}

// InitGL of a fresh instance: mostly compiling and linking the programs.
void reportInitGl() {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        auto instance = pl::host::PluginInstance::create(*rig.library, frameWidth, frameHeight, error);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!instance) std::fprintf(stderr, "InitGL failed: %s\n", error.c_str());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("InitGL (instantiate, shader cache off): median %.1f ms, best %.1f ms, worst %.1f ms of %zu\n",
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string pluginFile = PL_PLUGIN_FILE;
    if (const char* value = pl::bench::takeOption(args, "--plugin")) pluginFile = value;
    if (const char* value = pl::bench::takeOption(args, "--size");
        value && (std::sscanf(value, "%dx%d", &frameWidth, &frameHeight) != 2 || frameWidth < 1 || frameHeight < 1)) {
        std::fprintf(stderr, "frame_bench: --size wants WxH, not %s\n", value);
        return 2;
    }
    const char* modelOption = pl::bench::takeOption(args, "--model");
    const std::string modelFile = modelOption ? modelOption : "";
    bool callOnly = false;
    for (size_t i = 1; i < args.size(); ++i)
        if (std::string(args[i]) == "--call-only") {
            callOnly = true;
            args.erase(args.begin() + long(i));
            break;
        }
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("PL_OFFLINE", "1", 1);  // models load before the frame that asks for them

    std::string error;
    rig.context = pl::host::EglContext::create(error);
    if (rig.context) rig.library = pl::host::PluginLibrary::open(pluginFile, error);
    if (rig.library && !rig.library->initialise()) error = "the plug-in did not initialise";
    if (rig.library) rig.target = pl::host::RenderTarget::create(frameWidth, frameHeight, error);
    if (!rig.target) {
        std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
        return 1;
    }
    rig.video = makeVideo();
    glGenFramebuffers(1, &rig.videoFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, rig.videoFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rig.video, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

    if (callOnly) {
        const int status = callOnlyRun(int(args.size()), args.data(), modelFile);
        glDeleteFramebuffers(1, &rig.videoFramebuffer);
        glDeleteTextures(1, &rig.video);
        rig.target.reset();
        rig.library.reset();
        rig.context.reset();
        return status;
    }
    reportInitGl();

    // The screen textures, each over the whole frame at full strength, moving,
    // on a light scene (one Cube, no multisampling) so that their own cost shows.
    static const char* const textures[] = {
        "Off",      "Grain",    "Scanlines",  "CRT",   "Halftone", "Dither",   "Posterize",
        "Pixelate", "Vignette", "Crosshatch", "Paper", "Xerox",    "Dry Brush"};
    static const std::vector<Look> looks = [&modelFile] {
        std::vector<Look> all = {
            {"default scene", {}},
            {"Torus, Shaded, 4x", {{pl::kShape, 4.0f}, {pl::kRenderMode, 0.0f}, {pl::kAntialias, 2.0f}}},
            {"Torus, Wireframe", {{pl::kShape, 4.0f}, {pl::kRenderMode, 2.0f}}},
            {"Torus, Points", {{pl::kShape, 4.0f}, {pl::kRenderMode, 5.0f}}},
            {"Torus, glow + trails", {{pl::kShape, 4.0f}, {pl::kGlow, 0.6f}, {pl::kTrails, 0.6f}}},
            {"Cube x 1", {{pl::kShape, 1.0f}}},
            {"Cube x 64, Grid",
             {{pl::kShape, 1.0f}, {pl::kMultiply, 1.0f}, {pl::kColumns, 8.0f}, {pl::kRows, 8.0f}}},
            {"Cube x 1024, Grid", {{pl::kShape, 1.0f}, {pl::kMultiply, 1.0f}, {pl::kColumns, 16.0f},
                                   {pl::kRows, 16.0f}, {pl::kLayers, 4.0f}}},
        };
        for (size_t i = 0; i < std::size(textures); ++i)
            all.push_back({std::string("Texture ") + textures[i],
                           {{pl::kShape, 1.0f}, {pl::kAntialias, 0.0f}, {pl::kTexture, float(i)},
                            {pl::kTextureOn, 1.0f}, {pl::kTextureAmount, 1.0f}, {pl::kTextureSpeed, 1.0f}}});
        // The model file, or Shape = Torus Knot, standing still in Color over black.
        for (size_t i = 0; i < std::size(kModes); ++i)
            for (bool antialias : {false, true}) {
                if (antialias && i != 0) continue;
                all.push_back({modeLook(i, antialias),
                               {{pl::kShape, modelFile.empty() ? 5.0f : 0.0f}, {pl::kRenderMode, float(i)},
                                {pl::kSurface, 1.0f}, {pl::kAntialias, antialias ? 2.0f : 0.0f},
                                {pl::kBackground, 2.0f}, {pl::kSpinY, 0.0f}},
                               modelFile});
            }
        return all;
    }();
    // Real time: the GL driver's worker threads do most of the work.
    benchmark::RegisterBenchmark("host clear + blit", hostClearAndBlit)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    for (const Look& look : looks)
        benchmark::RegisterBenchmark(look.name.c_str(), effectFrames, &look, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3.0);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    pl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double floor = reporter.seconds["host clear + blit"];
    std::printf("\n%dx%d, frames per second and time per frame as a ratio to the host's clear + blit (%.1f fps)\n",
                frameWidth, frameHeight, floor > 0 ? 1.0 / floor : 0.0);
    for (const Look& look : looks) {
        const double s = reporter.seconds[look.name];
        if (s <= 0 || look.name.rfind("Mode ", 0) == 0) continue;
        std::printf("  %-22s %6.1f fps   %5.1f x the floor's time\n", look.name.c_str(), 1.0 / s,
                    floor > 0 ? s / floor : 0.0);
    }
    const double shaded = reporter.seconds[modeLook(0, false)];
    if (shaded > 0) {
        std::printf("\nRender modes on %s (Surface Color, Antialias Off, Black), time per frame as a ratio to "
                    "Shaded (%.1f fps)\n",
                    modelFile.empty() ? "the Torus Knot" : modelFile.c_str(), 1.0 / shaded);
        for (size_t i = 0; i < std::size(kModes); ++i)
            for (bool antialias : {false, true}) {
                const std::string name = modeLook(i, antialias);
                if (reporter.seconds[name] > 0)
                    std::printf("  %-22s %5.2f x\n", name.c_str() + 5, reporter.seconds[name] / shaded);
            }
    }
    const double single = reporter.seconds["Cube x 1"];
    if (single > 0) {
        std::printf("\nCopies of the Cube, time per frame as a ratio to the single Cube\n");
        for (const char* name : {"Cube x 64, Grid", "Cube x 1024, Grid"})
            if (reporter.seconds[name] > 0) std::printf("  %-22s %5.2f x\n", name, reporter.seconds[name] / single);
    }
    const double off = reporter.seconds["Texture Off"];
    if (off > 0) {
        std::printf("\nScreen textures, time per frame as a ratio to Texture Off\n");
        for (size_t i = 1; i < std::size(textures); ++i) {
            const std::string name = std::string("Texture ") + textures[i];
            if (reporter.seconds[name] > 0)
                std::printf("  %-22s %5.2f x\n", name.c_str(), reporter.seconds[name] / off);
        }
    }
    glDeleteFramebuffers(1, &rig.videoFramebuffer);
    glDeleteTextures(1, &rig.video);
    rig.target.reset();
    rig.library.reset();
    rig.context.reset();
    return 0;
}
