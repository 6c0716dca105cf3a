// A V4L2 camera (/dev/videoN) read through ffmpeg's libavdevice: frames as
// they come, scaled to the output size as RGBA8 (opaque, top row first).
// Used by ClipSource's thread; the libav headers stay in camera_reader.cpp.
// [one thread]
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

class CameraReader {
public:
    // Opens the device. Null with error set ("no camera at /dev/video0 (...)",
    // "the camera /dev/video0 is busy (...)") when it cannot be used.
    static std::unique_ptr<CameraReader> open(const std::string& device, std::string& error);
    ~CameraReader();
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

    // Waits for the next frame and scales it into pixels (width * height * 4).
    // False with error set when the camera stops delivering.
    bool next(int width, int height, std::vector<uint8_t>& pixels, std::string& error);

private:
    struct State;
    explicit CameraReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pl::host
