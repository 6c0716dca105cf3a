// prismaloom: a command-line FFGL host. It loads a plug-in file with dlopen
// (LoadLibraryW on Windows) and talks to it only through plugMain, as a VJ
// host does, in its own headless OpenGL context.
//
// Each sub-command lives in its own files (host/<name>_command.*) behind a plain
// options struct and a run function; this file only maps the command line onto
// them, so CLI11 stays out of the rest of the host.
#include "host/commands/info_command.h"
#include "host/commands/library_command.h"
#include "host/commands/model_command.h"
#include "host/plugin_access/plugin_library.h"
#include "host/commands/presets_command.h"
#include "host/commands/render_command.h"
#include "host/live/live_command.h"
#include "host/soak/soak_command.h"
#include "host/commands/utf8_arguments.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lives in main and is captured by reference in the runners, so it has to outlive them.
struct GlobalOptions {
    std::string pluginPath;
};

using CommandRunner = std::function<int()>;

// Registers the sub-command and returns the function that runs it later. CLI11 keeps references to
// the option fields and writes them during parsing, after this function has returned, so the
// options live on the heap. The returned runner shares their ownership, and std::function needs a
// copyable capture, which a shared_ptr is. The other add functions below work the same way.
CommandRunner addInfoCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("info", "Show the plug-in as a host sees it: identity, "
                                                   "description, thumbnail and every parameter");
    auto options = std::make_shared<pl::host::InfoOptions>();
    command->add_flag("--json", options->json, "Print JSON instead of text");
    command->footer("The plug-in file comes from the global --plugin PATH option "
                    "(default: the plug-in built beside prismaloom).");
    // The path is copied when the runner is called, not when it is made: at registration globals
    // still holds the default, and --plugin is read during parsing.
    return [&globals, options] {
        options->pluginPath = globals.pluginPath;
        return pl::host::runInfo(*options, std::cout, std::cerr);
    };
}

// Takes no global options: the plug-in path is not passed to runModel, so --plugin has no effect
// on this sub-command.
CommandRunner addModelCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand("model", "Load a model file (glTF, GLB, OBJ, STL, PLY) as the plug-in "
                                                    "does and report the result");
    auto options = std::make_shared<pl::host::ModelOptions>();
    CLI::Option_group* source = command->add_option_group("source", "A model file or a built-in shape");
    source->add_option("FILE", options->path, "Model file to load");
    source->add_option("--shape", options->shape, "Build a shape instead: Cube, Sphere, Geodesic, Torus, "
                                                  "\"Torus Knot\", Cylinder, Cone, Plane or logo");
    // Exactly one of the group has to be given: "model a.obj" and "model --shape Cone" parse,
    // while neither or both together end in a parse error, so the runner starts with a single
    // source.
    source->require_option(1);
    command->add_flag("--json", options->json, "Print JSON instead of text");
    return [options] { return pl::host::runModel(*options, std::cout, std::cerr); };
}

