#include "host/live/live_audio.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

namespace pl::host {
namespace {

constexpr size_t kChunk = 480;  // 10 ms at 48 kHz: what one read or write moves

pa_sample_spec monoFloat() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = kAudioClipRate;
    spec.channels = 1;
    return spec;
}

}  // namespace

std::unique_ptr<LiveAudio> LiveAudio::capture(const std::string& source, std::string& error) {
    std::unique_ptr<LiveAudio> audio(new LiveAudio);
    const pa_sample_spec spec = monoFloat();
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = kChunk * sizeof(float);  // small fragments: the spectrum follows the sound closely
    int code = 0;
    audio->stream_ = pa_simple_new(nullptr, "prismaloom", PA_STREAM_RECORD, source.empty() ? nullptr : source.c_str(),
                                   "live input", &spec, nullptr, &attributes, &code);
    if (audio->stream_ == nullptr) {
        error = "no audio input" + (source.empty() ? std::string() : " from " + source) + " (" + pa_strerror(code) +
                ")";
        return nullptr;
    }
    audio->thread_ = std::thread([a = audio.get()] { a->captureLoop(); });
    return audio;
}

std::unique_ptr<LiveAudio> LiveAudio::play(const std::string& path, std::string& error) {
    std::unique_ptr<LiveAudio> audio(new LiveAudio);
    if (!decodeAudioFile(path, audio->clip_, error)) return nullptr;
    if (audio->clip_.samples.empty()) {
        error = path + " holds no sound";
        return nullptr;
    }
    const pa_sample_spec spec = monoFloat();
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = 4 * kChunk * sizeof(float);  // about 40 ms queued: heard soon after it is analysed
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    int code = 0;
    audio->stream_ = pa_simple_new(nullptr, "prismaloom", PA_STREAM_PLAYBACK, nullptr, "live audio", &spec, nullptr,
                                   &attributes, &code);
    if (audio->stream_ == nullptr) {
        error = std::string("no audio output to play ") + path + " (" + pa_strerror(code) + ")";
        return nullptr;
    }
    audio->thread_ = std::thread([a = audio.get()] { a->playLoop(); });
    return audio;
}

LiveAudio::~LiveAudio() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_ != nullptr) pa_simple_free(static_cast<pa_simple*>(stream_));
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

void LiveAudio::captureLoop() {
    std::array<float, kChunk> chunk{};
    auto* stream = static_cast<pa_simple*>(stream_);
    while (!stopping_) {
        int code = 0;
        if (pa_simple_read(stream, chunk.data(), sizeof chunk, &code) < 0) return;  // the server went away
        append(chunk.data(), chunk.size());
    }
}

void LiveAudio::playLoop() {
    auto* stream = static_cast<pa_simple*>(stream_);
    const std::vector<float>& samples = clip_.samples;
    // What has been written but not yet heard waits here; it joins the ring
    // once the sink's latency says it has been played.
    std::vector<float> queued;
    queued.reserve(kAudioClipRate);
    size_t position = 0;
    std::array<float, kChunk> chunk{};
    while (!stopping_) {
        for (float& sample : chunk) {
            sample = samples[position];
            position = (position + 1) % samples.size();  // the file loops
        }
        int code = 0;
        if (pa_simple_write(stream, chunk.data(), sizeof chunk, &code) < 0) return;
        queued.insert(queued.end(), chunk.begin(), chunk.end());
        const pa_usec_t latency = pa_simple_get_latency(stream, &code);
        const size_t waiting = std::min(queued.size(), static_cast<size_t>(latency * kAudioClipRate / 1000000));
        const size_t heard = queued.size() - waiting;
        append(queued.data(), heard);
        queued.erase(queued.begin(), queued.begin() + static_cast<long>(heard));
    }
}

}  // namespace pl::host
