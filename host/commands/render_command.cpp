/*
 * Draws frames through the plug-in and turns them into PNG files, a video, a contact sheet or
 * timing figures. Control starts in runRender, which checks the options, opens the input, settles
 * size and frame count, loads the plug-in and validates the requested changes before creating
 * output. InputFeed hides whether a frame comes from a picture, a clip or the test card; its open,
 * setSize and feed must be called in that order. Parameter changes sit in one list sorted by
 * frame, and a single cursor walks it, first before the loop and then inside it. One pixel buffer
 * carries the drawn frame to the sheet, the video and the PNG file.
 */
#include "host/commands/render_command.h"

#include "host/media/audio_clip.h"
#include "host/media/audio_spectrum.h"
#include "host/commands/command_support.h"
#include "host/media/contact_sheet.h"
#include "host/commands/interrupt_handler.h"
#include "host/plugin_access/named_setting.h"
#include "host/media/png_file.h"
#include "host/commands/render_session.h"
#include "host/media/rgba_pixels.h"
#include "host/media/test_card.h"
#include "host/plugin_access/utf8_path.h"
#include "host/media/video_codec.h"
#include "host/media/video_reader.h"
#include "host/media/video_writer.h"
#include "import/image_decode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace pl::host {
namespace {

// Bounds both sides of --size and a clip's own size when --size is absent.
constexpr int kMaxSide = 8192;
constexpr int kMaxFrames = 100000;
constexpr double kMaxFps = 1000.0;
constexpr int kDefaultFrames = 30;
constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;
constexpr int kInterruptedExit = 130;  // as a shell reports a run ended by SIGINT

// None covers the runs without --out: a contact sheet alone, or --time.
enum class OutputKind { None, Frames, Video };

// What the options ask to write; checked before anything is opened.
bool checkOptions(const RenderOptions& options, OutputKind& output, VideoFormat& video, std::string& error) {
    // 0 passes because it stands for "not given"; runRender then takes the count from the input.
    if (options.frames < 0 || options.frames > kMaxFrames) {
        error = "--frames must be from 1 to " + std::to_string(kMaxFrames);
        return false;
    }
    // Written as a negated comparison so that NaN is refused too. The rate must be above 0 because
    // frame times are found by dividing by it.
    if (!(options.fps > 0.0) || options.fps > kMaxFps) {
        error = "--fps must be above 0 and at most 1000";
        return false;
    }
    if (options.sheetCells < 1 || options.sheetCells > kContactSheetMaxCells) {
        error = "--sheet-cells must be from 1 to " + std::to_string(kContactSheetMaxCells);
        return false;
    }
    if (options.time && (!options.outPath.empty() || !options.contactSheetPath.empty())) {
        error = "--time writes nothing: leave out --out and --contact-sheet";
        return false;
    }
    if (!options.codec.empty() && options.outPath.empty()) {
        error = "--codec needs --out FILE with a video extension (.mp4, .mov or .webm)";
        return false;
    }
    if (!options.time && options.outPath.empty() && options.contactSheetPath.empty()) {
        error = "nothing to write: give --out DIR or FILE (.mp4, .mov, .webm), --contact-sheet FILE, or --time";
        return false;
    }
    output = options.outPath.empty() ? OutputKind::None : OutputKind::Frames;
    // A codec makes the output a video even when the path has no video extension, so
    // chooseVideoFormat has the last word on that pair. Without a codec or a known video extension
    // the path is taken as a folder for PNG frames.
    if (!options.outPath.empty() && (isVideoFilePath(options.outPath) || !options.codec.empty())) {
        if (!chooseVideoFormat(options.outPath, options.codec, video, error)) return false;
        output = OutputKind::Video;
    } else if (!options.outPath.empty() && isOtherVideoFilePath(options.outPath)) {
        error = "--out " + options.outPath + ": videos are written as .mp4, .mov or .webm (a folder gets PNG frames)";
        return false;
    }
    return true;
}

// Raster pictures and SVG go to the picture decoder first; anything else to
// ffmpeg's libraries first, and each tries the other when it cannot read it.
bool hasPictureExtension(const std::string& path) {
    std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* picture : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".psd", ".hdr", ".pic", ".pnm", ".ppm",
                                ".pgm", ".svg", ".svgz"})
        if (extension == picture) return true;
    return false;
}

