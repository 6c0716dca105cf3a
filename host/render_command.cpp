#include "host/render_command.h"

#include "host/command_support.h"
#include "host/contact_sheet.h"
#include "host/egl_context.h"
#include "host/instance.h"
#include "host/parameter_settings.h"
#include "host/png_file.h"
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

constexpr int kMaxSide = 8192;
constexpr int kMaxFrames = 100000;
constexpr double kMaxFps = 1000.0;

// The host's input texture: RGBA8 of the output size, filled per frame.
// [host thread] Needs the context current for its whole life.
class InputTexture {
public:
    InputTexture(int width, int height) : width_(width), height_(height) {
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);  // plug-ins expect no texture bound
    }
    ~InputTexture() { glDeleteTextures(1, &name_); }
    InputTexture(const InputTexture&) = delete;
    InputTexture& operator=(const InputTexture&) = delete;

    // pixels: premultiplied RGBA8, bottom row first (OpenGL's order).
    void upload(const std::vector<uint8_t>& pixels) {
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    FFGLTextureStruct description() const {
        const auto w = static_cast<FFUInt32>(width_), h = static_cast<FFUInt32>(height_);
        return FFGLTextureStruct{w, h, w, h, name_};
    }

private:
    GLuint name_ = 0;
    int width_, height_;
};

struct CheckedOptions {
    int width = 0, height = 0;
};

bool checkOptions(const RenderOptions& options, CheckedOptions& checked, std::string& error) {
    if (!parseFrameSize(options.size, checked.width, checked.height, error)) return false;
    if (options.frames < 1 || options.frames > kMaxFrames) {
        error = "--frames must be from 1 to " + std::to_string(kMaxFrames);
        return false;
    }
    if (!(options.fps > 0.0) || options.fps > kMaxFps) {
        error = "--fps must be above 0 and at most 1000";
        return false;
    }
    if (options.outDirectory.empty() && options.contactSheetPath.empty()) {
        error = "nothing to write: give --out DIR, --contact-sheet FILE or both";
        return false;
    }
    return true;
}

// The input picture, premultiplied, filling the output size, bottom row first.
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
    premultiplyAlpha(image.pixels);
    pixels = scaleToCover(image.pixels, image.width, image.height, width, height);
    flipRows(pixels, width, height);
    return true;
}

bool makeParentDirectories(const std::string& file, std::string& error) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    std::error_code ec;
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return true;
    if (std::filesystem::create_directories(parent, ec)) return true;
    error = "cannot create the folder " + parent.string() + " (" + ec.message() + ")";
    return false;
}

std::string frameFileName(const std::string& directory, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return (std::filesystem::path(directory) / name).string();
}

// One parameter change: before the first frame, or before a given frame.
struct Assignment {
    int frame = -1;  // -1: right after instantiation
    std::string name, text;
};

bool splitAssignment(const std::string& setting, Assignment& out) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) return false;
    out.name = setting.substr(0, equals);
    out.text = setting.substr(equals + 1);
    return true;
}

// Gathers every change in the order the options promise: the preset, the model
// file, the shape and the --set values, then the --at changes by frame (as
// given within one frame). Parameter names and frame numbers are checked here;
// values when they are applied (the --at values also once before the first
// frame, so that a typo does not end a long run half way).
bool collectAssignments(const RenderOptions& options, const std::vector<ParameterEntry>& entries,
                        std::vector<Assignment>& out, std::string& error) {
    if (!options.preset.empty()) out.push_back({-1, "Preset", options.preset});
    if (!options.modelPath.empty()) out.push_back({-1, "Model File", options.modelPath});
    if (!options.shape.empty()) out.push_back({-1, "Shape", options.shape});
    for (const std::string& setting : options.settings) {
        Assignment assignment;
        if (!splitAssignment(setting, assignment)) {
            error = "--set \"" + setting + "\" is not of the form \"Name=value\"";
            return false;
        }
        out.push_back(assignment);
    }
    for (const std::string& change : options.changes) {
        Assignment assignment;
        const size_t colon = change.find(':');
        const char* end = change.data() + (colon == std::string::npos ? 0 : colon);
        const auto [parsed, ec] = std::from_chars(change.data(), end, assignment.frame);
        if (colon == std::string::npos || colon == 0 || ec != std::errc() || parsed != end ||
            !splitAssignment(change.substr(colon + 1), assignment)) {
            error = "--at \"" + change + "\" is not of the form \"FRAME:Name=value\"";
            return false;
        }
        if (assignment.frame < 0 || assignment.frame >= options.frames) {
            error = "--at \"" + change + "\": frame " + std::to_string(assignment.frame) +
                    " is not one of the frames 0 .. " + std::to_string(options.frames - 1);
            return false;
        }
        out.push_back(assignment);
    }
    for (const Assignment& assignment : out) {
        if (findParameter(entries, assignment.name) == nullptr) {
            error = "unknown parameter \"" + assignment.name + "\" (`prismaloom info` lists them)";
            return false;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Assignment& a, const Assignment& b) { return a.frame < b.frame; });
    return true;
}

