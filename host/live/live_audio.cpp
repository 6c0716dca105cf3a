#include "host/live/live_audio.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace pl::host {
namespace {

constexpr size_t kChunk = 480;  // 10 ms at 48 kHz: the capture fragment, and the most one write moves
// The longest the thread's loop sleeps: how soon it sees stopping_ (and how
// often the heard samples are brought up to date when nothing else wakes it).
constexpr int kTickMicroseconds = 10000;
// How long capture() and play() wait for the stream to come up.
constexpr auto kStartWait = std::chrono::seconds(5);
// The server sends timing updates unasked and libpulse interpolates between
// them, so the latency is known at any time without a round trip.
constexpr pa_stream_flags_t kStreamFlags = static_cast<pa_stream_flags_t>(
    PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);

pa_sample_spec monoFloat() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = kAudioClipRate;
    spec.channels = 1;
    return spec;
}

}  // namespace

std::unique_ptr<LiveAudio> LiveAudio::capture(const std::string& source, std::string& error) {
    std::unique_ptr<LiveAudio> audio(new LiveAudio(false));
    audio->source_ = source;
    std::string reason;
    if (!audio->start(reason)) {
        error = "no audio input" + (source.empty() ? std::string() : " from " + source) + " (" + reason + ")";
        return nullptr;
    }
    return audio;
}

std::unique_ptr<LiveAudio> LiveAudio::play(const std::string& path, std::string& error) {
    std::unique_ptr<LiveAudio> audio(new LiveAudio(true));
    if (!decodeAudioFile(path, audio->clip_, error)) return nullptr;
    if (audio->clip_.samples.empty()) {
        error = path + " holds no sound";
        return nullptr;
    }
    audio->queued_.reserve(kAudioClipRate);
    std::string reason;
    if (!audio->start(reason)) {
        error = std::string("no audio output to play ") + path + " (" + reason + ")";
        return nullptr;
    }
    return audio;
}

bool LiveAudio::start(std::string& reason) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(startMutex_);
    if (!startChanged_.wait_for(lock, kStartWait, [this] { return start_ != Start::pending; })) {
        reason = "no answer from the sound server";
        return false;  // the destructor stops the thread
    }
    reason = startReason_;
    return start_ == Start::ready;
}

LiveAudio::~LiveAudio() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void LiveAudio::report(Start start, const std::string& reason) {
    std::lock_guard<std::mutex> lock(startMutex_);
    if (start_ != Start::pending) return;  // only the first word counts
    start_ = start;
    startReason_ = reason;
    startChanged_.notify_all();
}

void LiveAudio::run() {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = loop != nullptr ? pa_context_new(pa_mainloop_get_api(loop), "prismaloom") : nullptr;
    pa_stream* stream = nullptr;
    if (context == nullptr) {
        report(Start::failed, "cannot start a PulseAudio client");
    } else if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        report(Start::failed, pa_strerror(pa_context_errno(context)));
    } else {
        // The connection and the stream come up over several turns of the
        // loop; each turn looks at where they are and does what is due.
        while (!stopping_) {
            if (pa_mainloop_prepare(loop, kTickMicroseconds) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;  // no server, or it went away
            if (state != PA_CONTEXT_READY) continue;
            if (stream == nullptr) {
                if ((stream = openStream(context)) == nullptr) break;
                continue;
            }
            const pa_stream_state_t streamState = pa_stream_get_state(stream);
            if (!PA_STREAM_IS_GOOD(streamState)) break;  // e.g. no such source
            if (streamState != PA_STREAM_READY) continue;
            report(Start::ready, {});
            if (!(playing_ ? feed(stream) : drain(stream))) break;
        }
        // A failure on the way up is the answer capture() or play() waits for.
        report(Start::failed, stopping_ ? "stopped" : pa_strerror(pa_context_errno(context)));
    }
    if (stream != nullptr) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop != nullptr) pa_mainloop_free(loop);
}

pa_stream* LiveAudio::openStream(pa_context* context) {
    const pa_sample_spec spec = monoFloat();
    pa_stream* stream = pa_stream_new(context, playing_ ? "live audio" : "live input", &spec, nullptr);
    if (stream == nullptr) return nullptr;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    int connected = 0;
    if (playing_) {
        attributes.tlength = 4 * kChunk * sizeof(float);  // about 40 ms queued: heard soon after it is analysed
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(-1);
        connected = pa_stream_connect_playback(stream, nullptr, &attributes, kStreamFlags, nullptr, nullptr);
    } else {
        attributes.fragsize = kChunk * sizeof(float);  // small fragments: the spectrum follows the sound closely
        connected = pa_stream_connect_record(stream, source_.empty() ? nullptr : source_.c_str(), &attributes,
                                             kStreamFlags);
    }
    if (connected < 0) {
        pa_stream_unref(stream);
        return nullptr;
    }
    return stream;
}

bool LiveAudio::feed(pa_stream* stream) {
    const std::vector<float>& samples = clip_.samples;
    const size_t writable = pa_stream_writable_size(stream);
    if (writable == static_cast<size_t>(-1)) return false;
    std::array<float, kChunk> chunk{};
    for (size_t room = writable / sizeof(float); room > 0;) {
        const size_t count = std::min(room, chunk.size());
        for (size_t i = 0; i < count; ++i) {
            chunk[i] = samples[position_];
            position_ = (position_ + 1) % samples.size();  // the file loops
        }
        if (pa_stream_write(stream, chunk.data(), count * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        queued_.insert(queued_.end(), chunk.begin(), chunk.begin() + static_cast<long>(count));
        room -= count;
    }
    // The latency is how long a sample written now waits to be heard: what
    // was written longer ago than that has been played.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0) return true;  // no timing yet: wait for it
    if (negative != 0) latency = 0;
    const size_t waiting = std::min(queued_.size(), static_cast<size_t>(latency * kAudioClipRate / 1000000));
    const size_t heard = queued_.size() - waiting;
    append(queued_.data(), heard);
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<long>(heard));
    return true;
}

bool LiveAudio::drain(pa_stream* stream) {
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) return false;
        if (bytes == 0) break;
        // No data with a length is a hole in the recording: dropped, not heard.
        if (data != nullptr) append(static_cast<const float*>(data), bytes / sizeof(float));
        pa_stream_drop(stream);
    }
    return true;
}

void LiveAudio::append(const float* samples, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count; ++i) {
        ring_[ringNext_] = samples[i];
        ringNext_ = (ringNext_ + 1) % ring_.size();
    }
}

void LiveAudio::latest(Window& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t older = ring_.size() - ringNext_;
    std::copy(ring_.begin() + static_cast<long>(ringNext_), ring_.end(), out.begin());
    std::copy(ring_.begin(), ring_.begin() + static_cast<long>(ringNext_), out.begin() + static_cast<long>(older));
}

}  // namespace pl::host
