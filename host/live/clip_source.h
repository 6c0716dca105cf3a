// A picture, a video clip or a camera as the live input, decoded on a thread of its
// own so the frame loop never waits for the disk or a decoder: the thread
// opens the file, then keeps the clip's frame for the current wall-clock time
// (looping) ready at the output size; the frame loop swaps in the newest one
// when there is one. A picture is decoded once (and again after a resize).
//   Pictures: raster formats and SVG (host/media/input_picture.h);
//   clips: anything ffmpeg's libraries read (host/media/video_reader.h);
//   cameras: V4L2 devices (host/live/camera_reader.h), frames as they come.
// [frame loop thread] for resize, takeFrame and takeError; the decoder thread
// is internal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::host {

class ClipSource {
public:
    // Starts the decoder thread on path (a file, or a camera device when
    // camera is true) at width x height; never blocks.
    ClipSource(std::string path, int width, int height, bool camera = false);
    ~ClipSource();  // stops and joins the thread
    ClipSource(const ClipSource&) = delete;
    ClipSource& operator=(const ClipSource&) = delete;

    const std::string& path() const { return path_; }
    // Asks the thread to stop without waiting for it (the destructor joins).
    void requestStop();
    // The output size changed: frames from now on come at this size.
    void resize(int width, int height);
    // When a new frame is ready: swaps it into pixels (width * height RGBA8,
    // top row first, premultiplied) and returns true. Allocates nothing once
    // pixels has the frame's size.
    bool takeFrame(std::vector<uint8_t>& pixels, int width, int height);
    // Why the file could not be shown, once; empty while it plays (or loads).
    std::string takeError();

private:
    void run();
    void runCamera();

    const std::string path_;
    const bool camera_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int width_, height_;
    bool stopping_ = false;
    std::vector<uint8_t> ready_;
    int readyWidth_ = 0, readyHeight_ = 0;
    bool fresh_ = false;
    std::string error_;
    std::thread thread_;
};

// True for the extensions the live host takes as an input clip or picture
// when a file is dropped (video containers and the raster picture formats).
bool isClipOrPictureName(const std::string& path);

}  // namespace pl::host
