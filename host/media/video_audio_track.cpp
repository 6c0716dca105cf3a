/*
 * Reads the audio of one file, converts it to 48 kHz and encodes it into a stream of an output
 * file that is being written. Samples are pulled on demand: writeUntil and finish ask fill for a
 * number of samples, fill decodes and resamples into the fifo, and encode takes them out in
 * encoder-sized frames. The fifo is needed because decoded frames and encoder frames differ in
 * length. Call open first, then writeUntil with growing times as the video advances, then finish
 * once.
 */
#include "host/media/video_audio_track.h"

#include "host/media/video_libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <utility>

namespace pl::host {
namespace {

constexpr int kTrackRate = 48000;  // what Opus needs and AAC takes

}  // namespace

// Holds everything between the input file and the output stream. The LibavPtr members own their
// objects, while output and stream are borrowed, so the output context must outlive this state.
struct VideoAudioTrack::State {
    std::string path;
    AVFormatContext* output = nullptr;
    AVStream* stream = nullptr;

    LibavInput input;
    int inputStream = -1;
    LibavPtr<AVCodecContext> decoder, encoder;
    LibavPtr<SwrContext> resampler;
    // The input format the current resampler was built for; fill compares each decoded frame with
    // it.
    int resamplerFormat = -1, resamplerRate = 0, resamplerChannels = 0;
    LibavPtr<AVAudioFifo> fifo;  // resampled samples waiting for a whole encoder frame
    LibavPtr<AVPacket> packet;
    LibavPtr<AVFrame> decoded, encoded;
    // demuxed means that no more packets will be read, though the decoder may still hold frames.
    // ended means that the decoder is finished too; the fifo can still contain samples then.
    bool demuxed = false, ended = false;
    // Doubles as the timestamp of the next encoder frame.
    int64_t written = 0;  // samples handed to the encoder

    std::string fail(const std::string& reason) const {
        return "cannot add the audio of " + path + " to the video (" + reason + ")";
    }

    // Sets up the resampler for a decoded frame's format, after draining the old one.
    bool setUpResampler(const AVFrame& frame, std::string& error) {
        // The old resampler still holds samples from before the format change; replacing it
        // without draining would cut them out of the sound.
        if (resampler && !drainResampler(error)) return false;
        AVChannelLayout inputLayout{};
        // Some files give only a channel count, so a usual layout for that count stands in, such
        // as stereo for two.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inputLayout, frame.ch_layout.nb_channels);
        else if (av_channel_layout_copy(&inputLayout, &frame.ch_layout) < 0) {
            error = fail("out of memory");
            return false;
        }
        SwrContext* raw = nullptr;  // freed by swr_alloc_set_opts2 itself on failure
        int code = swr_alloc_set_opts2(&raw, &encoder->ch_layout, encoder->sample_fmt, kTrackRate, &inputLayout,
                                       static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        // Released here on success and failure alike, since the resampler keeps its own copy of
        // the layout.
        av_channel_layout_uninit(&inputLayout);
        resampler.reset(raw);
        if (code >= 0) code = swr_init(resampler.get());
        if (code < 0) {
            resampler.reset();
            error = fail("cannot resample it: " + libavErrorText(code));
            return false;
        }
        // Recorded only once the resampler works, so a failed setup is not taken for a match.
        resamplerFormat = frame.format;
        resamplerRate = frame.sample_rate;
        resamplerChannels = frame.ch_layout.nb_channels;
        return true;
    }

    // Resamples into the fifo; input null drains what the resampler holds.
    bool resample(const uint8_t** samples, int count, std::string& error) {
        // An upper bound that includes samples held back from earlier calls. swr_convert may
        // deliver fewer, so its return value decides how many go into the fifo.
        const int room = swr_get_out_samples(resampler.get(), count);
        if (room <= 0) return room == 0;
        uint8_t** planes = nullptr;
        if (av_samples_alloc_array_and_samples(&planes, nullptr, encoder->ch_layout.nb_channels, room,
                                               encoder->sample_fmt, 0) < 0) {
            error = fail("out of memory");
            return false;
        }
        const int got = swr_convert(resampler.get(), planes, room, samples, count);
        const bool stored = got <= 0 || av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), got) == got;
        // All planes share one block that starts at planes[0], and the pointer array is a second
        // allocation. The block goes first because the array holds the only pointer to it, and
        // both go before the error check so that a failure leaks nothing.
        av_freep(&planes[0]);
        av_freep(&planes);
        if (got < 0 || !stored) {
            error = fail(got < 0 ? "cannot resample it: " + libavErrorText(got) : "out of memory");
            return false;
        }
        return true;
    }

    // Flushes until a round adds nothing to the fifo. Without a resampler, as when no frame was
    // ever decoded, there is nothing to do and the call succeeds.
    bool drainResampler(std::string& error) {
        while (resampler) {
            const int before = av_audio_fifo_size(fifo.get());
            if (!resample(nullptr, 0, error)) return false;
            if (av_audio_fifo_size(fifo.get()) == before) break;
        }
        return true;
    }

