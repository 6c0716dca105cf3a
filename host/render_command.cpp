/*
 * Drives a plug-in session frame by frame and writes the results as PNG frames, a contact sheet or
 * both. Options, picture and audio are checked before the session opens; parameter names and
 * values are checked against the open session, before any folder is made. Setting changes from all
 * options end up in one list sorted by frame, and a single index walks it, first for the changes
 * due before the run and then inside the frame loop. Helpers hand failures back as false plus an
 * error text, which runRender prints before returning 1.
 */
#include "host/render_command.h"

#include "host/audio_clip.h"
#include "host/audio_spectrum.h"
#include "host/command_support.h"
#include "host/contact_sheet.h"
#include "host/named_setting.h"
#include "host/png_file.h"
#include "host/render_session.h"
#include "host/rgba_pixels.h"
#include "host/test_card.h"
#include "import/image_decode.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace pl::host {
namespace {

// At this limit an RGBA frame takes 8192 * 8192 * 4 = 268,435,456 bytes, which still fits in an
// int.
constexpr int kMaxSide = 8192;
constexpr int kMaxFrames = 100000;
constexpr double kMaxFps = 1000.0;

// Holds the frame size once its text has been parsed; the other options are used straight from
// RenderOptions.
struct CheckedOptions {
    int width = 0, height = 0;
};

// Stops at the first problem, so error describes one option at a time. It needs no plug-in and
// touches no files.
bool checkOptions(const RenderOptions& options, CheckedOptions& checked, std::string& error) {
    if (!parseFrameSize(options.size, checked.width, checked.height, error)) return false;
    if (options.frames < 1 || options.frames > kMaxFrames) {
        error = "--frames must be from 1 to " + std::to_string(kMaxFrames);
        return false;
    }
    // Written as a negation so that NaN is refused too: NaN > 0.0 is false. Zero must not pass
    // because frame times are computed as frame / fps.
    if (!(options.fps > 0.0) || options.fps > kMaxFps) {
        error = "--fps must be above 0 and at most 1000";
        return false;
    }
    if (options.sheetCells < 1 || options.sheetCells > kContactSheetMaxCells) {
        error = "--sheet-cells must be from 1 to " + std::to_string(kContactSheetMaxCells);
        return false;
    }
    if (options.outDirectory.empty() && options.contactSheetPath.empty()) {
        error = "nothing to write: give --out DIR, --contact-sheet FILE or both";
        return false;
    }
    return true;
}

// The input picture, premultiplied, filling the output size, top row first.
bool loadInputPicture(const std::string& path, int width, int height, std::vector<uint8_t>& pixels,
                      std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "input picture not found: " + path;
        return false;
    }
    RgbaImage image;
    if (!decodeImageFile(path, image)) {
        error = "cannot read the input picture " + path + " (not a picture this tool can decode)";
        return false;
    }
    // Done before scaling, so a fully transparent pixel is already black and its hidden colour
    // cannot tint neighbours it is blended with.
    premultiplyAlpha(image.pixels);
    pixels = scaleToCover(image.pixels, image.width, image.height, width, height);
    return true;
}

// Four digits are a minimum width: frame 7 gives frame_0007.png and frame 12345 gives
// frame_12345.png. The highest index, 99999, fits the buffer easily.
std::string frameFileName(const std::string& directory, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return (std::filesystem::path(directory) / name).string();
}

// The plug-in's FFT buffer, found as a host finds it: the buffer parameter
// with usage FFT. Sets how many of its elements the bands fill.
const ParameterEntry* findFftBuffer(const PluginInstance& instance, const std::vector<ParameterEntry>& entries,
                                    FFUInt32& elements) {
    const PluginLibrary& library = instance.library();
    for (const ParameterEntry& entry : entries) {
        // The usage is asked for buffer parameters alone, because the type test short-circuits the
        // call.
        if (entry.type != FF_TYPE_BUFFER || library.callUInt(FF_GET_PARAMETER_USAGE, entry.index) != FF_USAGE_FFT)
            continue;
        const FFUInt32 size = library.callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, entry.index, instance.id());
        // FF_FAIL is turned into 0 before the clamp, which would otherwise make a large error code
        // look like a full set of bands. A buffer of 2048 elements gives 32, one of 16 gives 16.
        elements = size == FF_FAIL ? 0 : std::min<FFUInt32>(size, kSpectrumBands);
        // A buffer without usable elements is passed over and the search goes on. The returned
        // pointer refers into entries, so that vector must outlive it unchanged.
        if (elements > 0) return &entry;
    }
    return nullptr;
}

