// The sound of `prismaloom render --audio FILE` in the video it writes: the
// file's best audio stream decoded as the video goes (never whole), resampled
// to 48 kHz (mono stays mono, more channels become stereo), encoded as AAC
// (mp4, mov) or Opus (webm) and interleaved with the frames, ending where the
// rendered frames end.
// [one thread] Used by the video writer only; the libav objects live inside
// video_audio_track.cpp.
#pragma once

#include <memory>
#include <string>

struct AVFormatContext;

namespace pl::host {

class VideoAudioTrack {
public:
    // Opens the audio file and adds an audio stream to the output, which has
    // not had its header written yet. opus: Opus, else AAC. Returns null with
    // error set ("cannot read the audio file PATH (...)", "PATH has no audio
    // stream", "the installed ffmpeg has no ... encoder") on failure.
    static std::unique_ptr<VideoAudioTrack> open(const std::string& path, AVFormatContext& output, bool opus,
                                                 std::string& error);
    ~VideoAudioTrack();

    VideoAudioTrack(const VideoAudioTrack&) = delete;
    VideoAudioTrack& operator=(const VideoAudioTrack&) = delete;

    // Writes whole encoder frames of the audio up to `seconds` into the output
    // (after its header).
    bool writeUntil(double seconds, std::string& error);
    // Writes the rest up to `seconds` exactly (less when the file is shorter)
    // and drains the encoder; before the output's trailer.
    bool finish(double seconds, std::string& error);

private:
    struct State;
    explicit VideoAudioTrack(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pl::host
