// Recording what the output shows (R, --record FILE) into any video file
// `render --out` writes (host/media/video_writer.h: H.264, ProRes 4444, HAP,
// VP9), with the --audio file's sound. The frame loop reads the plug-in's
// frame into one of a few buffers made when recording starts and hands it
// over; an encoder thread opens the file, encodes and finishes it. When no
// buffer is free the frame is dropped and counted, never waited for.
// The file runs at a fixed 30 fps in wall-clock time: a frame that stays on
// screen longer is written again for each tick it covers.
// [frame loop thread] for capture, dropped and takeError.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::host {

class LiveRecorder {
public:
    static constexpr double kFps = 30.0;

    // Checks the file's format, sets up the buffers and starts the encoder
    // thread (which opens the file). The recorded size is width x height rounded
    // down to what the codec takes. Null with error set when the format is not one
    // `render --out` writes.
    static std::unique_ptr<LiveRecorder> start(const std::string& path, int width, int height,
                                               const std::string& audioPath, double now, std::string& error);
    ~LiveRecorder();  // finish()
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    // Called after the plug-in drew into the bound framebuffer of that size:
    // reads it when a tick of the file is due. Allocates nothing.
    void capture(double now, int width, int height);
    // No more frames: the encoder thread writes what it has and finishes the file.
    void stop();
    // stop(), then waits until the file is finished. [main thread, at the end]
    void finish();

    const std::string& path() const { return path_; }
    // The encoder thread has finished (or given up on) the file.
    bool done() const { return done_.load(std::memory_order_acquire); }
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    uint64_t written() const { return written_.load(std::memory_order_relaxed); }
    // A failure of the encoder thread, once; empty when none.
    std::string takeError();

private:
    static constexpr size_t kSlots = 4;
    struct Slot {
        std::vector<uint8_t> pixels;  // bottom row first, as read
        int repeats = 0;              // ticks this frame covers
    };
    LiveRecorder() = default;
    void run();

    std::string path_, audioPath_, codec_;
    int width_ = 0, height_ = 0;
    double start_ = 0.0;
    uint64_t ticks_ = 0;  // file frames handed over or dropped so far
    std::array<Slot, kSlots> slots_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::array<int, kSlots> free_{};  // slot numbers free for the frame loop
    size_t freeCount_ = 0;
    std::array<int, kSlots> queued_{};  // slots waiting for the encoder, oldest first
    size_t queuedCount_ = 0;
    bool stopping_ = false;
    std::string error_;
    std::atomic<uint64_t> dropped_{0}, written_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace pl::host
