/*
 * Passes frames from the frame loop to an encoder thread through four reusable slots. A slot
 * number moves from free_ to capture(), then to queued_, to run() and back to free_; whoever took
 * it off a list owns its pixels without the lock. mutex_ guards both lists, stopping_ and error_.
 * stop() lets the queue drain before the file is finished.
 */
#include "host/live/live_recorder.h"

#include "host/media/video_codec.h"
#include "host/media/video_writer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

namespace pl::host {

std::unique_ptr<LiveRecorder> LiveRecorder::start(const std::string& path, int width, int height,
                                                  const std::string& audioPath, double now, std::string& error) {
    VideoFormat format;
    if (!isVideoFilePath(path)) {
        error = "cannot record into " + path + " (choose a .mp4, .mov or .webm file)";
        return nullptr;
    }
    if (!chooseVideoFormat(path, "", format, error)) return nullptr;
    const int step = videoCodecSizeStep(format.codec);
    std::unique_ptr<LiveRecorder> recorder(new LiveRecorder);
    recorder->path_ = path;
    recorder->audioPath_ = audioPath;
    // Integer division rounds down to a multiple of the step: with a step of 4, 1283 becomes 1280.
    // A window smaller than one step gives 0 and is refused below.
    recorder->width_ = width / step * step;
    recorder->height_ = height / step * step;
    if (recorder->width_ <= 0 || recorder->height_ <= 0) {
        error = "the window is too small to record";
        return nullptr;
    }
    recorder->start_ = now;
    for (size_t i = 0; i < kSlots; ++i) {
        recorder->slots_[i].pixels.resize(static_cast<size_t>(recorder->width_) * recorder->height_ * 4);
        recorder->free_[i] = static_cast<int>(i);
    }
    recorder->freeCount_ = kSlots;
    // Started last, once the sizes, paths and slots it reads are in place. The raw pointer stays
    // valid because the destructor joins the thread.
    recorder->thread_ = std::thread([r = recorder.get()] { r->run(); });
    return recorder;
}

LiveRecorder::~LiveRecorder() { finish(); }

void LiveRecorder::finish() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void LiveRecorder::stop() {
    {
        // Setting the flag under the lock keeps it from slipping between the encoder's test and
        // its wait, which would lose the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
}

std::string LiveRecorder::takeError() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    error.swap(error_);
    return error;
}

void LiveRecorder::capture(double now, int width, int height) {
    // The number of file frames due by now, the first at time 0. At 0.11 s it is floor(3.3) + 1 =
    // 4; if one was handed over before, this picture stands for 3 ticks.
    const auto due = static_cast<uint64_t>(std::floor((now - start_) * kFps)) + 1;
    if (due <= ticks_) return;
    const int repeats = static_cast<int>(due - ticks_);
    // Advanced before a slot is sought, so ticks without one are counted in dropped_ and not added
    // to the next frame.
    ticks_ = due;
    int slot = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The file's size is fixed at start, so a framebuffer that has become smaller is dropped,
        // and of a larger one the lower left part is read.
        if (!stopping_ && freeCount_ > 0 && width >= width_ && height >= height_) slot = free_[--freeCount_];
    }
    if (slot < 0) {
        dropped_.fetch_add(static_cast<uint64_t>(repeats), std::memory_order_relaxed);
        return;
    }
    Slot& target = slots_[static_cast<size_t>(slot)];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, target.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    target.repeats = repeats;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cannot overflow: there are as many places as slots, and a slot is in one list at a time.
        queued_[queuedCount_++] = slot;
    }
    wake_.notify_one();
}

void LiveRecorder::run() {
    VideoWriterSettings settings;
    settings.path = path_;
    std::string error;
    chooseVideoFormat(path_, "", settings.format, error);
    settings.width = width_;
    settings.height = height_;
    settings.fps = kFps;
    settings.audioPath = audioPath_;
    std::unique_ptr<VideoWriter> writer = VideoWriter::open(settings, error);
    std::vector<uint8_t> frame(static_cast<size_t>(width_) * height_ * 4);
    const size_t row = static_cast<size_t>(width_) * 4;
    std::unique_lock<std::mutex> lock(mutex_);
    // If opening failed, the loop still runs until stop(), returning slots without encoding.
    if (!writer) error_ = error;
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || queuedCount_ > 0; });
        // Leaves only when the queue is empty, so frames captured before stop() are still written.
        if (queuedCount_ == 0 && stopping_) break;
        const int slot = queued_[0];
        for (size_t i = 1; i < queuedCount_; ++i) queued_[i - 1] = queued_[i];
        --queuedCount_;
        lock.unlock();
        const Slot& source = slots_[static_cast<size_t>(slot)];
        // Read bottom row first; the writer takes the top row first.
        for (size_t y = 0; y < static_cast<size_t>(height_); ++y)
            std::memcpy(&frame[y * row], &source.pixels[(static_cast<size_t>(height_) - 1 - y) * row], row);
        // Copied before the slot is freed, since capture() may then overwrite it.
        const int repeats = source.repeats;
        lock.lock();
        // Freed before encoding, so a slow encoder does not hold the slot while it works on its
        // own copy.
        free_[freeCount_++] = slot;
        lock.unlock();
        for (int r = 0; writer && r < repeats; ++r) {
            if (!writer->addFrame(frame, error)) {
                writer.reset();  // removes the unfinished file
                lock.lock();
                error_ = error;
                lock.unlock();
                break;
            }
            written_.fetch_add(1, std::memory_order_relaxed);
        }
        lock.lock();
    }
    lock.unlock();
    // With no frame added, finish is not called.
    if (writer && writer->frames() > 0 && !writer->finish(error)) {
        lock.lock();
        error_ = error;
        lock.unlock();
    }
    writer.reset();  // its temporary file is gone before another recording may take the name
    // Stored last, with release order matching the acquire in done(): a caller that sees true also
    // sees the final error and counts.
    done_.store(true, std::memory_order_release);
}

}  // namespace pl::host
