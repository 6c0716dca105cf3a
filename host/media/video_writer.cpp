#include "host/media/video_writer.h"

#include "host/media/rgba_pixels.h"
#include "host/media/video_audio_track.h"
#include "host/media/video_libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pl::host {

struct VideoWriter::State {
    VideoWriterSettings settings;
    std::string temporaryPath;
    bool temporaryMade = false, finished = false;

    LibavOutput output;
    LibavPtr<AVCodecContext> encoder;
    AVStream* stream = nullptr;
    std::unique_ptr<VideoAudioTrack> audio;
    LibavPtr<AVFrame> frame;
    LibavPtr<AVPacket> packet;
    LibavPtr<SwsContext> converter;  // RGBA to the encoder's format; null when that is RGBA
    std::vector<uint8_t> straight;   // the frame un-premultiplied or made opaque, reused
    int frames = 0;

    ~State() {
        output.reset();  // closes the file first
        if (temporaryMade && !finished) {
            std::error_code ec;
            std::filesystem::remove(temporaryPath, ec);
        }
    }

    std::string cannotWrite(const std::string& reason) const {
        return "cannot write " + settings.path + " (" + reason + ")";
    }

    // Sends a frame (null: drain) and writes the packets that come out.
    bool encode(AVFrame* input, std::string& error) {
        const int code = encodeAndWrite(*encoder, input, *packet, *stream, *output);
        if (code == 0) return true;
        error = cannotWrite(libavErrorText(code));
        return false;
    }
};

namespace {

// x264's AVX-512 routines read memory they have not written (x264 0.164, as
// Debian ships it): on a machine with AVX-512 the same frames came out
// different from one run to the next. Naming the instruction sets below it for
// x264, instead of letting it choose, keeps the output the same every time.
std::string x264InstructionSets() {
    const int flags = av_get_cpu_flags();
    if (!(flags & AV_CPU_FLAG_AVX512)) return "";  // x264's own choice is fine
    const std::pair<int, const char*> sets[] = {
        {AV_CPU_FLAG_MMXEXT, "MMX2"}, {AV_CPU_FLAG_SSE, "SSE"},     {AV_CPU_FLAG_SSE2, "SSE2"},
        {AV_CPU_FLAG_SSE3, "SSE3"},   {AV_CPU_FLAG_SSSE3, "SSSE3"}, {AV_CPU_FLAG_SSE4, "SSE4.1"},
        {AV_CPU_FLAG_SSE42, "SSE4.2"}, {AV_CPU_FLAG_AVX, "AVX"},    {AV_CPU_FLAG_XOP, "XOP"},
        {AV_CPU_FLAG_FMA4, "FMA4"},   {AV_CPU_FLAG_FMA3, "FMA3"},   {AV_CPU_FLAG_BMI1, "BMI1"},
        {AV_CPU_FLAG_BMI2, "BMI2"},   {AV_CPU_FLAG_AVX2, "AVX2"},
    };
    std::string names;
    for (const auto& [flag, name] : sets)
        if (flags & flag) names += (names.empty() ? "" : ",") + std::string(name);
    return names;
}

// What the encoder takes and how it is tuned: quality first for ProRes and
// HAP (they are for playback in a VJ host), a good size for H.264 and VP9.
AVPixelFormat setUpEncoder(VideoCodec codec, AVCodecContext& encoder) {
    void* options = encoder.priv_data;
    switch (codec) {
    case VideoCodec::H264:
        av_opt_set(options, "preset", "medium", 0);
        av_opt_set(options, "crf", "20", 0);
        if (const std::string sets = x264InstructionSets(); !sets.empty())
            av_opt_set(options, "x264-params", ("asm=" + sets).c_str(), 0);
        return AV_PIX_FMT_YUV420P;
    case VideoCodec::ProRes:
        av_opt_set(options, "profile", "4444", 0);
        return AV_PIX_FMT_YUVA444P10LE;
    case VideoCodec::Hap:
    case VideoCodec::HapAlpha:
        av_opt_set(options, "format", codec == VideoCodec::Hap ? "hap" : "hap_alpha", 0);
        return AV_PIX_FMT_RGBA;
    case VideoCodec::Vp9:
        encoder.bit_rate = 0;  // constant quality: crf alone
        av_opt_set(options, "crf", "32", 0);
        av_opt_set(options, "deadline", "good", 0);
        av_opt_set(options, "cpu-used", "4", 0);
        av_opt_set(options, "row-mt", "1", 0);
        return AV_PIX_FMT_YUV420P;
    }
    return AV_PIX_FMT_NONE;
}

}  // namespace

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoWriter::~VideoWriter() = default;