// Sends one change and describes the value the plug-in then holds ("Name = value").
bool applyAssignment(PluginInstance& instance, const std::vector<ParameterEntry>& entries,
                     const Assignment& assignment, std::string& applied, std::string& error) {
    const ParameterEntry& entry = *findParameter(entries, assignment.name);  // checked when collected
    if (!applyParameterText(instance, entry, assignment.text, error)) return false;
    // Preset and option changes can rewrite element lists and labels; a host
    // reads the events before the next change, and so does this one.
    instance.takeEvents();
    applied = entry.name + " = " + describeValue(instance, entry);
    return true;
}

void reportProgress(std::ostream& err, int done, int total, double seconds) {
    char line[96];
    std::snprintf(line, sizeof line, "\rprismaloom: frame %d/%d (%.1f fps)  ", done, total,
                  seconds > 0.0 ? done / seconds : 0.0);
    err << line << std::flush;
}

}  // namespace

bool parseFrameSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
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
    // Offline mode: frame time from the host's time, model loads finished within the frame.
    setenv("PL_OFFLINE", "1", 1);

    // Declared in the order of their lives: each must go before the one above it.
    std::unique_ptr<PluginLibrary> library = openPluginForCommand(options.pluginPath, err);
    if (!library) return 1;
    if (isNullOrFailPointer(library->call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue))
        return fail("not an FFGL plug-in: " + options.pluginPath + " (no information record)");
    if (!library->initialise()) return fail("the plug-in failed to initialise: " + options.pluginPath);
    const std::vector<ParameterEntry> entries = readParameterEntries(*library);

    std::unique_ptr<EglContext> context = EglContext::create(error);
    if (!context) return fail(error);
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*library, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), error);
    if (!instance) return fail(error);
    std::vector<Assignment> assignments;
    if (!collectAssignments(options, entries, assignments, error)) return fail(error);
    size_t nextAssignment = 0;
    std::string appliedLine;
    for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame < 0; ++nextAssignment) {
        std::string applied;
        if (!applyAssignment(*instance, entries, assignments[nextAssignment], applied, error)) return fail(error);
        appliedLine += (appliedLine.empty() ? "" : "; ") + applied;
    }
    if (!appliedLine.empty()) err << "prismaloom: " << appliedLine << '\n';
    for (size_t later = nextAssignment; later < assignments.size(); ++later) {
        ParameterValue unused;
        const Assignment& change = assignments[later];
        if (!parseParameterText(*instance, *findParameter(entries, change.name), change.text, unused, error))
            return fail("frame " + std::to_string(change.frame) + ": " + error);
    }

    // Folders are made only once every request has been checked.
    if (!options.outDirectory.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDirectory, ec);
        if (!std::filesystem::is_directory(options.outDirectory, ec))
            return fail("cannot create the folder " + options.outDirectory);
    }
    if (!options.contactSheetPath.empty() && !makeParentDirectories(options.contactSheetPath, error)) return fail(error);

    std::unique_ptr<RenderTarget> target = RenderTarget::create(width, height, error);
    if (!target) return fail(error);
    InputTexture input(width, height);
    if (!testCard) input.upload(inputPixels);
    FFGLTextureStruct inputDescription = input.description();
    FFGLTextureStruct* inputs[1] = {&inputDescription};

    std::unique_ptr<ContactSheet> sheet;
    if (!options.contactSheetPath.empty()) sheet = std::make_unique<ContactSheet>(options.frames, width, height);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<uint8_t> card;
    for (int frame = 0; frame < options.frames; ++frame) {
        const double seconds = frame / options.fps;
        if (testCard) {
            drawTestCard(card, width, height, frame, seconds);
            flipRows(card, width, height);
            input.upload(card);
        }
        double hostTime = seconds;
        library->callPtr(FF_SET_TIME, &hostTime, instance->id());
        for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame == frame; ++nextAssignment) {
            std::string applied;
            const bool ok = applyAssignment(*instance, entries, assignments[nextAssignment], applied, error);
            // Over the progress line when there is one: back to its start and clear it.
            err << (options.progressInPlace ? "\r\x1b[K" : "") << "prismaloom: frame " << frame << ": "
                << (ok ? applied : error) << '\n';
            if (!ok) return 1;
        }

        target->bind();  // the host framebuffer and its viewport
        glClear(GL_COLOR_BUFFER_BIT);
        ProcessOpenGLStruct process{};
        process.numInputTextures = 1;
        process.inputTextures = inputs;
        process.HostFBO = target->framebuffer();
        if (library->callPtr(FF_PROCESS_OPENGL, &process, instance->id()).UIntValue != FF_SUCCESS) {
            if (options.progressInPlace) err << '\n';
            return fail("the plug-in failed to draw frame " + std::to_string(frame));
        }
        instance->takeEvents();

        std::vector<uint8_t> pixels = target->readPixels();
        flipRows(pixels, width, height);
        if (sheet && sheet->wants(frame)) sheet->add(frame, seconds, pixels);
        if (!options.outDirectory.empty()) {
            unpremultiplyAlpha(pixels);
            const std::string path = frameFileName(options.outDirectory, frame);
            if (!writePngFile(path, pixels, width, height)) {
                if (options.progressInPlace) err << '\n';
                return fail("cannot write " + path);
            }
        }
        if (options.progressInPlace) reportProgress(err, frame + 1, options.frames, elapsed());
    }
    const double renderSeconds = elapsed();
    if (options.progressInPlace) err << '\n';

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