// What goes into the input texture each frame: the test card drawn for it,
// a picture (uploaded once) or the clip's frame at its time.
class InputFeed {
public:
    // Reads -i (empty: the test card). sequenceFps: the rate of an image sequence.
    bool open(const std::string& path, double sequenceFps, std::string& error) {
        // Leaves clip_ null and picture_ at width 0, the state that feed reads as "draw the test
        // card".
        if (path.empty()) return true;
        std::error_code ec;
        const bool file = std::filesystem::is_regular_file(pathFromUtf8(path), ec);
        const bool pictureName = hasPictureExtension(path);
        // A path that is not a regular file, or a picture the decoder refuses, goes on to
        // VideoReader below.
        if (file && pictureName && decodePicture(path)) return true;
        VideoReader::Failure failure = VideoReader::Failure::NotAVideo;
        std::string reason;
        clip_ = VideoReader::open(path, sequenceFps, failure, reason);
        if (clip_) return true;
        switch (failure) {
        case VideoReader::Failure::NotFound:
            error = std::string(pictureName ? "input picture" : "input video") + " not found: " + path;
            return false;
        case VideoReader::Failure::NoVideoStream:
            error = path + " has no video stream";
            return false;
        case VideoReader::Failure::Damaged:
            error = "cannot decode the input video " + path + " (" + reason + ")";
            return false;
        case VideoReader::Failure::NotAVideo:
            // Second chance for a picture whose extension says something else. Names with a
            // picture extension are left out because the decoder already had its turn above.
            if (file && !pictureName && decodePicture(path)) return true;
            error = "cannot read the input picture or video " + path + " (" + reason + ")";
            return false;
        }
        return false;
    }

    const VideoReader* clip() const { return clip_.get(); }

    // The size the output has unless --size says otherwise: a clip's own; a
    // picture (also one that only ffmpeg's libraries read) is fitted to 1280x720.
    void naturalSize(int& width, int& height) const {
        // A still read through VideoReader has a clip_ too, so testing the pointer alone would
        // give it the clip's size instead of 1280x720.
        const bool moving = clip_ && !clip_->isStill();
        width = moving ? clip_->displayWidth() : kDefaultWidth;
        height = moving ? clip_->displayHeight() : kDefaultHeight;
    }
    // The number of frames unless --frames says otherwise: the clip once through.
    int naturalFrames(double fps) const {
        if (!clip_ || clip_->isStill()) return kDefaultFrames;
        // A clip of 2.5 s at 30 fps gives 75 frames. The clamp works on long, before the cast to
        // int, so a very long clip ends at kMaxFrames and a very short one still gives 1 frame.
        return static_cast<int>(std::clamp(std::lround(clip_->seconds() * fps), 1L, static_cast<long>(kMaxFrames)));
    }

    // Must run after open and before the first feed. A picture is scaled here, once, and pixels_
    // then holds it for the whole run; clips and the test card take the size from width_ and
    // height_ as they are fed.
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
        if (picture_.width > 0) pixels_ = scaleToCover(picture_.pixels, picture_.width, picture_.height, width, height);
    }

    bool feed(RenderSession& session, int frame, double seconds, std::string& error) {
        if (clip_) {
            // At an output rate above the clip's own, neighbouring frames can fall on the same
            // clip picture; the upload is then skipped and the input set earlier stays in use.
            bool changed = false;
            if (!clip_->frameAt(seconds, width_, height_, pixels_, changed, error)) return false;
            if (changed) session.setInput(pixels_);
        } else if (picture_.width > 0) {
            // A picture does not change, so frame 0 must be fed for it to reach the session at
            // all.
            if (frame == 0) session.setInput(pixels_);
        } else {
            drawTestCard(pixels_, width_, height_, frame, seconds);
            session.setInput(pixels_);
        }
        return true;
    }

