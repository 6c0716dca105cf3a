// A decoded audio clip: the best audio stream of a file, decoded whole up front
// with ffmpeg's libraries and turned into mono float samples at one fixed rate,
// so that what is done with it later does not depend on the source format.
// The libav headers stay inside audio_clip.cpp.
#pragma once

#include <string>
#include <vector>

namespace pl::host {

// Every clip is resampled to this rate.
inline constexpr int kAudioClipRate = 48000;

struct AudioClip {
    std::vector<float> samples;  // mono (the channels mixed down), kAudioClipRate per second

    double seconds() const { return static_cast<double>(samples.size()) / kAudioClipRate; }
    // True when no sample reaches 1 / 2048 (-66 dBFS): too quiet for any
    // spectrum band to rise above its floor (host/media/audio_spectrum.h).
    bool silent() const;
};

// Decodes the file's best audio stream. Returns false with error set to one of:
//   "audio file not found: PATH"
//   "cannot read the audio file PATH (<reason>)"
//   "PATH has no audio stream" (a file that opens, e.g. a video, without one)
// A stream that decodes to no samples gives an empty clip, not an error.
bool decodeAudioFile(const std::string& path, AudioClip& clip, std::string& error);

}  // namespace pl::host
