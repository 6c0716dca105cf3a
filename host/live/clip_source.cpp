/*
 * Runs one worker thread that decodes into a private buffer and publishes it by swapping with
 * ready_ under mutex_; takeFrame() swaps it out again, so buffers circulate between the two sides
 * instead of being copied. The worker first settles whether the path is a camera, a picture or a
 * clip, then repeats a cycle of reading the wanted size, decoding without the lock and publishing.
 * A failure is left in error_ for takeError() and ends the worker, while the object stays usable.
 */
#include "host/live/clip_source.h"

#include "host/live/camera_reader.h"
#include "host/media/input_picture.h"
#include "host/media/video_reader.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace pl::host {
namespace {

// Keeps the dot, so "Clip.MP4" gives ".mp4"; a name without an extension gives an empty string,
// which matches no list here. The cast to unsigned char is needed because std::tolower is
// undefined for negative values.
std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// In run() this only decides which decoder is tried first; the content still has to load.
bool hasPictureExtension(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const char* picture : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".psd", ".hdr", ".pnm", ".ppm", ".pgm",
                                ".svg", ".svgz"})
        if (extension == picture) return true;
    return false;
}

// Image sequences play at this rate.
constexpr double kSequenceFps = 30.0;

}  // namespace

// Judges by the name alone; the file is not opened.
bool isClipOrPictureName(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const char* clip : {".mp4", ".mov", ".m4v", ".mkv", ".webm", ".avi", ".mpg", ".mpeg", ".gif", ".webp"})
        if (extension == clip) return true;
    return hasPictureExtension(path);
}

// thread_ is the last member declared, so the mutex, the flags and the sizes exist before run()
// can touch them.
ClipSource::ClipSource(std::string path, int width, int height, bool camera)
    : path_(std::move(path)), camera_(camera), width_(width), height_(height), thread_([this] { run(); }) {}

ClipSource::~ClipSource() {
    requestStop();
    thread_.join();
}

// The flag is set under the mutex so that the worker cannot miss it between testing its condition
// and going to sleep.
void ClipSource::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
}

// Wakes a picture's worker to decode again; a clip or camera reads the new size on its next turn.
// A frame already waiting at the old size is refused by takeFrame().
void ClipSource::resize(int width, int height) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        width_ = width;
        height_ = height;
    }
    wake_.notify_one();
}

bool ClipSource::takeFrame(std::vector<uint8_t>& pixels, int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller's buffer stays untouched unless the waiting frame has exactly the size asked for,
    // as after a resize an older one may still be here.
    if (!fresh_ || readyWidth_ != width || readyHeight_ != height) return false;
    pixels.swap(ready_);
    fresh_ = false;
    return true;
}

std::string ClipSource::takeError() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    error.swap(error_);
    return error;
}

void ClipSource::run() {
    // Takes mutex_ itself, so it must not be called while the lock is held.
    const auto fail = [this](const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = error;
    };
    if (camera_) {
        runCamera();
        return;
    }
    std::unique_ptr<VideoReader> clip;
    bool picture = false;
    std::error_code ec;
    // The error_code form does not throw. A path that is no regular file skips the picture loader
    // and goes to VideoReader alone.
    const bool file = std::filesystem::is_regular_file(path_, ec);
    std::vector<uint8_t> pixels;
    std::string error;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        width = width_;
        height = height_;
    }
    // A picture extension puts the picture loader first, with VideoReader as the fallback; other
    // files try them the other way round. A misnamed file can thus still open.
    if (file && hasPictureExtension(path_) && loadInputPicture(path_, width, height, pixels, error)) picture = true;
    if (!picture) {
        VideoReader::Failure failure = VideoReader::Failure::NotAVideo;
        std::string reason;
        clip = VideoReader::open(path_, kSequenceFps, failure, reason);
        if (!clip && file && !hasPictureExtension(path_) && loadInputPicture(path_, width, height, pixels, error))
            picture = true;
        if (!clip && !picture) {
            fail(failure == VideoReader::Failure::NotFound ? "input not found: " + path_
                                                           : "cannot read the input " + path_ + " (" + reason + ")");
            return;
        }
    }

    // The clock starts after opening, so a slow open does not skip the beginning of the clip.
    const auto start = std::chrono::steady_clock::now();
    // The size last published; zero makes the first turn count as a change.
    int shownWidth = 0, shownHeight = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) return;
            width = width_;
            height = height_;
        }
        bool changed = false;
        if (picture) {
            changed = width != shownWidth || height != shownHeight;
            if (changed && !loadInputPicture(path_, width, height, pixels, error)) {
                fail(error);
                return;
            }
        } else {
            // The position comes from elapsed time, not from a count of turns, so slow decoding
            // skips frames instead of slowing the clip.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!clip->frameAt(seconds, width, height, pixels, changed, error)) {
                fail("cannot decode the input " + path_ + " (" + error + ")");
                return;
            }
            changed = changed || width != shownWidth || height != shownHeight;
        }
        // Held from publishing into the wait. The picture's wait compares the wanted size with the
        // one just published, so a resize made during decoding is noticed at once, even though its
        // wake-up came before the wait.
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed) {
            // The frame loop's old buffer comes back here to be filled next time.
            ready_.swap(pixels);
            readyWidth_ = width;
            readyHeight_ = height;
            fresh_ = true;
            shownWidth = width;
            shownHeight = height;
        }
        // A picture waits for a resize; a clip looks again soon (twice a 60 Hz frame).
        if (picture)
            wake_.wait(lock, [&] { return stopping_ || width_ != shownWidth || height_ != shownHeight; });
        else
            wake_.wait_for(lock, std::chrono::milliseconds(8), [&] { return stopping_; });
    }
}

// Needs no timed wait, because next() itself blocks until the camera delivers. For the same reason
// a stop is seen only between frames.
void ClipSource::runCamera() {
    std::string error;
    std::unique_ptr<CameraReader> camera = CameraReader::open(path_, error);
    std::vector<uint8_t> pixels;
    for (;;) {
        int width = 0, height = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // Both a failed open and a later failure of next() arrive here with a null camera, so
            // the error is stored in one place; a stop request takes precedence.
            if (!camera) {
                error_ = error;
                return;
            }
            width = width_;
            height = height_;
        }
        // Closes the device now; the next turn reports the error.
        if (!camera->next(width, height, pixels, error)) camera.reset();
        else {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.swap(pixels);
            readyWidth_ = width;
            readyHeight_ = height;
            fresh_ = true;
        }
    }
}

}  // namespace pl::host