CommandRunner addRenderCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("render", "Render frames through the plug-in as a host does and write "
                                                     "them as PNG files or a video, and/or a contact sheet");
    auto options = std::make_shared<pl::host::RenderOptions>();
    command->add_option("-i,--input", options->inputPath,
                        "Input picture (PNG, JPEG, SVG, ...) or video: any file ffmpeg's libraries read (MP4, MOV "
                        "with ProRes or HAP, WebM, ...) or an image sequence such as frames/frame_%04d.png (one "
                        "picture per frame). A video plays at the render's times, the nearest frame each, and "
                        "loops; its alpha is kept. Default: a built-in animated test card");
    command->add_option("--audio", options->audioPath,
                        "Audio file (WAV, FLAC, MP3, AAC, Ogg, ...): before each frame its 32-band spectrum at the "
                        "frame's time (the 85 ms heard up to it) fills the plug-in's FFT buffer, as a VJ host "
                        "does; frames after its end get zeros. Set \"Audio Gain\" and the Bass parameters with "
                        "--set. A video --out gets its sound (AAC, Opus in .webm), cut at the last frame");
    // The default depends on the input, so there is no fixed value to show; the help text puts the
    // rule into words, and --frames below does the same.
    command->add_option("--size", options->size,
                        "Output size WxH; default: the input video's display size, else 1280x720");
    command->add_option("--frames", options->frames,
                        "Number of frames; default: the input video's length at --fps, else 30");
    // capture_default_str copies the field's value into the help text at this moment, so a default
    // has to be in the options struct before this call; changing it there changes the help as
    // well.
    command->add_option("--fps", options->fps, "Frames per second: frame n is at time n / fps (29.97 and the like "
                                               "are kept exactly in a video)")
        ->capture_default_str();
    command->add_option("--preset", options->preset, "A preset by label or unique prefix, e.g. \"Chrome\"");
    command->add_option("--model", options->modelPath, "Model file (glTF, GLB, OBJ, STL, PLY) for \"Model File\"");
    command->add_option("--shape", options->shape, "\"Shape\" by element label, e.g. Torus or \"Torus Knot\"");
    // An option bound to a vector would otherwise go on taking the arguments that follow it. With
    // extra arguments off each --set takes one value, so two settings need two --set options, and
    // they arrive in the vector in command-line order.
    command->add_option("--set", options->settings,
                        "\"Name=value\" by parameter name; options also by label or unique prefix, e.g. "
                        "\"Render Mode=Wireframe\" (repeatable, applied in order after --preset, --model, "
                        "--shape)")
        ->allow_extra_args(false);
    // One value per --at, for the same reason as --set. The text is passed on as typed; the frame
    // number before the colon is not split off or checked while parsing.
    command->add_option("--at", options->changes,
                        "\"FRAME:Name=value\": change a parameter before that frame, e.g. "
                        "\"24:Shape=Torus Knot\" (repeatable)")
        ->allow_extra_args(false);
    command->add_option("--out", options->outPath,
                        "A video file: .mp4 (H.264, to share), .mov (ProRes 4444 with alpha; or HAP, what VJ hosts "
                        "play best) or .webm (VP9); or a folder for frame_0000.png, frame_0001.png, ...");
    command->add_option("--codec", options->codec,
                        "Codec of a video --out: h264 (.mp4, .mov), prores (.mov), hap and hap_alpha (.mov, sides "
                        "a multiple of 4), vp9 (.webm). Alpha is kept by prores and hap_alpha; the others get the "
                        "frames over black");
    command->add_option("--contact-sheet", options->contactSheetPath,
                        "PNG file with evenly spaced frames (the first and the last among them) in a grid, "
                        "each labelled with its frame number and time");
    // The range 1 .. 64 is stated in the help but not enforced by a CLI11 check here, so the
    // number reaches runRender as typed.
    command->add_option("--sheet-cells", options->sheetCells,
                        "Frames on the contact sheet, 1 .. 64 (fewer when the run is shorter); 4 to a row for "
                        "up to 12, else 8 to a row")
        ->capture_default_str();
    command->add_option("--label", options->labelParameter,
                        "Label each contact sheet cell with the value this parameter holds when the frame is "
                        "drawn (options by their label) and the frame number, e.g. --label Multiply gives "
                        "\"GRID  FRAME 3\"");
    command->add_flag("--time", options->time,
                      "Render without writing anything and print (to stdout) the frame rate and the milliseconds "
                      "per frame (median and worst, of the frames after the first, which loads): what a look "
                      "costs. Not with --out or --contact-sheet");
    command->footer("Sets PL_OFFLINE, so the same command gives the same frames. On a terminal one line shows the "
                    "frame, the frame rate and the time left. Ctrl-C stops after the frame being drawn and "
                    "finishes the video with the frames so far (exit code 130). A video is written under a "
                    "temporary name beside it and gets its own only when complete. The plug-in file comes from "
                    "the global --plugin PATH option.");
    return [&globals, options] {
        options->pluginPath = globals.pluginPath;
        // Asks about stderr, not stdout, since progress is written there. With stderr sent to a
        // file the flag is false, which keeps carriage returns and erase sequences out of that
        // file, and "render --time > result.txt" still shows progress on the terminal.
        options->progressInPlace = isatty(STDERR_FILENO) != 0;
        return pl::host::runRender(*options, std::cout, std::cerr);
    };
}