std::string unknownParameter(const std::string& name) {
    return "unknown parameter \"" + name + "\" (`prismaloom info` lists them)";
}

// One parameter change: before the first frame, or before a given frame.
struct Assignment {
    int frame = -1;  // -1: right after instantiation
    NamedSetting setting;
};

// Gathers every change in the order the options promise: the preset, the model
// file, the shape and the --set values, then the --at changes by frame (as
// given within one frame). Parameter names and frame numbers are checked here;
// values when they are applied (the --at values also once before the first
// frame, so that a typo does not end a long run half way).
bool collectAssignments(const RenderOptions& options, const std::vector<ParameterEntry>& entries,
                        std::vector<Assignment>& out, std::string& error) {
    // These options are shorthand for parameters with fixed names. A plug-in without such a
    // parameter fails the name check below, just as a mistyped --set does.
    if (!options.preset.empty()) out.push_back({-1, {"Preset", options.preset}});
    if (!options.modelPath.empty()) out.push_back({-1, {"Model File", options.modelPath}});
    if (!options.shape.empty()) out.push_back({-1, {"Shape", options.shape}});
    for (const std::string& setting : options.settings) {
        Assignment assignment;
        if (!splitNamedSetting(setting, assignment.setting)) {
            error = "--set \"" + setting + "\" is not of the form \"Name=value\"";
            return false;
        }
        out.push_back(assignment);
    }
    for (const std::string& change : options.changes) {
        Assignment assignment;
        const size_t colon = change.find(':');
        // Without a colon the range is empty, so from_chars reports an error and npos is never
        // used as an offset.
        const char* end = change.data() + (colon == std::string::npos ? 0 : colon);
        // For "12:Scale=0.5" the number 12 is read, parsed stops at the colon and "Scale=0.5" goes
        // on to be split. "12a:Scale=0.5" fails because parsed stops before end.
        const auto [parsed, ec] = std::from_chars(change.data(), end, assignment.frame);
        if (colon == std::string::npos || colon == 0 || ec != std::errc() || parsed != end ||
            !splitNamedSetting(std::string_view(change).substr(colon + 1), assignment.setting)) {
            error = "--at \"" + change + "\" is not of the form \"FRAME:Name=value\"";
            return false;
        }
        // from_chars accepts a minus sign, so "-1:Name=value" gets this far. It has to be refused,
        // since -1 marks changes made before the first frame.
        if (assignment.frame < 0 || assignment.frame >= options.frames) {
            error = "--at \"" + change + "\": frame " + std::to_string(assignment.frame) +
                    " is not one of the frames 0 .. " + std::to_string(options.frames - 1);
            return false;
        }
        out.push_back(assignment);
    }
    // runRender relies on this check: it later dereferences findParameter() for these names
    // without testing for null.
    for (const Assignment& assignment : out) {
        if (findParameter(entries, assignment.setting.name) == nullptr) {
            error = unknownParameter(assignment.setting.name);
            return false;
        }
    }
    // Stable, so changes with the same frame number keep their order and the later of two values
    // for one parameter wins. The -1 entries move to the front, where runRender expects them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Assignment& a, const Assignment& b) { return a.frame < b.frame; });
    return true;
}

// The value of the --label parameter as the plug-in holds it now, for a sheet
// cell: options by their short label ("Grid" of "Grid · rows and columns").
std::string cellValue(const PluginInstance& instance, const ParameterEntry& entry) {
    std::string value = describeValue(instance, entry);
    // When the separator is absent, find() gives npos and substr() keeps the whole text.
    if (entry.type == FF_TYPE_OPTION) value = value.substr(0, value.find(" · "));
    return value;
}

// The carriage return without a newline makes each call overwrite the last. The two trailing
// spaces cover characters left behind when the line shrinks, as when the rate drops from 100.0 to
// 99.9, and the flush is needed because no newline ends the line.
void reportProgress(std::ostream& err, int done, int total, double seconds) {
    char line[96];
    std::snprintf(line, sizeof line, "\rprismaloom: frame %d/%d (%.1f fps)  ", done, total,
                  seconds > 0.0 ? done / seconds : 0.0);
    err << line << std::flush;
}

}  // namespace

