// Sound for the FFT buffer while the window runs, through PulseAudio
// (PipeWire serves the same protocol):
//   --mic [SOURCE]  capture from a source (the default one when empty);
//   --audio FILE    decode the file (host/media/audio_clip.h), play it on the
//                   default sink in a loop so the user hears it, and analyse
//                   what has been heard, the sink's latency allowed for.
// A thread of its own owns the whole PulseAudio connection: libpulse's
// non-threaded main loop, the context and the stream are made, driven and
// freed on it alone, so no libpulse object or thread is ever shared with
// another thread. The frame loop only copies the last kSpectrumWindow samples
// out (latest()), under a short lock.
// [frame loop thread] for latest(); construction and destruction on the main thread.
#pragma once

#include "host/media/audio_clip.h"
#include "host/media/audio_spectrum.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pa_context;
struct pa_stream;

namespace pl::host {

class LiveAudio {
public:
    using Window = std::array<float, kSpectrumWindow>;

    // Null with error set ("no audio input: ...") when PulseAudio cannot be reached.
    static std::unique_ptr<LiveAudio> capture(const std::string& source, std::string& error);
    // Null with error set when the file cannot be decoded or played.
    static std::unique_ptr<LiveAudio> play(const std::string& path, std::string& error);
    ~LiveAudio();  // stops the thread (within one tick of its loop)
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // The last kSpectrumWindow samples heard, oldest first (zeros before any).
    void latest(Window& out);
    // The rate of the samples (kAudioClipRate).
    static constexpr int rate() { return kAudioClipRate; }

private:
    enum class Start { pending, ready, failed };

    explicit LiveAudio(bool playing) : playing_(playing) {}
    // Starts the thread and waits (bounded) for its stream to be ready; false
    // with reason set (PulseAudio's words) when it failed or did not answer.
    bool start(std::string& reason);
    void run();  // the thread
    pa_stream* openStream(pa_context* context);  // null when it cannot be made
    bool feed(pa_stream* stream);   // --audio: tops the sink up, passes on what has been heard
    bool drain(pa_stream* stream);  // --mic: takes what has been recorded
    void report(Start start, const std::string& reason);
    void append(const float* samples, size_t count);

    const bool playing_;
    std::string source_;  // --mic: the source, empty for the default one
    AudioClip clip_;      // --audio: the decoded file
    // --audio, on the thread: where the file is up to, and what has been
    // written but not yet heard (it joins the ring once played).
    size_t position_ = 0;
    std::vector<float> queued_;
    std::atomic<bool> stopping_{false};

    std::mutex startMutex_;
    std::condition_variable startChanged_;
    Start start_ = Start::pending;
    std::string startReason_;

    std::mutex mutex_;
    std::array<float, kSpectrumWindow> ring_{};  // the last samples heard
    size_t ringNext_ = 0;
    std::thread thread_;
};

}  // namespace pl::host