CommandRunner addLibraryCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("library", "Draw every built-in library model through the plug-in "
                                                      "into one labelled contact sheet");
    auto options = std::make_shared<pl::host::LibraryOptions>();
    // A command line without this option fails while parsing, so the runner is not called and no
    // plug-in is loaded.
    command->add_option("--contact-sheet", options->contactSheetPath,
                        "PNG file: the models in list order, 8 to a row, each with its name under it")
        ->required();
    command->add_option("--size", options->size, "Size of one cell WxH, each side 16 .. 1024")->capture_default_str();
    command->add_flag("--screens", options->screens,
                      "Feed the built-in animated test card as the input video and show it on each model's "
                      "first video screen (without: a plain grey input)");
    // The settings stay raw text here. runLibrary splits each at its "=" and reports a malformed
    // one before it opens the plug-in.
    command->add_option("--set", options->settings,
                        "\"Name=value\" by parameter name; options also by label or unique prefix (repeatable, "
                        "applied in order after the sheet's own look; with --screens \"Surface\" is chosen "
                        "per model)")
        ->allow_extra_args(false);
    command->footer("Each model is chosen in \"Shape\", given one frame to load and drawn in the next: shaded, "
                    "turned 30 degrees, still, over grey. A model the plug-in reports missing gets a MISSING "
                    "cell; the sheet is still written and the exit code is 0. Sets PL_OFFLINE. The plug-in file "
                    "comes from the global --plugin PATH option.");
    return [&globals, options] {
        options->pluginPath = globals.pluginPath;
        // As for render, the progress line is rewritten in place when stderr is a terminal. Here
        // the flag also decides whether an error first erases that line.
        options->progressInPlace = isatty(STDERR_FILENO) != 0;
        // Gets the error stream alone: the summary and progress go there too, and the result
        // itself is the PNG file, so stdout stays empty.
        return pl::host::runLibrary(*options, std::cerr);
    };
}

CommandRunner addPresetsCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("presets", "Draw every preset through the plug-in into one labelled "
                                                      "contact sheet");
    auto options = std::make_shared<pl::host::PresetsOptions>();
    command->add_option("--contact-sheet", options->contactSheetPath,
                        "PNG file: the presets in list order, 6 to a row, each with its name under it")
        ->required();
    // The group holds --shape and --model so that one rule can cover both. Its name and
    // description appear as a heading in the help.
    CLI::Option_group* model = command->add_option_group(
        "model", "The model every preset is drawn on; without either, the plug-in's default (its logo mark)");
    model->add_option("--shape", options->shape, "\"Shape\" by element label, e.g. Torus or \"Torus Knot\"");
    model->add_option("--model", options->modelPath, "Model file (glTF, GLB, OBJ, STL, PLY) for \"Model File\"");
    // At least 0 and at most 1 of the group: no model option is fine, one is fine, and --shape
    // together with --model is a parse error. Compare the model command, where one source has to
    // be given.
    model->require_option(0, 1);
    command->add_option("-i,--input", options->inputPath,
                        "Input picture (PNG, JPEG, SVG, ...); default: the built-in animated test card");
    command->add_option("--size", options->size, "Size of one cell WxH, each side 16 .. 1024")->capture_default_str();
    // One value per --set again. The order described in the help matters to users: a value that
    // the preset also controls is replaced by the preset's own.
    command->add_option("--set", options->settings,
                        "\"Name=value\" by parameter name; options also by label or unique prefix (repeatable). "
                        "Sent before each preset, so the preset overrides what it controls (the look, light, "
                        "copies, explode, deform, beat reactions and post effects) and the rest stays, e.g. "
                        "\"Background=Black\" or \"Spin Y=0\"")
        ->allow_extra_args(false);
    command->footer("Each preset gets a fresh instance: the model (--shape or --model), the --set values, then "
                    "the preset, then 31 frames at 30 fps (0 to 1 s) so spin, flow and trails have run; the frame "
                    "at 1 s goes into its cell. No audio is fed, so the beat reactions stay still. Sets "
                    "PL_OFFLINE. The plug-in file comes from the global --plugin PATH option.");
    return [&globals, options] {
        options->pluginPath = globals.pluginPath;
        options->progressInPlace = isatty(STDERR_FILENO) != 0;
        return pl::host::runPresets(*options, std::cerr);
    };
}

