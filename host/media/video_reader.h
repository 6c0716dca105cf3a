// A video clip read for the input texture of `prismaloom render -i`: the best
// video stream of any file ffmpeg's libraries read (MP4, MOV, HAP, WebM, an
// image sequence like frame_%04d.png, ...), decoded as the render asks for its
// frames, never whole: the reader holds the shown frame and the one after it.
// The clip loops; going back to its start is the only seek.
// [one thread] Not shared; the libav objects live inside video_reader.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

struct VideoClipState;  // the libav side, in video_reader.cpp

class VideoReader {
public:
    enum class Failure {
        NotFound,       // no such file (or no file of an image sequence)
        NotAVideo,      // libav cannot read it, or has no decoder for it
        NoVideoStream,  // it opens (audio, say) but holds no video
        Damaged,        // it has a video stream whose first frame does not decode
    };

    // Opens the file and decodes its first frame. An image sequence (a path
    // with a printf-style number, e.g. frame_%04d.png) plays at sequenceFps, one
    // picture per frame of the render. On failure returns null with failure and
    // error set (a reason in libav's words, no file name).
    static std::unique_ptr<VideoReader> open(const std::string& path, double sequenceFps, Failure& failure,
                                             std::string& error);
    ~VideoReader();

    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // The size a player shows: the stored size with the sample aspect ratio
    // applied to the width (non-square pixels).
    int displayWidth() const;
    int displayHeight() const;
    // The length in seconds (the last frame's end).
    double seconds() const;
    // True when the file holds a single frame (a still picture ffmpeg's
    // libraries read, such as WebP or a one-frame GIF).
    bool isStill() const;

    // The frame shown at `seconds` of the render (the clip looping): the
    // source frame nearest by presentation time, as width * height RGBA8
    // pixels, top row first, premultiplied, scaled to cover the size with the
    // overflow cropped evenly (a host's "fill"). When it is the same source
    // frame as the call before gave at the same size, pixels are left as they
    // are and changed is false. Returns false with error set when reading or
    // decoding fails.
    bool frameAt(double seconds, int width, int height, std::vector<uint8_t>& pixels, bool& changed,
                 std::string& error);

private:
    explicit VideoReader(std::unique_ptr<VideoClipState> state);
    std::unique_ptr<VideoClipState> state_;
};

}  // namespace pl::host
