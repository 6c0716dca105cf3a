// Video and audio files where ffmpeg's and FFTW's libraries are not built in
// (Windows for now): every entry point the render command reaches fails with
// one line that says what to use instead, before the plug-in loads, so a
// command never stops half way. Pictures, the test card, PNG frames and
// contact sheets work as everywhere.
#include "host/media/audio_clip.h"
#include "host/media/audio_spectrum.h"
#include "host/plugin_access/utf8_path.h"
#include "host/media/video_codec.h"
#include "host/media/video_reader.h"
#include "host/media/video_writer.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace pl::host {
namespace {

constexpr const char* kNoVideoOut = "video files are not supported on Windows yet; give a folder with --out for "
                                    "PNG frames";

std::string lowerExtension(const std::string& path) {
    std::string extension = utf8FromPath(pathFromUtf8(path).extension());
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

bool checkVideoEncoder(const char*, const char*, const char*, std::string& error) {
    error = kNoVideoOut;
    return false;
}

bool AudioClip::silent() const { return true; }

bool decodeAudioFile(const std::string& path, AudioClip&, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(path), ec)) {
        error = "audio file not found: " + path;
        return false;
    }
    error = "audio files are not supported on Windows yet (--audio " + path + "); render without --audio";
    return false;
}

// Never built: decodeAudioFile refuses every file first.
struct AudioSpectrum::Fftw {};
AudioSpectrum::AudioSpectrum(int sampleRate) : sampleRate_(sampleRate) {}
AudioSpectrum::~AudioSpectrum() = default;
const AudioSpectrum::Bands& AudioSpectrum::bandsAt(std::span<const float>, double) { return bands_; }

// Never built: open() refuses every file.
struct VideoClipState {};

std::unique_ptr<VideoReader> VideoReader::open(const std::string& path, double, Failure& failure, std::string& error) {
    const std::string extension = lowerExtension(path);
    std::error_code ec;
    if (path.find('%') != std::string::npos) {
        failure = Failure::NotAVideo;
        error = "image sequences are video input, not supported on Windows yet; give one picture with -i";
    } else if (!std::filesystem::exists(pathFromUtf8(path), ec)) {
        failure = Failure::NotFound;
    } else if (extension == ".svg" || extension == ".svgz") {
        failure = Failure::NotAVideo;
        error = "the SVG picture could not be drawn (broken, without a size, or too costly): " + path;
    } else {
        failure = Failure::NotAVideo;
        error = "video files are not supported on Windows yet; give a picture (PNG, JPEG, ...) with -i or leave -i "
                "out for the test card";
    }
    return nullptr;
}

VideoReader::VideoReader(std::unique_ptr<VideoClipState> state) : state_(std::move(state)) {}
VideoReader::~VideoReader() = default;
int VideoReader::displayWidth() const { return 0; }
int VideoReader::displayHeight() const { return 0; }
double VideoReader::seconds() const { return 0.0; }
bool VideoReader::isStill() const { return true; }
bool VideoReader::frameAt(double, int, int, std::vector<uint8_t>&, bool& changed, std::string& error) {
    changed = false;
    error = kNoVideoOut;
    return false;
}

struct VideoWriter::State {};

std::unique_ptr<VideoWriter> VideoWriter::open(const VideoWriterSettings&, std::string& error) {
    error = kNoVideoOut;
    return nullptr;
}

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoWriter::~VideoWriter() = default;
bool VideoWriter::addFrame(const std::vector<uint8_t>&, std::string& error) {
    error = kNoVideoOut;
    return false;
}
bool VideoWriter::finish(std::string& error) {
    error = kNoVideoOut;
    return false;
}
int VideoWriter::frames() const { return 0; }

}  // namespace pl::host