// Unlike render, library and presets, this one sets no progress flag. It passes both streams,
// since the summary line goes to stdout and the breaches to stderr.
CommandRunner addSoakCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("soak", "Drive the plug-in through plugMain with a seeded random plan "
                                                   "for a long time and check every frame, its memory, GL objects "
                                                   "and threads");
    auto options = std::make_shared<pl::host::SoakOptions>();
    // The default comes from SoakOptions and is shown in the help, as for the seed, the triangle
    // count and the hang limit. The folder options below describe their defaults in words instead.
    command->add_option("--frames", options->frames, "Frames to draw (each live instance draws each frame)")
        ->capture_default_str();
    command->add_option("--seed", options->seed, "Seed of the plan: the same seed gives the same plan")
        ->capture_default_str();
    command->add_option("--big-triangles", options->bigTriangles,
                        "Triangles of the big binary STL written at the start and set as \"Model File\"")
        ->capture_default_str();
    command->add_option("--corpus", options->corpusFolder,
                        "The fuzz seed corpora, one folder per reader (default: fuzz/corpus of the source tree)");
    command->add_option("--library", options->libraryFolder,
                        "The library models (default: Resources/Library of the plug-in's bundle)");
    command->add_option("--temp", options->tempFolder,
                        "Where the run's own folder of files goes (default: the system's temporary folder)");
    command->add_option("--hang-seconds", options->hangSeconds,
                        "A call into the plug-in (or the big file's load) taking longer is a hang")
        ->capture_default_str();
    // A plain flag: leaving it out keeps the value SoakOptions starts with.
    command->add_flag("--verbose", options->verbose, "Pass the plug-in's log lines on to stderr");
    command->footer("Runs the plug-in live (PL_OFFLINE is removed): loads happen in the background and frames never "
                    "wait. Every frame is checked for GL errors, the host's GL state and written output; after the "
                    "warm-up (the first tenth of the frames) and at the end a settle pass compares resident "
                    "anonymous memory (less than 5 MB growth), live GL objects and threads. Each breach is named on "
                    "stderr with its frame and the changes before it, and the run goes on; the exit code is then 1 "
                    "(3 for a hang). One summary line goes to stdout. The plug-in file comes from the global "
                    "--plugin PATH option.");
    return [&globals, options] {
        options->pluginPath = globals.pluginPath;
        return pl::host::runSoak(*options, std::cout, std::cerr);
    };
}


