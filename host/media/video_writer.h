// The video file `prismaloom render --out FILE` writes, frame by frame as
// they are drawn: encoded (host/media/video_codec.h), with the --audio file's sound
// muxed in (host/media/video_audio_track.h), timestamps exact for the render's
// frame rate. Everything goes into a temporary file beside the asked one
// (NAME.PID.tmp), which becomes NAME only when finish() succeeds; a writer
// destroyed unfinished removes it, so a failed run leaves no file that looks
// complete.
// [one thread] The libav objects live inside video_writer.cpp.
#pragma once

#include "host/media/video_codec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

struct VideoWriterSettings {
    std::string path;  // the finished file, .mp4, .mov or .webm
    VideoFormat format;
    int width = 0, height = 0;  // multiples of videoCodecSizeStep(format.codec)
    double fps = 30.0;          // frame n lasts from n / fps to (n + 1) / fps
    std::string audioPath;      // empty: no sound
};

class VideoWriter {
public:
    // Sets up the encoders and writes the file's header into the temporary
    // file. The folder must exist. Returns null with error set, e.g. "cannot
    // write PATH (permission denied)".
    static std::unique_ptr<VideoWriter> open(const VideoWriterSettings& settings, std::string& error);
    ~VideoWriter();

    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Encodes the next frame: width * height RGBA8 pixels, top row first,
    // premultiplied (as the plug-in draws them). Alpha codecs get them
    // un-premultiplied, the others over black.
    bool addFrame(const std::vector<uint8_t>& pixels, std::string& error);
    // Drains the encoders, ends the sound with the last frame, writes the
    // trailer and renames the temporary file onto the path. At least one
    // frame must have been added.
    bool finish(std::string& error);

    int frames() const;

private:
    struct State;
    explicit VideoWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pl::host