    // Decodes until the fifo holds `wanted` samples or the file ends.
    bool fill(int wanted, std::string& error) {
        // Whole decoded frames are added, so the fifo can end up with more than wanted; the
        // surplus waits for the next call. Returning true with fewer samples means that the file
        // has ended, and callers check the fifo's size to tell.
        while (!ended && av_audio_fifo_size(fifo.get()) < wanted) {
            // Frames are taken out before another packet goes in, because a decoder can refuse
            // input while it has output waiting.
            const int code = avcodec_receive_frame(decoder.get(), decoded.get());
            if (code >= 0) {
                const AVFrame& frame = *decoded;
                const bool same = resampler && frame.format == resamplerFormat &&
                                  frame.sample_rate == resamplerRate &&
                                  frame.ch_layout.nb_channels == resamplerChannels;
                // The resampler is rebuilt in mid-stream when format, rate or channel count
                // changes, so the fifo always receives the encoder's format.
                const bool ok = (same || setUpResampler(frame, error)) &&
                                resample(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples, error);
                // Released before the result is checked, so the failing path frees the frame as
                // well.
                av_frame_unref(decoded.get());
                if (!ok) return false;
                continue;
            }
            // Once the packets are used up, any other error also ends the sound; skipping it as a
            // damaged frame could repeat without end.
            if (code == AVERROR_EOF || demuxed) {
                ended = true;
                if (!drainResampler(error)) return false;
                continue;
            }
            if (code != AVERROR(EAGAIN)) continue;  // a damaged frame: skipped, as players do
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                // A damaged tail ends the sound there, as in players.
                if (read != AVERROR_EOF && read != AVERROR_INVALIDDATA) {
                    error = fail(libavErrorText(read));
                    return false;
                }
                demuxed = true;
                // A null packet switches the decoder to draining, so frames it held back still
                // come out on the next rounds.
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            // The result is not looked at, so a packet the decoder rejects is dropped and reading
            // goes on with the next one.
            if (packet->stream_index == inputStream) avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
        return true;
    }

    // Sends `count` samples from the fifo to the encoder (null: drain) and writes its packets.
    bool encode(int count, std::string& error) {
        // A count of 0 leaves this null, which tells the encoder that no more sound follows and
        // makes it give up its delayed packets.
        AVFrame* frame = nullptr;
        if (count > 0) {
            // Drops the buffers of the previous call. Format, sample count and layout must then be
            // set before av_frame_get_buffer, which sizes the new buffers from them.
            av_frame_unref(encoded.get());
            encoded->nb_samples = count;
            encoded->format = encoder->sample_fmt;
            encoded->sample_rate = kTrackRate;
            if (av_channel_layout_copy(&encoded->ch_layout, &encoder->ch_layout) < 0 ||
                av_frame_get_buffer(encoded.get(), 0) < 0 ||
                av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(encoded->data), count) != count) {
                error = fail("out of memory");
                return false;
            }
            // The encoder's time base is 1/48000 second, so the sample count is the timestamp:
            // frames of 1024 samples start at 0, 1024, 2048.
            encoded->pts = written;
            written += count;
            frame = encoded.get();
        }
        const int code = encodeAndWrite(*encoder, frame, *packet, *stream, *output);
        if (code == 0) return true;
        error = fail(libavErrorText(code));
        return false;
    }
};

