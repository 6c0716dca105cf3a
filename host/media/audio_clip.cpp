#include "host/media/audio_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace pl::host {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// libav's own wording, starting lower-case as it sits inside our sentence.
std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    if (text[0] != '\0') text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Mixes the decoded frames down to mono float at kAudioClipRate. Set up from a
// frame rather than the codec parameters, which some decoders only fill in
// once they decode; set up again (after draining) when the stream's format
// changes mid-stream, as a few codecs and concatenated files do.
class Resampler {
public:
    bool add(const AVFrame& frame, std::vector<float>& samples, std::string& error) {
        if (!swr_ || frame.format != format_ || frame.sample_rate != rate_ ||
            frame.ch_layout.nb_channels != channels_ || frame.ch_layout.order != order_ ||
            (order_ == AV_CHANNEL_ORDER_NATIVE && frame.ch_layout.u.mask != mask_)) {
            if (!finish(samples, error) || !setUp(frame, error)) return false;
        }
        return convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples, samples, error);
    }

    // Drains what the resampler still holds.
    bool finish(std::vector<float>& samples, std::string& error) {
        if (!swr_) return true;
        while (true) {
            const size_t before = samples.size();
            if (!convert(nullptr, 0, samples, error)) return false;
            if (samples.size() == before) return true;
        }
    }

private:
    bool setUp(const AVFrame& frame, std::string& error) {
        swr_.reset();
        format_ = frame.format;
        rate_ = frame.sample_rate;
        channels_ = frame.ch_layout.nb_channels;
        order_ = frame.ch_layout.order;
        mask_ = order_ == AV_CHANNEL_ORDER_NATIVE ? frame.ch_layout.u.mask : 0;
        // Channels without names can only be mixed down by the usual layout for their count.
        // (FFmpeg 5 takes the layouts without const; it only reads them.)
        AVChannelLayout* input = const_cast<AVChannelLayout*>(&frame.ch_layout);
        AVChannelLayout byCount{};
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&byCount, frame.ch_layout.nb_channels);
            input = &byCount;
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;  // freed by swr_alloc_set_opts2 itself on failure
        int code = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kAudioClipRate, input,
                                       static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        swr_.reset(raw);
        // Mix coefficients scaled to add up to 1: a stereo pair is averaged, so a
        // full-scale tone stays full scale whatever the channel count.
        if (code >= 0) code = av_opt_set_double(swr_.get(), "rematrix_maxval", 1.0, 0);
        if (code >= 0) code = swr_init(swr_.get());
        if (code < 0) {
            swr_.reset();
            error = "cannot mix down its audio: " + avErrorText(code);
            return false;
        }
        return true;
    }

    bool convert(const uint8_t** input, int count, std::vector<float>& samples, std::string& error) {
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room < 0) {
            error = "cannot resample its audio: " + avErrorText(room);
            return false;
        }
        const size_t before = samples.size();
        samples.resize(before + static_cast<size_t>(room));
        auto* output = reinterpret_cast<uint8_t*>(samples.data() + before);
        const int got = swr_convert(swr_.get(), &output, room, input, count);
        samples.resize(before + static_cast<size_t>(std::max(got, 0)));
        if (got < 0) {
            error = "cannot resample its audio: " + avErrorText(got);
            return false;
        }
        return true;
    }

    std::unique_ptr<SwrContext, ResamplerFreer> swr_;
    int format_ = -1, rate_ = 0, channels_ = 0;
    AVChannelOrder order_ = AV_CHANNEL_ORDER_UNSPEC;
    uint64_t mask_ = 0;
};

// Decodes every packet of the stream into the clip. reason is set on failure.
bool decodeStream(AVFormatContext& format, int stream, AVCodecContext& codec, AudioClip& clip, std::string& reason) {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) {
        reason = "out of memory";
        return false;
    }
    Resampler resampler;
    // Damaged packets are skipped, as players do; they only fail the file when
    // nothing at all decodes.
    int damaged = 0;
    const auto receiveFrames = [&]() {
        while (true) {
            const int code = avcodec_receive_frame(&codec, frame.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) {
                damaged = code;
                return true;
            }
            const bool added = resampler.add(*frame, clip.samples, reason);
            av_frame_unref(frame.get());
            if (!added) return false;
        }
    };

    int code = 0;
    while ((code = av_read_frame(&format, packet.get())) >= 0) {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(&codec, packet.get()) : 0;
        av_packet_unref(packet.get());
        if (sent < 0) damaged = sent;
        if (ours && !receiveFrames()) return false;
    }
    if (code != AVERROR_EOF) {
        reason = avErrorText(code);
        return false;
    }
    avcodec_send_packet(&codec, nullptr);  // drain the decoder
    if (!receiveFrames() || !resampler.finish(clip.samples, reason)) return false;
    if (clip.samples.empty() && damaged < 0) {
        reason = avErrorText(damaged);
        return false;
    }
    return true;
}

}  // namespace

bool AudioClip::silent() const {
    constexpr float kQuiet = 1.0f / 2048.0f;
    return std::none_of(samples.begin(), samples.end(), [](float s) { return std::fabs(s) >= kQuiet; });
}

bool decodeAudioFile(const std::string& path, AudioClip& clip, std::string& error) {
    clip.samples.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "audio file not found: " + path;
        return false;
    }
    const auto fail = [&](const std::string& reason) {
        error = "cannot read the audio file " + path + " (" + reason + ")";
        clip.samples.clear();
        return false;
    };
    if (std::filesystem::file_size(path, ec) == 0 && !ec) return fail("the file is empty");
    // The tool speaks for itself in one line per failure; libav's own log
    // would add lines about probing and damaged packets to every run.
    av_log_set_level(AV_LOG_QUIET);

    std::unique_ptr<AVFormatContext, FormatCloser> format;
    {
        AVFormatContext* raw = nullptr;  // freed by avformat_open_input itself on failure
        const int code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (code < 0) return fail(avErrorText(code));
        format.reset(raw);
    }
    if (const int code = avformat_find_stream_info(format.get(), nullptr); code < 0) return fail(avErrorText(code));

    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream == AVERROR_STREAM_NOT_FOUND) {
        error = path + " has no audio stream";
        return false;
    }
    if (stream < 0 || decoder == nullptr) return fail("no decoder for its audio stream");

    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec) return fail("out of memory");
    int code = avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar);
    if (code >= 0) code = avcodec_open2(codec.get(), decoder, nullptr);
    if (code < 0) return fail(avErrorText(code));

    // Room for the whole clip at once when the file knows its length.
    if (format->duration > 0)
        clip.samples.reserve(static_cast<size_t>(
            std::min<double>(static_cast<double>(format->duration) / AV_TIME_BASE, 6.0 * 3600.0) * kAudioClipRate +
            kAudioClipRate));

    std::string reason;
    if (!decodeStream(*format, stream, *codec, clip, reason)) return fail(reason);
    return true;
}

}  // namespace pl::host