CommandRunner addLiveCommand(CLI::App& app, const GlobalOptions& globals) {
    CLI::App* command = app.add_subcommand("live", "Play the plug-in in real time in a window, with a panel of its "
                                                   "parameters");
    auto options = std::make_shared<pl::host::LiveOptions>();
    command->add_option("-i,--input", options->inputPath,
                        "Input picture (PNG, JPEG, SVG, ...) or video clip (any file ffmpeg's libraries read; it "
                        "loops), decoded on a thread of its own; default: the built-in animated test card. A clip "
                        "dropped on the window replaces it");
    // Accepts "--camera" alone or "--camera DEVICE"; the runner fills in the device for the first
    // form. excludes finds the other option by name and throws when there is none, so --input has
    // to be registered before this line. The exclusion works in both directions, whichever of the
    // two is typed first.
    CLI::Option* camera = command->add_option("--camera", options->cameraDevice,
                                              "A V4L2 camera as the input (default device: /dev/video0); a missing "
                                              "or busy camera gets one line and the test card")
                              ->expected(0, 1)
                              ->excludes("--input");
    command->add_option("--state", options->statePath,
                        "JSON file of every parameter's value by name: loaded at start, saved on quit and on "
                        "Ctrl+S (written under a temporary name, then renamed)");
    command->add_option("--size", options->size, "Window size WxH at start")->capture_default_str();
    command->add_option("--seconds", options->seconds, "Quit after this many seconds (0: run until Esc)");
    // The check turns a negative count into a parse error; 0 passes and means no limit.
    command->add_option("--frames", options->frames, "Quit after this many frames (0: run until Esc)")
        ->check(CLI::NonNegativeNumber);
    // The range check applies to a port that was typed, so 0 and 65536 are refused while parsing.
    // Without the option the field keeps its initial value and is not checked.
    command->add_option("--osc", options->oscPort,
                        "Listen for OSC on this UDP port: /prismaloom/param \"Name\" value (as the panel shows it; "
                        "options by label), /prismaloom/preset \"Name\", /prismaloom/burst 1|0, "
                        "/prismaloom/facefront. Bad messages are counted on the overlay")
        ->check(CLI::Range(1, 65535));
    // The pointer is kept for two uses: --audio below excludes it, and the runner asks whether it
    // was given. The source text cannot tell that, as it may be empty both without --mic and with
    // a bare --mic.
    CLI::Option* mic = command->add_option("--mic", options->micSource,
                                           "Feed the plug-in's FFT buffer from a PulseAudio source (default: the "
                                           "default input), with the same 32-band analysis as render --audio")
                           ->expected(0, 1);
    // Microphone and file would both feed the same FFT buffer, so giving both is a parse error.
    // The exclusion needs the mic pointer, which is why --mic is registered first.
    command->add_option("--audio", options->audioPath,
                        "Play an audio file in a loop (so you hear it) and feed the FFT buffer with what is heard")
        ->excludes(mic);
    command->add_option("--record", options->recordPath,
                        "Record what the output shows from the start into this video file (.mp4 H.264, .mov "
                        "ProRes 4444, .webm VP9; as render --out), with the --audio file's sound; R stops and "
                        "starts again. Without it R records into prismaloom-live-DATE-TIME.mp4 here");
    // The monitor number may be left out, so the option is kept to let the runner tell a bare
    // --fullscreen from none at all.
    CLI::Option* fullscreen =
        command->add_option("--fullscreen", options->fullscreenMonitor,
                            "Open a second, output-only window full screen on this monitor (1, 2, ...; default: "
                            "the last one) for a projector; the panel window stays. F11 toggles it")
            ->expected(0, 1);
    command->add_flag("--no-vsync", options->noVsync, "Swap without waiting for the display (to measure)");
    command->add_flag("--hide-panel", options->hidePanel, "Start with the panel hidden (Tab shows it)");
    command->add_option("--panel-layout", options->panelLayoutPath,
                        "For scripts: a text file, rewritten whenever the panel changes, naming its sections and "
                        "controls with their places in window pixels");
    command->footer("Keys: 1..9 and 0 the first ten presets, [ and ] step Shape, Space Burst while held, Enter Face "
                    "Front, Tab the panel, F11 the full-screen output, R record, F1 the keys, Ctrl+S save the "
                    "state, Esc quit. Drop a file on the window to set the file parameter that takes it (a clip "
                    "becomes the input). Runs live (PL_OFFLINE is removed): wall-clock time, vsync. On quit one "
                    "line on stdout gives the frame rate and frame times. The plug-in file comes from the global "
                    "--plugin PATH option.");
    // The three option pointers belong to the app object in main, so the runner may be called only
    // while that object exists. main runs it before app goes out of scope.
    return [&globals, options, mic, camera, fullscreen] {
        options->pluginPath = globals.pluginPath;
        // With the option given, a number still below 0 becomes 0, while a typed 2 stays 2.
        // Without the option the field is left alone, so runLive can tell the cases apart by the
        // value.
        if (fullscreen->count() > 0 && options->fullscreenMonitor < 0) options->fullscreenMonitor = 0;
        // Fills in the device for a bare --camera. Without the option the path is not touched, so
        // the default device is not opened unasked.
        if (camera->count() > 0 && options->cameraDevice.empty()) options->cameraDevice = "/dev/video0";
        // The flag carries whether the microphone is wanted and micSource which one; a bare --mic
        // gives true, whatever the source text holds.
        options->mic = mic->count() > 0;
        return pl::host::runLive(*options, std::cout, std::cerr);
    };
}

}  // namespace