// Splits at the first x or X. In "1280x720x2" the second side is "720x2", where the number stops
// early, so it is refused. Width or height may already have been written when this returns false,
// so use them only after true.
bool parseFrameSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
    // The whole side must be consumed, which rules out spaces, units and an empty side. A number
    // too large for int comes back as an error code, and a negative one fails the lower bound.
    const auto readSide = [](std::string_view side, int& value) {
        const auto [end, ec] = std::from_chars(side.data(), side.data() + side.size(), value);
        return !side.empty() && ec == std::errc() && end == side.data() + side.size() && value >= 1 &&
               value <= kMaxSide;
    };
    if (x == std::string::npos || !readSide(std::string_view(text).substr(0, x), width) ||
        !readSide(std::string_view(text).substr(x + 1), height)) {
        error = "--size \"" + text + "\": give WxH, e.g. 1280x720, each side from 1 to " + std::to_string(kMaxSide);
        return false;
    }
    return true;
}

int runRender(const RenderOptions& options, std::ostream& err) {
    std::string error;
    // Returns the exit code so that a caller can print and leave in one statement.
    const auto fail = [&err](const std::string& reason) {
        err << "prismaloom: " << reason << '\n';
        return 1;
    };
    CheckedOptions checked;
    if (!checkOptions(options, checked, error)) return fail(error);
    const int width = checked.width, height = checked.height;

    const bool testCard = options.inputPath.empty();
    std::vector<uint8_t> inputPixels;
    if (!testCard && !loadInputPicture(options.inputPath, width, height, inputPixels, error)) return fail(error);
    const bool audio = !options.audioPath.empty();
    AudioClip clip;
    if (audio && !decodeAudioFile(options.audioPath, clip, error)) return fail(error);
    // Silence is only a notice; the render goes on.
    if (audio && clip.silent()) err << "prismaloom: " << options.audioPath << " is silent; the spectrum stays at 0\n";

    // The session receives err itself, so a null result just becomes the exit code here.
    std::unique_ptr<RenderSession> session = RenderSession::open(options.pluginPath, width, height, err);
    if (!session) return 1;
    // Both references point into the session, which therefore has to stay alive until the function
    // ends.
    PluginInstance& instance = session->instance();
    const std::vector<ParameterEntry>& entries = session->parameters();
    const ParameterEntry* fftEntry = nullptr;
    FFUInt32 fftElements = 0;
    std::unique_ptr<AudioSpectrum> spectrum;
    if (audio) {
        // Also sets fftElements, the upper bound of the per-frame band loop.
        fftEntry = findFftBuffer(instance, entries, fftElements);
        if (fftEntry == nullptr) return fail("--audio: the plug-in has no FFT buffer parameter to feed");
        spectrum = std::make_unique<AudioSpectrum>(kAudioClipRate);
    }
    std::vector<Assignment> assignments;
    if (!collectAssignments(options, entries, assignments, error)) return fail(error);
    const ParameterEntry* labelEntry = nullptr;
    if (!options.labelParameter.empty()) {
        labelEntry = findParameter(entries, options.labelParameter);
        if (labelEntry == nullptr) return fail(unknownParameter(options.labelParameter));
    }
    size_t nextAssignment = 0;
    std::string appliedLine;
    // Stops at the first change that belongs to a frame; nextAssignment keeps that position for
    // the frame loop.
    for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame < 0; ++nextAssignment) {
        std::string applied;
        if (!applyNamedSetting(instance, entries, assignments[nextAssignment].setting, applied, error))
            return fail(error);
        appliedLine += (appliedLine.empty() ? "" : "; ") + applied;
    }
    if (!appliedLine.empty()) err << "prismaloom: " << appliedLine << '\n';
    // A trial parse: the value is discarded and the change itself is applied when its frame comes
    // up. It runs after the initial settings, so the text is read against the instance as they
    // left it.
    for (size_t later = nextAssignment; later < assignments.size(); ++later) {
        ParameterValue unused;
        const Assignment& change = assignments[later];
        if (!parseParameterText(instance, *findParameter(entries, change.setting.name), change.setting.text, unused,
                                error))
            return fail("frame " + std::to_string(change.frame) + ": " + error);
    }

    // Folders are made only once every request has been checked.
    if (!options.outDirectory.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDirectory, ec);
        // The test is whether the folder exists now, because create_directories() also returns
        // false when it was already there.
        if (!std::filesystem::is_directory(options.outDirectory, ec))
            return fail("cannot create the folder " + options.outDirectory);
    }
    if (!options.contactSheetPath.empty() && !makeParentDirectories(options.contactSheetPath, error)) return fail(error);

    // A picture is handed over once and serves the whole run, while the test card is redrawn and
    // set again for each frame.
    if (!testCard) session->setInput(std::move(inputPixels));
    std::unique_ptr<ContactSheet> sheet;
    if (!options.contactSheetPath.empty())
        sheet = std::make_unique<ContactSheet>(options.frames, options.sheetCells, width, height);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<uint8_t> card, pixels;
    for (int frame = 0; frame < options.frames; ++frame) {
        // Computed from the frame number, not summed, so rounding does not build up: frame 45 at
        // 30 fps is 1.5 s.
        const double seconds = frame / options.fps;
        if (testCard) {
            drawTestCard(card, width, height, frame, seconds);
            session->setInput(card);
        }
        session->setTime(seconds);
        if (spectrum) {
            const AudioSpectrum::Bands& bands = spectrum->bandsAt(clip.samples, seconds);
            // fftElements was clamped to the number of bands, so the index stays inside bands even
            // when the plug-in's buffer is larger.
            for (FFUInt32 band = 0; band < fftElements; ++band)
                if (instance.setFftElement(fftEntry->index, band, bands[band]) != FF_SUCCESS) {
                    // Ends the progress line so that the error starts on a line of its own.
                    if (options.progressInPlace) err << '\n';
                    return fail("the plug-in refused the spectrum of frame " + std::to_string(frame));
                }
        }
        // Testing for equality is enough because the list is sorted and each remaining frame
        // number lies within the run, so earlier changes have been consumed by now.
        for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame == frame; ++nextAssignment) {
            std::string applied;
            const bool ok = applyNamedSetting(instance, entries, assignments[nextAssignment].setting, applied, error);
            // Over the progress line when there is one: back to its start and clear it.
            err << (options.progressInPlace ? "\r\x1b[K" : "") << "prismaloom: frame " << frame << ": "
                << (ok ? applied : error) << '\n';
            // The reason was printed just above, so fail() would report it twice.
            if (!ok) return 1;
        }

        // Read back after this frame's changes: the value the frame is drawn with.
        std::string labelValue;
        // The plug-in is asked for the value only when this frame gets a cell; for other frames
        // the label stays empty.
        if (sheet && labelEntry != nullptr && sheet->wants(frame)) labelValue = cellValue(instance, *labelEntry);

        if (!session->drawFrame(pixels)) {
            if (options.progressInPlace) err << '\n';
            return fail("the plug-in failed to draw frame " + std::to_string(frame));
        }
        // The sheet takes the pixels before the frame file is prepared, because
        // unpremultiplyAlpha() below changes the same buffer in place.
        if (sheet && labelEntry != nullptr) sheet->addWithValue(frame, labelValue, pixels);
        else if (sheet) sheet->add(frame, seconds, pixels);
        if (!options.outDirectory.empty()) {
            // PNG stores colour that is not multiplied by alpha, so the premultiplied frame is
            // converted back before writing.
            unpremultiplyAlpha(pixels);
            const std::string path = frameFileName(options.outDirectory, frame);
            if (!writePngFile(path, pixels, width, height)) {
                if (options.progressInPlace) err << '\n';
                return fail("cannot write " + path);
            }
        }
        if (options.progressInPlace) reportProgress(err, frame + 1, options.frames, elapsed());
    }
    // Taken before the sheet is written, so the reported rate covers drawing and frame files but
    // not the sheet: 30 frames in 1.5 s show as 20.0 fps.
    const double renderSeconds = elapsed();
    if (options.progressInPlace) err << '\n';

    // The sheet is written after the last frame, so a run that fails earlier can leave frame files
    // behind but writes no sheet.
    if (sheet && !writePngFile(options.contactSheetPath, sheet->pixels(), sheet->layout().width,
                               sheet->layout().height))
        return fail("cannot write " + options.contactSheetPath);

    char summary[160];
    std::snprintf(summary, sizeof summary, "prismaloom: rendered %d frame%s of %dx%d in %.2f s (%.1f fps)",
                  options.frames, options.frames == 1 ? "" : "s", width, height, renderSeconds,
                  renderSeconds > 0.0 ? options.frames / renderSeconds : 0.0);
    err << summary;
    if (!options.outDirectory.empty()) err << "; frames in " << options.outDirectory;
    if (sheet) err << "; contact sheet " << options.contactSheetPath;
    err << '\n';
    return 0;
}

}  // namespace pl::host