VideoAudioTrack::VideoAudioTrack(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoAudioTrack::~VideoAudioTrack() = default;

std::unique_ptr<VideoAudioTrack> VideoAudioTrack::open(const std::string& path, AVFormatContext& output, bool opus,
                                                       std::string& error) {
    quietLibavLog();
    auto s = std::make_unique<State>();
    s->path = path;
    s->output = &output;
    const auto fail = [&](const std::string& reason) {
        error = "cannot read the audio file " + path + " (" + reason + ")";
        return nullptr;
    };
    {
        LibavPtr<AVDictionary> options = libavFileOptions();
        // avformat_open_input may free the dictionary and put one with the unused options in its
        // place. Ownership is therefore given up before the call and taken back afterwards,
        // whether it succeeded or not.
        AVDictionary* rawOptions = options.release();
        AVFormatContext* raw = nullptr;  // freed by avformat_open_input itself on failure
        const int code = avformat_open_input(&raw, libavFileUrl(path).c_str(), nullptr, &rawOptions);
        options.reset(rawOptions);
        if (code < 0) return fail(libavErrorText(code));
        s->input.reset(raw);
    }
    if (const int code = avformat_find_stream_info(s->input.get(), nullptr); code < 0)
        return fail(libavErrorText(code));
    const AVCodec* decoder = nullptr;
    s->inputStream = av_find_best_stream(s->input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->inputStream == AVERROR_STREAM_NOT_FOUND) {
        error = path + " has no audio stream";
        return nullptr;
    }
    if (s->inputStream < 0 || decoder == nullptr) return fail("no decoder for its audio stream");
    // Lets the demuxer skip the packets of other streams, such as the pictures of a video file.
    for (unsigned i = 0; i < s->input->nb_streams; ++i)
        if (static_cast<int>(i) != s->inputStream) s->input->streams[i]->discard = AVDISCARD_ALL;
    s->decoder.reset(avcodec_alloc_context3(decoder));
    if (!s->decoder) return fail("out of memory");
    int code = avcodec_parameters_to_context(s->decoder.get(), s->input->streams[s->inputStream]->codecpar);
    if (code >= 0) code = avcodec_open2(s->decoder.get(), decoder, nullptr);
    if (code < 0) return fail(libavErrorText(code));

    const char* encoderName = opus ? "libopus" : "aac";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        error = std::string("the installed ffmpeg has no ") + encoderName + " encoder (needed for the audio of " +
                (opus ? ".webm" : ".mp4 and .mov") + " files)";
        return nullptr;
    }
    s->encoder.reset(avcodec_alloc_context3(encoder));
    if (!s->encoder) return fail("out of memory");
    // Mono stays mono, and anything with two or more channels becomes stereo, so 5.1 sound is
    // mixed down by the resampler.
    const bool stereo = s->decoder->ch_layout.nb_channels >= 2;
    av_channel_layout_default(&s->encoder->ch_layout, stereo ? 2 : 1);
    s->encoder->sample_rate = kTrackRate;
    // Takes the first sample format the encoder lists, or planar float when it gives no list; the
    // resampler and the fifo follow this choice.
    s->encoder->sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    s->encoder->bit_rate = opus ? (stereo ? 128000 : 96000) : (stereo ? 192000 : 128000);
    s->encoder->time_base = AVRational{1, kTrackRate};
    // Containers such as MP4 keep the codec's setup data in their own header. The flag must be set
    // before avcodec_open2 to have an effect.
    if (output.oformat->flags & AVFMT_GLOBALHEADER) s->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(s->encoder.get(), encoder, nullptr)) < 0) {
        error = std::string("cannot set up the ") + encoderName + " encoder (" + libavErrorText(code) + ")";
        return nullptr;
    }
    // The stream belongs to the output context and is added only after the encoder has opened.
    // libavformat needs its streams before the header is written, so open must run before that.
    s->stream = avformat_new_stream(&output, nullptr);
    if (s->stream == nullptr) return fail("out of memory");
    s->stream->time_base = s->encoder->time_base;
    // Copied after the encoder is open, because opening it fills in setup data that the container
    // needs.
    if ((code = avcodec_parameters_from_context(s->stream->codecpar, s->encoder.get())) < 0)
        return fail(libavErrorText(code));

    // Room for one second to start with; av_audio_fifo_write enlarges it when needed.
    s->fifo.reset(av_audio_fifo_alloc(s->encoder->sample_fmt, s->encoder->ch_layout.nb_channels, kTrackRate));
    s->packet.reset(av_packet_alloc());
    s->decoded.reset(av_frame_alloc());
    s->encoded.reset(av_frame_alloc());
    if (!s->fifo || !s->packet || !s->decoded || !s->encoded) return fail("out of memory");
    return std::unique_ptr<VideoAudioTrack>(new VideoAudioTrack(std::move(s)));
}

bool VideoAudioTrack::writeUntil(double seconds, std::string& error) {
    State& s = *state_;
    // The target counts from the start of the track and not from the last call, so rounding errors
    // do not add up over many frames.
    const int64_t target = std::llround(seconds * kTrackRate);
    // Encoders without a frame size of their own (none of ours) take any count.
    const int frameSize = s.encoder->frame_size > 0 ? s.encoder->frame_size : 1024;
    // Only whole encoder frames go out here. With 1024 samples a frame and a target of 1600, one
    // frame is written and the other 576 samples wait for a later call.
    while (s.written + frameSize <= target) {
        if (!s.fill(frameSize, error)) return false;
        // A remainder shorter than a frame stays in the fifo for finish to write.
        if (av_audio_fifo_size(s.fifo.get()) < frameSize) return true;  // the file has ended
        if (!s.encode(frameSize, error)) return false;
    }
    return true;
}

// Cuts the sound at the given length, or ends it earlier when the file is shorter; no silence is
// added.
bool VideoAudioTrack::finish(double seconds, std::string& error) {
    State& s = *state_;
    if (!writeUntil(seconds, error)) return false;
    const int64_t rest = std::llround(seconds * kTrackRate) - s.written;
    if (rest > 0) {
        if (!s.fill(static_cast<int>(rest), error)) return false;
        // After writeUntil, either less than one frame is missing or the file has ended with less
        // than one frame in the fifo. The count is therefore always below the frame size, which
        // encoders accept for the last frame.
        const int count = std::min(static_cast<int>(rest), av_audio_fifo_size(s.fifo.get()));
        if (count > 0 && !s.encode(count, error)) return false;
    }
    // Drains the encoder even when no samples were left. It takes no more frames after this, so
    // nothing may be written to the track afterwards.
    return s.encode(0, error);
}

}  // namespace pl::host