// Sets up the app, registers the sub-commands, parses once and runs the one that was named.
// Registration binds fields and builds runners but loads nothing, so help, version and parse
// errors need no plug-in.
int main(int argc, char** argv) {
    CLI::App app{"prismaloom: a command-line FFGL host for the Prismaloom FX plug-in"};
    // One sub-command, no more and no fewer: a bare "prismaloom" is a parse error, not a silent
    // success.
    app.require_subcommand(1);
    app.fallthrough();  // global options may also follow the sub-command
    // Options are --name on every platform: on Windows CLI11 would otherwise take
    // an argument such as /data/model.glb for an option called "data".
    app.allow_windows_style_options(false);
    // CLI11 handles --version by throwing during parse, so it ends in the catch block below and
    // the missing sub-command does not matter.
    app.set_version_flag("--version", std::string("prismaloom ") + PL_VERSION);

    GlobalOptions globals;
    // The default has to be in place before the option is added, because capture_default_str on
    // the next line copies it into the help. A --plugin on the command line then overwrites it
    // during parsing.
    globals.pluginPath = pl::host::defaultPluginPath();
    app.add_option("--plugin", globals.pluginPath, "FFGL plug-in file to load")->capture_default_str();

    // Each name has to equal the one its add function gives to add_subcommand: got_subcommand
    // throws for a name it does not know. A new sub-command needs a line here as well as its add
    // function, or parsing would accept it and nothing would run.
    std::vector<std::pair<std::string, CommandRunner>> commands;
    commands.emplace_back("info", addInfoCommand(app, globals));
    commands.emplace_back("model", addModelCommand(app));
    commands.emplace_back("render", addRenderCommand(app, globals));
    commands.emplace_back("library", addLibraryCommand(app, globals));
    commands.emplace_back("presets", addPresetsCommand(app, globals));
    commands.emplace_back("soak", addSoakCommand(app, globals));
    commands.emplace_back("live", addLiveCommand(app, globals));

    // CLI11 takes char**; the strings behind it are the UTF-8 arguments.
    std::vector<std::string> arguments = pl::host::utf8Arguments(argc, argv);
    // The pointers lead into the strings of arguments, so that vector must not change or go away
    // before parse returns. The first entry is the program name, as in argv, and the count is
    // passed along, so no closing null pointer is added.
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
    try {
        app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
    } catch (const CLI::ParseError& e) {
        // Help and version arrive here as well as real errors. exit prints the matching text and
        // returns the code: 0 for --help and --version, non-zero for a mistake on the command
        // line.
        return app.exit(e);
    }
    // Parsing has filled the option fields by now, so the runner sees the final values. Its result
    // becomes the exit code of the process.
    for (const auto& [name, run] : commands) {
        if (app.got_subcommand(name)) return run();
    }
    return 1;  // unreachable: one sub-command is required
}