private:
    bool decodePicture(const std::string& path) {
        if (!decodeImageFile(path, picture_)) {
            // A failed decode may leave parts behind, and a width above 0 is what marks a picture
            // as present, so the whole image is reset.
            picture_ = RgbaImage{};
            return false;
        }
        // The input is handed over with premultiplied alpha. Doing it before setSize scales the
        // picture also keeps the colour of transparent pixels from bleeding into their neighbours.
        premultiplyAlpha(picture_.pixels);
        return true;
    }

    RgbaImage picture_;
    std::unique_ptr<VideoReader> clip_;
    std::vector<uint8_t> pixels_;  // this frame's input, reused
    int width_ = 0, height_ = 0;
};

// The output size: --size, else the input's own (for a clip, rounded down to
// what the codec takes).
bool chooseSize(const RenderOptions& options, const InputFeed& input, OutputKind output, const VideoFormat& video,
                int& width, int& height, std::string& error) {
    // A step of 1 makes the rounding and the multiple check below do nothing for PNG frames,
    // sheets and timing.
    const int step = output == OutputKind::Video ? videoCodecSizeStep(video.codec) : 1;
    if (options.size.empty()) {
        input.naturalSize(width, height);
        if (width > kMaxSide || height > kMaxSide) {
            error = "the clip " + options.inputPath + " is " + std::to_string(width) + "x" + std::to_string(height) +
                    ", larger than " + std::to_string(kMaxSide) + " a side: give --size";
            return false;
        }
        // With a step of 2, a clip 853 wide becomes 853 / 2 * 2 = 852. The max keeps a side
        // smaller than the step from becoming 0.
        width = std::max(step, width / step * step);
        height = std::max(step, height / step * step);
        return true;
    }
    if (!parseFrameSize(options.size, width, height, error)) return false;
    // A size the user asked for is refused rather than rounded, so the output never differs
    // silently from the request.
    if (width % step != 0 || height % step != 0) {
        error = std::string("--codec ") + videoCodecName(video.codec) + " needs both sides a multiple of " +
                std::to_string(step) + "; --size " + options.size + " is not";
        return false;
    }
    return true;
}

std::string frameFileName(const std::string& directory, int frame) {
    char name[32];
    // Four digits are a minimum width: frame 7 gives frame_0007.png and frame 12345 gives
    // frame_12345.png. The highest index, kMaxFrames - 1, still fits the buffer easily.
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return utf8FromPath(pathFromUtf8(directory) / name);
}

// The plug-in's FFT buffer, found as a host finds it: the buffer parameter
// with usage FFT. Sets how many of its elements the bands fill.
const ParameterEntry* findFftBuffer(const PluginInstance& instance, const std::vector<ParameterEntry>& entries,
                                    FFUInt32& elements) {
    const PluginLibrary& library = instance.library();
    for (const ParameterEntry& entry : entries) {
        if (entry.type != FF_TYPE_BUFFER || library.callUInt(FF_GET_PARAMETER_USAGE, entry.index) != FF_USAGE_FFT)
            continue;
        const FFUInt32 size = library.callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, entry.index, instance.id());
        // FF_FAIL is a large unsigned number, so without the test min would turn a failed call
        // into a full set of bands. The cap at kSpectrumBands keeps the later loop inside the
        // bands array.
        elements = size == FF_FAIL ? 0 : std::min<FFUInt32>(size, kSpectrumBands);
        // A buffer without elements is passed over and the search goes on. The pointer refers into
        // entries, so that vector must stay unchanged while it is in use.
        if (elements > 0) return &entry;
    }
    return nullptr;
}

std::string unknownParameter(const std::string& name) {
    return "unknown parameter \"" + name + "\" (`prismaloom info` lists them)";
}

