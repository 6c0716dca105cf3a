// Sound for the FFT buffer while the window runs, through PulseAudio's simple
// API (PipeWire serves the same API):
//   --mic [SOURCE]  capture from a source (the default one when empty);
//   --audio FILE    decode the file (host/media/audio_clip.h), play it on the
//                   default sink in a loop so the user hears it, and analyse
//                   what has been heard, the sink's latency allowed for.
// A thread of its own talks to PulseAudio; the frame loop only copies the
// last kSpectrumWindow samples out (latest()), under a short lock.
// [frame loop thread] for latest(); construction and destruction on the main thread.
#pragma once

#include "host/media/audio_clip.h"
#include "host/media/audio_spectrum.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pl::host {

class LiveAudio {
public:
    using Window = std::array<float, kSpectrumWindow>;

    // Null with error set ("no audio input: ...") when PulseAudio cannot be reached.
    static std::unique_ptr<LiveAudio> capture(const std::string& source, std::string& error);
    // Null with error set when the file cannot be decoded or played.
    static std::unique_ptr<LiveAudio> play(const std::string& path, std::string& error);
    ~LiveAudio();  // stops the thread
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // The last kSpectrumWindow samples heard, oldest first (zeros before any).
    void latest(Window& out);
    // The rate of the samples (kAudioClipRate).
    static constexpr int rate() { return kAudioClipRate; }

private:
    LiveAudio() = default;
    void captureLoop();
    void playLoop();
    void append(const float* samples, size_t count);

    void* stream_ = nullptr;  // pa_simple
    AudioClip clip_;           // --audio: the decoded file
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::array<float, kSpectrumWindow> ring_{};  // the last samples heard
    size_t ringNext_ = 0;
    std::thread thread_;
};

}  // namespace pl::host
