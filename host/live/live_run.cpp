// The frame loop of `prismaloom live`, top to bottom: poll events, act on the
// keys and drops, set the time, draw the plug-in into the window, read its
// parameters back, draw the panel and overlays, swap. Files are written on
// FileWriter's thread; nothing in the loop waits for the disk.
#include "host/live/clip_source.h"
#include "host/live/file_writer.h"
#include "host/live/frame_stats.h"
#include "host/live/heap_probe.h"
#include "host/live/live_command.h"
#include "host/live/live_audio.h"
#include "host/live/live_controls.h"
#include "host/live/live_input.h"
#include "host/live/live_keys.h"
#include "host/live/live_overlay.h"
#include "host/live/live_recorder.h"
#include "host/live/live_parameters.h"
#include "host/live/live_window.h"
#include "host/live/osc_remote.h"
#include "host/live/output_window.h"
#include "host/live/parameter_panel.h"
#include "host/live/state_file.h"
#include "host/plugin_access/plugin_catalogue.h"

#include <epoxy/gl.h>  // before GLFW, which would otherwise bring GL/gl.h
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace pl::host {
namespace {

// Frames before the allocation count starts: ImGui's buffers and the plug-in's
// caches grow over the first frames and then stay.
constexpr int kWarmUpFrames = 120;

// Goes to stderr rather than to runLive's err stream, because the callback receives nothing but
// the message and has no way to carry the stream.
void printPluginLogLine(const char* message) { std::fprintf(stderr, "%s\n", message); }

// Both numbers must be read and lie in 16 .. 8192: "1280x720" gives 1280 and 720, "1280" alone
// converts one field and fails, "8x720" fails the lower bound. On false, width and height may
// already hold what was read.
bool parseSize(const std::string& text, int& width, int& height) {
    return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width >= 16 && height >= 16 &&
           width <= 8192 && height <= 8192;
}

// The steady clock does not jump when the system time is set, so frame times cannot turn negative.
// Its zero point is arbitrary: use differences, as the loop does with start.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The file parameter a dropped file belongs to: the first whose extensions take it.
LiveParameter* fileParameterFor(LiveParameters& parameters, const std::string& path) {
    // The extension keeps its dot: "/a/Clip.MOV" gives ".MOV", then ".mov". A path without one
    // gives an empty string, which matches nothing but an empty entry in the list.
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char holds for bytes above 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (LiveParameter& parameter : parameters.all()) {
        if (parameter.info.type != FF_TYPE_FILE) continue;
        // Taken by value, so that adding the dot and lower-casing leave the parameter's own list
        // alone. "mov", ".mov" and "MOV" all compare as ".mov".
        for (std::string accepted : parameter.info.extensions) {
            if (!accepted.empty() && accepted[0] != '.') accepted.insert(accepted.begin(), '.');
            for (char& c : accepted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (accepted == extension) return &parameter;
        }
    }
    return nullptr;
}

// The file R records into without --record: a new name in the current folder.
std::string recordingName() {
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local struct instead of the static one std::localtime shares between threads.
    localtime_r(&now, &local);
    // The name is 35 characters, well inside the buffer. It changes once a second, so two starts
    // within one second get the same name; startRecording refuses the second while the first file
    // is unfinished.
    std::strftime(name, sizeof name, "prismaloom-live-%Y%m%d-%H%M%S.mp4", &local);
    return name;
}

// The ImGui context and its two backends, shut down in reverse.
struct PanelBackends {
    // The window's GL context must be current here, and LiveWindow's callbacks already installed.
    // The ImGui context comes first because both backends keep their data in it.
    explicit PanelBackends(GLFWwindow* window) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // the layout is fixed; nothing to save
        ImGui::StyleColorsDark();
        // With true the backend installs its own GLFW callbacks and chains to those already on the
        // window, so LiveWindow::onKey still gets the keys.
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        // GLSL 4.10 is the shading language of the 4.1 core context that LiveWindow::open asks
        // for.
        ImGui_ImplOpenGL3_Init("#version 410");
    }
    ~PanelBackends() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
};

}  // namespace

// Returns 1 when the size, plug-in, window or instance fails, or when a write error is left at the
// end. The optional parts (state file, audio, remote control, output window, recording) report
// their failure and the run goes on without them. The order of the locals matters: library,
// window, instance, then what uses them, so that destruction runs the other way.
int runLive(const LiveOptions& options, std::ostream& out, std::ostream& err) {
    int width = 0, height = 0;
    if (!parseSize(options.size, width, height)) {
        err << "prismaloom: --size must be WxH, each side 16 .. 8192 (e.g. 1280x720)\n";
        return 1;
    }
    // Live, as in a VJ host: frame time from the plug-in's own clock, loads in the background.
    unsetenv("PL_OFFLINE");

    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(options.pluginPath, error);
    if (!library) {
        err << "prismaloom: " << error << '\n';
        return 1;
    }
    library->setLogCallback(printPluginLogLine);
    PluginCatalogue catalogue;
    // Read before the window opens: its title needs the plug-in's name, and a plug-in that cannot
    // be read ends the run without a window flashing up.
    if (!readCatalogue(*library, catalogue, error)) {
        err << "prismaloom: " << error << '\n';
        return 1;
    }

    std::unique_ptr<LiveWindow> window =
        LiveWindow::open(width, height, ("prismaloom live: " + catalogue.name).c_str(), !options.noVsync, error);
    if (!window) {
        err << "prismaloom: " << error << '\n';
        return 1;
    }
    // Replaces the requested size by the real one in pixels, which differs on a scaled display or
    // when the window manager decides otherwise. The instance, the input and the recorder are all
    // sized from this.
    window->framebufferSize(width, height);
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*library, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), error);
    if (!instance) {
        err << "prismaloom: " << error << '\n';
        return 1;
    }
    bool stateUsable = true;  // false: the file is broken and is not written over on quit
    LiveParameters parameters(*instance, catalogue.parameters);
    if (!options.statePath.empty()) {
        const StateLoadReport report = loadStateFile(options.statePath, parameters);
        if (report.broken) {
            err << "prismaloom: the state file " << options.statePath << " is broken (" << report.problem
                << "); starting from the plug-in's defaults and leaving the file as it is until Ctrl+S\n";
            stateUsable = false;
        }
        if (!report.unknownNames.empty()) {
            err << "prismaloom: the state file names parameters this plug-in does not have (ignored):";
            for (const std::string& name : report.unknownNames) err << " \"" << name << '"';
            err << '\n';
        }
        for (const std::string& refused : report.refused) err << "prismaloom: state file: " << refused << '\n';
    }
    LiveControls controls(parameters);
    std::unique_ptr<LiveAudio> audio;
    // The microphone wins when an audio file is given too. On failure audio stays null, which the
    // loop tests before it touches the spectrum.
    if (options.mic || !options.audioPath.empty()) {
        audio = options.mic ? LiveAudio::capture(options.micSource, error) : LiveAudio::play(options.audioPath, error);
        if (!audio) err << "prismaloom: " << error << "; running without audio\n";
    }
    // The plug-in's FFT buffer, found as a host finds it: a buffer with usage FFT.
    LiveParameter* fft = nullptr;
    FFUInt32 fftElements = 0;
    for (LiveParameter& parameter : parameters.all())
        if (fft == nullptr && parameter.info.type == FF_TYPE_BUFFER && parameter.info.usage == FF_USAGE_FFT) {
            fft = &parameter;
            // The smaller of the two counts bounds the loop that fills the buffer: a shorter
            // plug-in buffer is not overrun, and the elements of a longer one beyond
            // kSpectrumBands are not set here.
            fftElements = std::min<FFUInt32>(instance->elementCount(parameter.info.index), kSpectrumBands);
        }
    if (audio && fft == nullptr) err << "prismaloom: the plug-in has no FFT buffer; the sound is not passed on\n";
    AudioSpectrum spectrum(LiveAudio::rate());
    LiveAudio::Window heard{};
    std::unique_ptr<OscRemote> remote;
    if (options.oscPort > 0) {
        remote = OscRemote::listen(options.oscPort, error);
        if (!remote) err << "prismaloom: " << error << "; running without remote control\n";
    }

    int result = 0;
    {
        // Declared first in this block, so destroyed last in it, after the panel and the output
        // window. The block itself ends before the instance and the window go, so the GL context
        // still exists for the shutdown.
        PanelBackends backends(window->handle());
        ParameterPanel panel(parameters, catalogue);
        LiveInput input;
        input.resize(width, height);
        std::unique_ptr<ClipSource> clip;
        // A camera wins over an input file. With neither, clip stays null, and a null clip is what
        // makes the loop draw the test card.
        if (!options.cameraDevice.empty())
            clip = std::make_unique<ClipSource>(options.cameraDevice, width, height, true);
        else if (!options.inputPath.empty())
            clip = std::make_unique<ClipSource>(options.inputPath, width, height);
        // Clips replaced by a drop stop in the background; joined at the end.
        std::vector<std::unique_ptr<ClipSource>> retired;
        FileWriter writer;
        auto stats = std::make_unique<FrameStats>();  // large: its run record holds every frame time
        HeapProbe heap;
        // Fixed buffers written with snprintf: a long path is cut short instead of allocating on
        // the frame loop. A status message stays until the next one replaces it.
        std::array<char, 512> status{};
        std::array<char, 128> remoteLine{};
        std::array<char, 640> overlayLines{};
        std::unique_ptr<LiveRecorder> recorder;
        std::vector<std::unique_ptr<LiveRecorder>> finishing;  // stopped; their threads finish the files
        // Leaves recorder null, so that R can start the next recording while the old file is still
        // being finished. Does nothing without a recorder, which lets the shutdown call it
        // unconditionally.
        const auto stopRecording = [&] {
            if (!recorder) return;
            recorder->stop();
            finishing.push_back(std::move(recorder));
        };
        // Call it with no recorder running. When it refuses or fails, recorder stays null and the
        // next R simply tries again.
        const auto startRecording = [&](const std::string& path) {
            // Two writers on one file (R twice in quick succession) would write the same temporary file.
            for (const std::unique_ptr<LiveRecorder>& earlier : finishing)
                if (earlier->path() == path && !earlier->done()) {
                    std::snprintf(status.data(), status.size(), "Still finishing %s; press R again in a moment",
                                  path.c_str());
                    return;
                }
            std::string recordError;
            recorder = LiveRecorder::start(path, width, height, options.audioPath, now(), recordError);
            if (!recorder) {
                err << "prismaloom: " << recordError << '\n';
                std::snprintf(status.data(), status.size(), "%s", recordError.c_str());
            }
        };
        if (!options.recordPath.empty()) startRecording(options.recordPath);
        std::unique_ptr<OutputWindow> output;
        const auto openOutput = [&] {
            std::string outputError;
            // A negative monitor number means no output window at start, yet the key can still
            // open one: -1 becomes monitor 0, while 2 stays 2.
            output = OutputWindow::open(window->handle(), std::max(options.fullscreenMonitor, 0), outputError);
            // Needed for each new output window, as toggling destroys the old one. Without it,
            // keys pressed while the output has the focus would be lost, the one that closes it
            // included.
            if (output) window->takeKeysFrom(output->handle());
            if (!output) {
                err << "prismaloom: " << outputError << '\n';
                std::snprintf(status.data(), status.size(), "%s", outputError.c_str());
            }
        };
        if (options.fullscreenMonitor >= 0) openOutput();
        std::snprintf(status.data(), status.size(), "%s", "Tab: panel   F1: keys   Esc: quit");
        bool panelShown = !options.hidePanel, helpShown = false;
        // Heap allocations on this thread after warm-up, charged to the host's own
        // code (keys, parameters, panel, overlays) or to what it calls into (the
        // window system, the GL driver, the plug-in's frame).
        uint64_t ownAllocations = 0, calledAllocations = 0, pluginAllocations = 0, allocationMark = heap.count();
        // Books what was allocated since the previous call, so it belongs after the code it
        // charges. With the mark at 100 and the count at 107, the bucket grows by 7 and the mark
        // moves to 107. Put a call at each change between own and called code; a missing one
        // shifts the allocations into the next bucket.
        const auto charge = [&](uint64_t& bucket) {
            const uint64_t count = heap.count();
            bucket += count - allocationMark;
            allocationMark = count;
        };
        int frame = 0;
        const double start = now();
        double frameStart = start;

        // Tested here and nowhere else, so a close asked for in mid-frame still lets that frame be
        // drawn, shown and counted.
        while (!window->closeRequested()) {
            // Runs the window's callbacks, which fill the key queue and the list of drops read
            // below, so input acts on the frame that is about to be drawn.
            glfwPollEvents();
            charge(calledAllocations);
            // ImGui sets this flag in NewFrame, which comes later in the loop, so the value is one
            // frame old. It lets applyKey tell text entry from shortcuts.
            const bool typing = ImGui::GetIO().WantTextInput;
            for (size_t k = 0; k < window->keyCount(); ++k) {
                switch (applyKey(window->key(k), typing, controls)) {
                    case HostKey::kNone: break;
                    case HostKey::kTogglePanel: panelShown = !panelShown; break;
                    case HostKey::kToggleHelp: helpShown = !helpShown; break;
                    case HostKey::kQuit: window->requestClose(); break;
                    // The output may be closed by a key pressed in it, because onKey only queued
                    // the press and this runs after glfwPollEvents has returned. GLFW forbids
                    // destroying a window from inside a callback.
                    case HostKey::kToggleOutput:
                        if (output)
                            output.reset();
                        else
                            openOutput();
                        break;
                    // With --record each take goes to the same path, which is why startRecording
                    // checks the recordings still being finished. Without it the name comes from
                    // the clock.
                    case HostKey::kToggleRecording:
                        if (recorder)
                            stopRecording();
                        else
                            startRecording(options.recordPath.empty() ? recordingName() : options.recordPath);
                        break;
                    case HostKey::kSaveState:
                        if (options.statePath.empty()) {
                            std::snprintf(status.data(), status.size(), "%s",
                                          "No state file: start with --state FILE.json");
                        } else {
                            // The text is built here in full, so the writer's thread does not read
                            // parameters while the loop changes them.
                            writer.post(options.statePath, stateText(parameters, catalogue.name));
                            // From here on the write on quit is allowed again, even if the file
                            // was broken at the start.
                            stateUsable = true;
                            std::snprintf(status.data(), status.size(), "Saved %s", options.statePath.c_str());
                        }
                        break;
                }
            }
            // Without this the same keys would act again next frame, and the queue would fill up
            // and refuse new ones.
            window->clearKeys();
            for (const std::string& path : window->takeDrops()) {
                // The plug-in's file parameters come before the input: a clip whose extension one
                // of them accepts goes to that parameter and leaves the current input running.
                if (LiveParameter* target = fileParameterFor(parameters, path)) {
                    parameters.setText(*target, path.c_str());
                    std::snprintf(status.data(), status.size(), "%s: %s", target->info.name.c_str(), path.c_str());
                } else if (isClipOrPictureName(path)) {
                    if (clip) {
                        clip->requestStop();
                        // Moved away before the assignment below, which would otherwise destroy
                        // the old clip, and wait for it, in the middle of a frame.
                        retired.push_back(std::move(clip));
                    }
                    clip = std::make_unique<ClipSource>(path, width, height);
                    std::snprintf(status.data(), status.size(), "Input: %s", path.c_str());
                } else {
                    std::snprintf(status.data(), status.size(), "Not a file this plug-in takes: %s", path.c_str());
                }
            }
            const std::string writeError = writer.takeError();
            if (!writeError.empty()) std::snprintf(status.data(), status.size(), "%s", writeError.c_str());

            if (remote) {
                // The queued messages are applied on this thread and ahead of processOpenGL, so
                // they already count for this frame.
                remote->apply(parameters, controls);
                std::snprintf(remoteLine.data(), remoteLine.size(), "OSC port %d: %llu applied, %llu bad",
                              remote->port(), static_cast<unsigned long long>(remote->applied()),
                              static_cast<unsigned long long>(remote->bad()));
            }
            charge(ownAllocations);
            int newWidth = 0, newHeight = 0;
            window->framebufferSize(newWidth, newHeight);
            // A minimised window reports 0x0; the old size is then kept, and nothing is resized to
            // zero. On a real change the instance, the input and the clip must all get the new
            // size in the same frame.
            if (newWidth > 0 && newHeight > 0 && (newWidth != width || newHeight != height)) {
                width = newWidth;
                height = newHeight;
                instance->resize(static_cast<FFUInt32>(width), static_cast<FFUInt32>(height));
                input.resize(width, height);
                if (clip) clip->resize(width, height);
            }

            charge(calledAllocations);
            // Read once per frame, so that the test card and the plug-in are given the same time.
            const double seconds = now() - start;
            if (clip) {
                input.takeFrom(*clip);
                const std::string clipError = clip->takeError();
                // This frame keeps whatever takeFrom left in the input. The test card follows on
                // the next one, when clip is null and the else branch runs.
                if (!clipError.empty()) {
                    // One line, then the test card again.
                    err << "prismaloom: " << clipError << "; showing the test card\n";
                    std::snprintf(status.data(), status.size(), "%s", clipError.c_str());
                    clip->requestStop();
                    retired.push_back(std::move(clip));
                }
            } else {
                input.draw(frame, seconds);
            }
            charge(ownAllocations);
            if (audio && fft != nullptr) {
                audio->latest(heard);
                // The second argument is the window's length in seconds, its sample count over the
                // rate. The cast makes this a floating-point division whatever type rate() has.
                const AudioSpectrum::Bands& bands =
                    spectrum.bandsAt(heard, static_cast<double>(kSpectrumWindow) / LiveAudio::rate());
                for (FFUInt32 band = 0; band < fftElements; ++band)
                    instance->setFftElement(fft->info.index, band, bands[band]);
            }
            charge(ownAllocations);
            instance->setTime(seconds);
            input.upload();
            // process points at inputs, which points at this local, so both must stay in scope
            // until processOpenGL has returned.
            FFGLTextureStruct inputDescription = input.description();
            FFGLTextureStruct* inputs[1] = {&inputDescription};
            ProcessOpenGLStruct process{};
            process.numInputTextures = 1;
            process.inputTextures = inputs;
            process.HostFBO = 0;
            // Framebuffer 0 is the window's own and matches HostFBO above. Binding, viewport and
            // clear are set anew each frame, so that leftover state does not decide where the
            // plug-in draws. A back buffer's content is undefined after a swap, hence the clear to
            // opaque black.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Closes the host's section before the clock starts, so that the plug-in's bucket and
            // its time cover the same single call.
            charge(calledAllocations);
            const double pluginStart = now();
            instance->processOpenGL(process);
            // Time spent inside the call on the CPU. The GPU may still be working on the commands
            // afterwards.
            const double pluginSeconds = now() - pluginStart;
            charge(pluginAllocations);
            // The copy and the recording are taken before ImGui draws, which keeps the panel and
            // the overlays out of both. Moving them below RenderDrawData would put the panel on
            // the output.
            if (output) output->copyFrame(width, height);
            if (recorder) {
                recorder->capture(now(), width, height);
                const std::string recordError = recorder->takeError();
                if (!recordError.empty()) {
                    err << "prismaloom: " << recordError << '\n';
                    std::snprintf(status.data(), status.size(), "%s", recordError.c_str());
                    // A failed recording takes the same way out as a stopped one, so the shutdown
                    // still finishes it and prints its frame counts.
                    stopRecording();
                }
            }
            charge(calledAllocations);
            charge(calledAllocations);
            // Both follow processOpenGL: the panel below then shows the values as the plug-in left
            // them, and what the controls set for this frame has been in force while it was drawn.
            parameters.refresh();
            controls.endFrame();
            charge(ownAllocations);

            ImGui_ImplOpenGL3_NewFrame();
            // The backend passes the window size and the input to ImGui, so it has to run before
            // ImGui::NewFrame.
            ImGui_ImplGlfw_NewFrame();
            charge(calledAllocations);
            ImGui::NewFrame();
            // In window coordinates, the units ImGui lays out in. On a scaled display these differ
            // from width and height, which are pixels.
            const ImVec2 display = ImGui::GetIO().DisplaySize;
            if (panelShown) {
                panel.draw(display.y, status.data());
                // Posted when the layout has changed, not on each frame, and checked only while
                // the panel is shown.
                if (!options.panelLayoutPath.empty() && panel.layoutChanged())
                    writer.post(options.panelLayoutPath, panel.layoutText());
            }
            if (recorder)
                std::snprintf(overlayLines.data(), overlayLines.size(), "REC %s: %llu frames, %llu dropped%s%s",
                              recorder->path().c_str(), static_cast<unsigned long long>(recorder->written()),
                              static_cast<unsigned long long>(recorder->dropped()), remote ? "\n" : "",
                              remoteLine.data());
            else
                std::snprintf(overlayLines.data(), overlayLines.size(), "%s", remoteLine.data());
            // The summary reaches up to the previous frame, as this one is added after the swap.
            drawFrameOverlay(stats->summary(), display.x, overlayLines.data());
            if (helpShown) drawHelpOverlay(display.x, display.y);
            ImGui::Render();
            charge(ownAllocations);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            // With vsync on, the wait for the display happens around here, so it is part of the
            // frame time but not of the plug-in's.
            glfwSwapBuffers(window->handle());
            if (output) output->present();
            charge(calledAllocations);

            const double frameEnd = now();
            stats->add(frameEnd, frameEnd - frameStart, pluginSeconds);
            // The end of one frame is the start of the next, so no time between frames goes
            // uncounted.
            frameStart = frameEnd;
            // Restarts the counters and the run statistics once, after the 120th frame. A run of
            // 600 frames is then reported over the last 480. The mark needs no reset, since the
            // charge after the swap has just moved it.
            if (++frame == kWarmUpFrames) {
                ownAllocations = calledAllocations = pluginAllocations = 0;
                stats->forgetRun();
            }
            charge(ownAllocations);
            // Zero means no limit for both options; with both set, the one reached first ends the
            // run.
            if (options.seconds > 0.0 && frameEnd - start >= options.seconds) window->requestClose();
            if (options.frames > 0 && frame >= options.frames) window->requestClose();
        }

        const FrameStats::Summary summary = stats->runSummary();
        char line[512];
        std::snprintf(line, sizeof line,
                      "prismaloom live: %d frames of %dx%d; after the first %d: %.1f fps, %.2f ms per frame median, "
                      "%.2f ms worst, plug-in %.2f ms median",
                      frame, width, height, frame > kWarmUpFrames ? kWarmUpFrames : 0, summary.fps, summary.medianMs,
                      summary.worstMs, summary.pluginMedianMs);
        out << line << '\n';
        if (remote) out << "prismaloom live: " << remoteLine.data() << '\n';
        // A recording still running joins the stopped ones, so that the loop below waits for each
        // file and reports it.
        stopRecording();
        for (std::unique_ptr<LiveRecorder>& finished : finishing) {
            finished->finish();  // waits for the encoder to finish the file
            const std::string recordError = finished->takeError();
            if (!recordError.empty()) err << "prismaloom: " << recordError << '\n';
            out << "prismaloom live: recorded " << finished->written() << " frames into " << finished->path() << " ("
                << finished->dropped() << " dropped)\n";
        }
        // Asking for more than the warm-up frames also keeps counted at 1 or above, and so the
        // divisions below away from zero.
        if (heap.present() && frame > kWarmUpFrames) {
            const int counted = frame - kWarmUpFrames;
            std::snprintf(line, sizeof line,
                          "prismaloom live: heap allocations on the frame loop in %d frames after warm-up: %llu in "
                          "its own code (%.2f per frame), %llu in the window system and GL driver (%.2f per "
                          "frame), %llu in the plug-in's FF_PROCESS_OPENGL (%.2f per frame)",
                          counted, static_cast<unsigned long long>(ownAllocations),
                          static_cast<double>(ownAllocations) / counted,
                          static_cast<unsigned long long>(calledAllocations),
                          static_cast<double>(calledAllocations) / counted,
                          static_cast<unsigned long long>(pluginAllocations),
                          static_cast<double>(pluginAllocations) / counted);
            out << line << '\n';
        }

        // A file that was broken at the start is left alone here unless Ctrl+S has replaced it
        // since.
        if (!options.statePath.empty() && stateUsable) {
            parameters.refresh();
            // After any Ctrl+S still pending: the writer keeps the order of posts.
            writer.post(options.statePath, stateText(parameters, catalogue.name));
        }
        // Comes before takeError, so that a failure of the last writes is still seen and turns the
        // exit code to 1.
        writer.finish();
        const std::string writeError = writer.takeError();
        if (!writeError.empty()) {
            err << "prismaloom: " << writeError << '\n';
            result = 1;
        }
    }
    instance.reset();  // FF_DEINSTANTIATE_GL while the window's context is current
    return result;
}

}  // namespace pl::host