std::unique_ptr<VideoWriter> VideoWriter::open(const VideoWriterSettings& settings, std::string& error) {
    quietLibavLog();
    auto s = std::make_unique<State>();
    s->settings = settings;
    const std::filesystem::path path(settings.path);
    s->temporaryPath =
        (path.parent_path() / (path.filename().string() + "." + std::to_string(getpid()) + ".tmp")).string();
    const VideoCodec codec = settings.format.codec;
    const auto failWith = [&](const std::string& reason) {
        error = s->cannotWrite(reason);
        return nullptr;
    };

    AVFormatContext* raw = nullptr;
    // The muxer keeps the name: the mp4 index is moved to the front through it.
    const std::string url = libavFileUrl(s->temporaryPath);
    if (avformat_alloc_output_context2(&raw, nullptr, settings.format.container.c_str(), url.c_str()) < 0 || !raw)
        return failWith("no " + settings.format.container + " muxer in the installed ffmpeg");
    s->output.reset(raw);
    // No random ids or version strings: the same frames give the same file.
    s->output->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* encoder = avcodec_find_encoder_by_name(videoEncoderName(codec));
    if (encoder == nullptr) {
        error = std::string("the installed ffmpeg has no ") + videoEncoderName(codec) + " encoder";
        return nullptr;
    }
    s->encoder.reset(avcodec_alloc_context3(encoder));
    if (!s->encoder) return failWith("out of memory");
    AVCodecContext& context = *s->encoder;
    // Exact frame times: the rate as a fraction (29.97 is 2997/100), one tick per frame.
    const AVRational rate = av_d2q(settings.fps, 100000);
    context.width = settings.width;
    context.height = settings.height;
    context.time_base = av_inv_q(rate);
    context.framerate = rate;
    context.sample_aspect_ratio = AVRational{1, 1};
    context.pix_fmt = setUpEncoder(codec, context);
    context.color_range = AVCOL_RANGE_MPEG;
    context.colorspace = AVCOL_SPC_BT709;
    context.color_primaries = AVCOL_PRI_BT709;
    context.color_trc = AVCOL_TRC_BT709;
    if (s->output->oformat->flags & AVFMT_GLOBALHEADER) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int code = avcodec_open2(&context, encoder, nullptr); code < 0) {
        error = std::string("cannot set up the ") + videoEncoderName(codec) + " encoder for " +
                std::to_string(settings.width) + "x" + std::to_string(settings.height) + " (" +
                libavErrorText(code) + ")";
        return nullptr;
    }
    s->stream = avformat_new_stream(s->output.get(), nullptr);
    if (s->stream == nullptr) return failWith("out of memory");
    s->stream->time_base = context.time_base;
    s->stream->avg_frame_rate = rate;
    if (const int code = avcodec_parameters_from_context(s->stream->codecpar, &context); code < 0)
        return failWith(libavErrorText(code));

    if (!settings.audioPath.empty()) {
        s->audio = VideoAudioTrack::open(settings.audioPath, *s->output, settings.format.container == "webm", error);
        if (!s->audio) return nullptr;
    }

    s->frame.reset(av_frame_alloc());
    s->packet.reset(av_packet_alloc());
    if (!s->frame || !s->packet) return failWith("out of memory");
    s->frame->format = context.pix_fmt;
    s->frame->width = settings.width;
    s->frame->height = settings.height;
    if (av_frame_get_buffer(s->frame.get(), 0) < 0) return failWith("out of memory");
    if (context.pix_fmt != AV_PIX_FMT_RGBA) {
        s->converter.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width,
                                          settings.height, context.pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!s->converter) return failWith("cannot convert frames to the encoder's format");
        // BT.709, video range: what the stream is tagged with above.
        sws_setColorspaceDetails(s->converter.get(), sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }

    {
        LibavPtr<AVDictionary> options = libavFileOptions();
        AVDictionary* rawOptions = options.release();
        const int code = avio_open2(&s->output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &rawOptions);
        options.reset(rawOptions);
        if (code < 0) return failWith(libavErrorText(code));
        s->temporaryMade = true;
    }
    AVDictionary* muxerOptions = nullptr;
    // The index up front, so that a browser or a chat app plays it while it loads.
    if (settings.format.container == "mp4") av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const int code = avformat_write_header(s->output.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    if (code < 0) return failWith(libavErrorText(code));
    return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(s)));
}

bool VideoWriter::addFrame(const std::vector<uint8_t>& pixels, std::string& error) {
    State& s = *state_;
    const int width = s.settings.width, height = s.settings.height;
    const VideoCodec codec = s.settings.format.codec;
    const uint8_t* source = pixels.data();
    if (videoCodecKeepsAlpha(codec)) {
        s.straight = pixels;
        unpremultiplyAlpha(s.straight);
        source = s.straight.data();
    } else if (!s.converter) {
        // Premultiplied colour over black is the colour itself; only alpha goes.
        s.straight = pixels;
        for (size_t i = 3; i < s.straight.size(); i += 4) s.straight[i] = 255;
        source = s.straight.data();
    }  // else the conversion to YUV drops alpha, which leaves the same

    if (const int code = av_frame_make_writable(s.frame.get()); code < 0) {
        error = s.cannotWrite(libavErrorText(code));
        return false;
    }
    const int stride = width * 4;
    if (s.converter) {
        const uint8_t* planes[4] = {source, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        sws_scale(s.converter.get(), planes, strides, 0, height, s.frame->data, s.frame->linesize);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(s.frame->data[0] + static_cast<ptrdiff_t>(y) * s.frame->linesize[0],
                        source + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(stride));
    }
    s.frame->pts = s.frames;
    if (!s.encode(s.frame.get(), error)) return false;
    ++s.frames;
    return !s.audio || s.audio->writeUntil(s.frames / s.settings.fps, error);
}

bool VideoWriter::finish(std::string& error) {
    State& s = *state_;
    if (!s.encode(nullptr, error)) return false;
    if (s.audio && !s.audio->finish(s.frames / s.settings.fps, error)) return false;
    if (const int code = av_write_trailer(s.output.get()); code < 0) {
        error = s.cannotWrite(libavErrorText(code));
        return false;
    }
    if (const int code = avio_closep(&s.output->pb); code < 0) {
        error = s.cannotWrite(libavErrorText(code));
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(s.temporaryPath, s.settings.path, ec);
    if (ec) {
        error = s.cannotWrite(ec.message());
        return false;
    }
    s.finished = true;
    return true;
}

int VideoWriter::frames() const { return state_->frames; }

}  // namespace pl::host