// One parameter change: before the first frame, or before a given frame.
struct Assignment {
    // -1 sorts before frame 0, which puts these changes at the head of the list.
    int frame = -1;  // -1: right after instantiation
    NamedSetting setting;
};

// Gathers every change in the order the options promise: the preset, the model
// file, the shape and the --set values, then the --at changes by frame (as
// given within one frame). Parameter names and frame numbers are checked here;
// values when they are applied (the --at values also once before the first
// frame, so that a typo does not end a long run half way).
bool collectAssignments(const RenderOptions& options, int frames, const std::vector<ParameterEntry>& entries,
                        std::vector<Assignment>& out, std::string& error) {
    // The order here decides who wins: the settings pushed later are applied later, so a --set
    // value overrides what the preset chose for the same parameter.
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
        // Without a colon the range is empty, so from_chars fails instead of reading a number that
        // is not a frame.
        const char* end = change.data() + (colon == std::string::npos ? 0 : colon);
        const auto [parsed, ec] = std::from_chars(change.data(), end, assignment.frame);
        // "12:Name=1" gives frame 12. "12x:Name=1" is refused because parsing stops at the x,
        // before the colon. A negative number parses and is caught by the range check below.
        if (colon == std::string::npos || colon == 0 || ec != std::errc() || parsed != end ||
            !splitNamedSetting(std::string_view(change).substr(colon + 1), assignment.setting)) {
            error = "--at \"" + change + "\" is not of the form \"FRAME:Name=value\"";
            return false;
        }
        if (assignment.frame < 0 || assignment.frame >= frames) {
            error = "--at \"" + change + "\": frame " + std::to_string(assignment.frame) +
                    " is not one of the frames 0 .. " + std::to_string(frames - 1);
            return false;
        }
        out.push_back(assignment);
    }
    // Covers the names added above for preset, model and shape as well, so a plug-in lacking one
    // of them is reported here. Later code relies on this when it uses the result of findParameter
    // without a null test.
    for (const Assignment& assignment : out) {
        if (findParameter(entries, assignment.setting.name) == nullptr) {
            error = unknownParameter(assignment.setting.name);
            return false;
        }
    }
    // The sort must be stable: changes with the same frame, including those at -1, keep the order
    // in which they were pushed. The cursor in runRender needs the list ascending by frame.
    std::stable_sort(out.begin(), out.end(),
                     [](const Assignment& a, const Assignment& b) { return a.frame < b.frame; });
    return true;
}

// The value of the --label parameter as the plug-in holds it now, for a sheet
// cell: options by their short label ("Grid" of "Grid · rows and columns").
std::string cellValue(const PluginInstance& instance, const ParameterEntry& entry) {
    std::string value = describeValue(instance, entry);
    // When the separator is absent, find returns npos and substr keeps the whole label.
    if (entry.type == FF_TYPE_OPTION) value = value.substr(0, value.find(" · "));
    return value;
}

// "1:05" or "2:03:07".
std::string clockText(double seconds) {
    // Rounding comes before splitting, so 59.6 s becomes 60 and reads "1:00", never "0:60". 7387 s
    // gives 2, 123 % 60 = 3 and 7, so "2:03:07".
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// One line rewritten in place: back to its start, the text, the rest cleared.
void reportProgress(std::ostream& err, int done, int total, double seconds) {
    const double fps = seconds > 0.0 ? done / seconds : 0.0;
    char line[128];
    // The time left assumes the average speed so far: 25 of 100 frames in 5 s is 5 fps, so 75 / 5
    // = 15 s, shown as "0:15". Until there is a speed a question mark stands in its place.
    std::snprintf(line, sizeof line, "\rprismaloom: frame %d/%d (%.1f fps, %s left)\x1b[K", done, total, fps,
                  fps > 0.0 ? clockText((total - done) / fps).c_str() : "?");
    err << line << std::flush;
}

// --time: the cost of a look per frame. The first frame loads models and
// builds shaders, so the figures are of the frames after it.
void reportTiming(std::ostream& out, std::vector<double> frameSeconds, int width, int height) {
    char line[256];
    // Needs at least one entry. The vector is a copy, so taking out the first frame and sorting
    // below leave the caller's order alone.
    const double first = frameSeconds.front() * 1000.0;
    if (frameSeconds.size() < 2) {
        std::snprintf(line, sizeof line, "prismaloom: 1 frame of %dx%d: %.1f ms (the first frame, which loads; "
                      "give more frames for the steady cost)\n", width, height, first);
        out << line;
        return;
    }
    frameSeconds.erase(frameSeconds.begin());
    double sum = 0.0;
    for (const double seconds : frameSeconds) sum += seconds;
    std::sort(frameSeconds.begin(), frameSeconds.end());
    const size_t n = frameSeconds.size();
    // Frames of 10, 20, 30 and 60 ms give a median of (20 + 30) / 2 = 25 ms, a worst of 60 ms, and
    // 4 / 0.12 s = 33.3 fps. The rate comes from the sum, so slow frames pull it down while the
    // median hardly moves.
    const double median = (n % 2 == 1 ? frameSeconds[n / 2] : (frameSeconds[n / 2 - 1] + frameSeconds[n / 2]) / 2.0);
    std::snprintf(line, sizeof line,
                  "prismaloom: %zu frames of %dx%d after the first: %.1f fps; %.1f ms per frame median, %.1f ms "
                  "worst (the first took %.1f ms)\n",
                  n, width, height, sum > 0.0 ? static_cast<double>(n) / sum : 0.0, median * 1000.0,
                  frameSeconds.back() * 1000.0, first);
    out << line;
}

}  // namespace
// Splits at the first x or X and requires both sides to be plain numbers up to their last
// character, so "12x34x5", "x720" and "1280 x720" are refused. Width may already be overwritten
// when height fails, so use the results only after true.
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

// Runs in two halves: everything that can be refused is checked first, then files are made and
// frames drawn. Returns 0 when all frames are done, 1 on failure and kInterruptedExit when stopped
// early.
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    InterruptHandler interrupt;
    std::string error;
    // Ends the progress line first when there is one.
    bool progressShown = false;
    const auto fail = [&](const std::string& reason) {
        if (progressShown) err << '\n';
        err << "prismaloom: " << reason << '\n';
        return 1;
    };
    OutputKind output = OutputKind::None;
    VideoFormat videoFormat;
    if (!checkOptions(options, output, videoFormat, error)) return fail(error);

    InputFeed input;
    if (!input.open(options.inputPath, options.fps, error)) return fail(error);
    int width = 0, height = 0;
    if (!chooseSize(options, input, output, videoFormat, width, height, error)) return fail(error);
    input.setSize(width, height);
    // At least 1 in either case, which the timing report and the --at range check depend on.
    const int frames = options.frames > 0 ? options.frames : input.naturalFrames(options.fps);

    const bool audio = !options.audioPath.empty();
    AudioClip clip;
    if (audio && !decodeAudioFile(options.audioPath, clip, error)) return fail(error);
    if (audio && clip.silent()) err << "prismaloom: " << options.audioPath << " is silent; the spectrum stays at 0\n";

    // No reason is added here on failure: open is given err itself and does not fill error.
    std::unique_ptr<RenderSession> session = RenderSession::open(options.pluginPath, width, height, err);
    if (!session) return 1;
    PluginInstance& instance = session->instance();
    const std::vector<ParameterEntry>& entries = session->parameters();
    const ParameterEntry* fftEntry = nullptr;
    FFUInt32 fftElements = 0;
    std::unique_ptr<AudioSpectrum> spectrum;
    if (audio) {
        fftEntry = findFftBuffer(instance, entries, fftElements);
        if (fftEntry == nullptr) return fail("--audio: the plug-in has no FFT buffer parameter to feed");
        spectrum = std::make_unique<AudioSpectrum>(kAudioClipRate);
    }
    std::vector<Assignment> assignments;
    if (!collectAssignments(options, frames, entries, assignments, error)) return fail(error);
    const ParameterEntry* labelEntry = nullptr;
    if (!options.labelParameter.empty()) {
        labelEntry = findParameter(entries, options.labelParameter);
        if (labelEntry == nullptr) return fail(unknownParameter(options.labelParameter));
    }
    size_t nextAssignment = 0;
    std::string appliedLine;
    // The cursor is declared outside the loop because the frame loop carries on from where this
    // one stops.
    for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame < 0; ++nextAssignment) {
        std::string applied;
        if (!applyNamedSetting(instance, entries, assignments[nextAssignment].setting, applied, error))
            return fail(error);
        appliedLine += (appliedLine.empty() ? "" : "; ") + applied;
    }
    if (!appliedLine.empty()) err << "prismaloom: " << appliedLine << '\n';
    for (size_t later = nextAssignment; later < assignments.size(); ++later) {
        ParameterValue unused;
        const Assignment& change = assignments[later];
        // A trial parse whose value is thrown away; nothing is sent to the plug-in until the
        // change's own frame comes.
        if (!parseParameterText(instance, *findParameter(entries, change.setting.name), change.setting.text, unused,
                                error))
            return fail("frame " + std::to_string(change.frame) + ": " + error);
    }

    // Folders and files are made only once every request has been checked.
    if (output == OutputKind::Frames) {
        std::error_code ec;
        std::filesystem::create_directories(pathFromUtf8(options.outPath), ec);
        // The folder's existence decides, not the result of creating it, so a folder that was
        // already there is accepted.
        if (!std::filesystem::is_directory(pathFromUtf8(options.outPath), ec))
            return fail("cannot create the folder " + options.outPath);
    }
    std::unique_ptr<VideoWriter> video;
    if (output == OutputKind::Video) {
        std::error_code ec;
        if (std::filesystem::is_directory(pathFromUtf8(options.outPath), ec))
            return fail("--out " + options.outPath + " is a folder; a video needs a file name");
        if (!makeParentDirectories(options.outPath, error)) return fail(error);
        video = VideoWriter::open({options.outPath, videoFormat, width, height, options.fps, options.audioPath}, error);
        if (!video) return fail(error);
    }
    if (!options.contactSheetPath.empty() && !makeParentDirectories(options.contactSheetPath, error))
        return fail(error);

    std::unique_ptr<ContactSheet> sheet;
    if (!options.contactSheetPath.empty())
        sheet = std::make_unique<ContactSheet>(frames, options.sheetCells, width, height);

    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    const auto start = Clock::now();
    std::vector<double> frameSeconds;  // input, changes, draw and read-back of each frame
    frameSeconds.reserve(static_cast<size_t>(frames));
    std::vector<uint8_t> pixels;
    int done = 0;
    // An interrupt is looked at between frames, so the frame under way is drawn and written in
    // full.
    for (int frame = 0; frame < frames && !interrupt.requested(); ++frame) {
        const auto frameStart = Clock::now();
        // Worked out from the index rather than added up, so no rounding error builds up: frame 45
        // at 30 fps is at 1.5 s.
        const double seconds = frame / options.fps;
        if (!input.feed(*session, frame, seconds, error)) return fail(error);
        session->setTime(seconds);
        if (spectrum) {
            const AudioSpectrum::Bands& bands = spectrum->bandsAt(clip.samples, seconds);
            for (FFUInt32 band = 0; band < fftElements; ++band)
                if (instance.setFftElement(fftEntry->index, band, bands[band]) != FF_SUCCESS)
                    return fail("the plug-in refused the spectrum of frame " + std::to_string(frame));
        }
        // Runs after input, time and spectrum but before the draw, so a change given for frame 10
        // is visible in frame 10.
        for (; nextAssignment < assignments.size() && assignments[nextAssignment].frame == frame; ++nextAssignment) {
            std::string applied;
            const bool ok = applyNamedSetting(instance, entries, assignments[nextAssignment].setting, applied, error);
            // Over the progress line when there is one: back to its start and clear it.
            err << (options.progressInPlace ? "\r\x1b[K" : "") << "prismaloom: frame " << frame << ": "
                << (ok ? applied : error) << '\n';
            // Returns directly because the reason has just been written; fail would print it
            // again.
            if (!ok) return 1;
        }

        // Read back after this frame's changes: the value the frame is drawn with.
        std::string labelValue;
        // The wants test spares the plug-in the question on frames that get no cell.
        if (sheet && labelEntry != nullptr && sheet->wants(frame)) labelValue = cellValue(instance, *labelEntry);

        if (!session->drawFrame(pixels)) return fail("the plug-in failed to draw frame " + std::to_string(frame));
        // Taken before the sheet, encoder and PNG work, so --time measures the look and not the
        // writing.
        frameSeconds.push_back(since(frameStart));
        if (sheet && labelEntry != nullptr) sheet->addWithValue(frame, labelValue, pixels);
        else if (sheet) sheet->add(frame, seconds, pixels);
        if (video && !video->addFrame(pixels, error)) return fail(error);
        if (output == OutputKind::Frames) {
            // Changes the buffer in place, so it has to stay after the sheet and the video, which
            // take the pixels as drawn. PNG stores straight alpha.
            unpremultiplyAlpha(pixels);
            const std::string path = frameFileName(options.outPath, frame);
            if (!writePngFile(path, pixels, width, height)) return fail("cannot write " + path);
        }
        // Counted after the frame's output is written, so the interrupt message reports complete
        // frames.
        ++done;
        if (options.progressInPlace) {
            reportProgress(err, done, frames, since(start));
            progressShown = true;
        }
    }
    // Also reached after an interrupt, which is what closes a shortened video properly. With no
    // frame drawn there is nothing to finish.
    if (video && done > 0 && !video->finish(error)) return fail(error);
    const double renderSeconds = since(start);
    if (progressShown) err << '\n';
    // Cleared so that a failure to write the sheet does not add a second line break.
    progressShown = false;

    // Failures return from inside the loop, so a short count here means an interrupt. One that
    // arrives during the last frame leaves done equal to frames, and the run ends normally.
    if (done < frames) {
        // Ctrl-C: what was drawn is kept, finished as a whole file.
        err << "prismaloom: interrupted after " << done << " of " << frames << " frames; ";
        if (output == OutputKind::None || done == 0) err << "nothing written";
        else err << done << (done == 1 ? " frame" : " frames") << " written to " << options.outPath;
        err << (sheet && done > 0 ? " (no contact sheet)" : "") << '\n';
        if (options.time && done > 0) reportTiming(out, frameSeconds, width, height);
        return kInterruptedExit;
    }

    // Written after a full run and not after an interrupt, since its cells are laid out for the
    // whole frame count.
    if (sheet && !writePngFile(options.contactSheetPath, sheet->pixels(), sheet->layout().width,
                               sheet->layout().height))
        return fail("cannot write " + options.contactSheetPath);

    char summary[160];
    // This rate includes the first frame and the writing of frames or video, so it can be well
    // below the one reportTiming gives.
    std::snprintf(summary, sizeof summary, "prismaloom: rendered %d frame%s of %dx%d in %.2f s (%.1f fps)", frames,
                  frames == 1 ? "" : "s", width, height, renderSeconds,
                  renderSeconds > 0.0 ? frames / renderSeconds : 0.0);
    err << summary;
    if (output == OutputKind::Frames) err << "; frames in " << options.outPath;
    if (video) err << "; " << videoCodecName(videoFormat.codec) << " video " << options.outPath;
    if (sheet) err << "; contact sheet " << options.contactSheetPath;
    err << '\n';
    // Timing goes to out while messages and progress go to err, so the figures can be redirected
    // on their own.
    if (options.time) reportTiming(out, frameSeconds, width, height);
    return 0;
}

}  // namespace pl::host
