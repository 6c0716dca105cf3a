#include "host/media/video_reader.h"

#include "host/media/rgba_pixels.h"
#include "host/media/video_libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pl::host {

struct VideoClipState {
    std::string path;
    double sequenceFps = 30.0;
    bool sequence = false;

    LibavInput format;
    LibavPtr<AVCodecContext> codec;
    int stream = -1;
    AVRational timeBase{1, 1};
    double frameStep = 0.0;  // seconds per frame when a frame carries no time

    LibavPtr<AVPacket> packet;
    // The frame shown and the one after it: enough to tell which is nearest.
    LibavPtr<AVFrame> current, next;
    double currentTime = 0.0, nextTime = 0.0;
    bool haveNext = false;
    bool demuxed = false;  // every packet read, the decoder told to drain
    int64_t origin = AV_NOPTS_VALUE;  // the first frame's timestamp: time 0 of the clip
    double lastTime = 0.0;     // of the last frame decoded
    double lastAsked = 0.0;    // the clip time frameAt was last asked for
    int64_t currentIndex = 0;  // frames since the start of the clip
    int64_t serial = 0;        // changes whenever current does

    double length = 0.0;
    int displayWidth = 0, displayHeight = 0;
    bool alpha = false;
    bool still = false;  // one frame in all

    // What the last picture handed out was, so an unchanged one is not converted again.
    int64_t shownSerial = -1;
    int shownWidth = 0, shownHeight = 0;
    SwsContext* scaler = nullptr;  // owned; sws_getCachedContext replaces it in place
    std::vector<uint8_t> cover;    // the frame scaled to cover the output, before the crop

    ~VideoClipState() { LibavFree{}(scaler); }
};

namespace {

// A path naming an image sequence: a printf-style frame number in its file name.
bool isSequencePattern(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (size_t i = name.find('%'); i != std::string::npos; i = name.find('%', i + 1)) {
        size_t j = i + 1;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
        if (j < name.size() && name[j] == 'd') return true;
    }
    return false;
}

// The clip's video: the first video stream marked default, else the first one;
// cover art in audio files does not count.
int pickVideoStream(const AVFormatContext& format) {
    int found = -1;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (found < 0 || (stream.disposition & AV_DISPOSITION_DEFAULT)) found = static_cast<int>(i);
        if (stream.disposition & AV_DISPOSITION_DEFAULT) break;
    }
    return found;
}

// Opens (or opens again) the file and its decoder.
bool openFile(VideoClipState& s, VideoReader::Failure& failure, std::string& error) {
    s.codec.reset();
    s.format.reset();
    LibavPtr<AVDictionary> options = libavFileOptions();
    const AVInputFormat* forced = nullptr;
    if (s.sequence) {
        // One picture per frame of the render, numbered as written.
        const AVRational rate = av_d2q(s.sequenceFps, 100000);
        AVDictionary* dictionary = options.release();
        av_dict_set(&dictionary, "framerate", (std::to_string(rate.num) + "/" + std::to_string(rate.den)).c_str(), 0);
        av_dict_set(&dictionary, "pattern_type", "sequence", 0);
        options.reset(dictionary);
        forced = av_find_input_format("image2");
    }
    AVFormatContext* raw = nullptr;  // freed by avformat_open_input itself on failure
    AVDictionary* rawOptions = options.release();
    int code = avformat_open_input(&raw, libavFileUrl(s.path).c_str(), forced, &rawOptions);
    options.reset(rawOptions);
    if (code < 0) {
        failure = code == AVERROR(ENOENT) ? VideoReader::Failure::NotFound : VideoReader::Failure::NotAVideo;
        error = libavErrorText(code);
        return false;
    }
    s.format.reset(raw);
    if ((code = avformat_find_stream_info(s.format.get(), nullptr)) < 0) {
        failure = VideoReader::Failure::NotAVideo;
        error = libavErrorText(code);
        return false;
    }
    s.stream = pickVideoStream(*s.format);
    if (s.stream < 0) {
        failure = VideoReader::Failure::NoVideoStream;
        error = "no video stream";
        return false;
    }
    AVStream& stream = *s.format->streams[s.stream];
    for (unsigned i = 0; i < s.format->nb_streams; ++i)
        if (static_cast<int>(i) != s.stream) s.format->streams[i]->discard = AVDISCARD_ALL;
    s.timeBase = stream.time_base;
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    s.frameStep = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / s.sequenceFps;

    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (decoder == nullptr) {
        failure = VideoReader::Failure::NotAVideo;
        error = std::string("no decoder for its ") + avcodec_get_name(stream.codecpar->codec_id) + " video";
        return false;
    }
    s.codec.reset(avcodec_alloc_context3(decoder));
    if (!s.codec) {
        failure = VideoReader::Failure::NotAVideo;
        error = "out of memory";
        return false;
    }
    code = avcodec_parameters_to_context(s.codec.get(), stream.codecpar);
    s.codec->pkt_timebase = stream.time_base;
    if (code >= 0) code = avcodec_open2(s.codec.get(), decoder, nullptr);
    if (code < 0) {
        failure = VideoReader::Failure::NotAVideo;
        error = libavErrorText(code);
        return false;
    }
    s.demuxed = false;
    s.haveNext = false;
    return true;
}

// Decodes the next frame of the clip into `into`. Returns 1 with its time in
// seconds from the clip's start, 0 at the end of the clip, -1 on failure
// (with libav's reason in error).
int decodeFrame(VideoClipState& s, AVFrame& into, double& time, std::string& error) {
    while (true) {
        int code = avcodec_receive_frame(s.codec.get(), &into);
        if (code >= 0) {
            const int64_t stamp = into.best_effort_timestamp;
            if (stamp == AV_NOPTS_VALUE) {
                time = s.lastTime + s.frameStep;
            } else {
                if (s.origin == AV_NOPTS_VALUE) s.origin = stamp;
                time = static_cast<double>(stamp - s.origin) * av_q2d(s.timeBase);
            }
            s.lastTime = time;
            return 1;
        }
        if (code == AVERROR_EOF) return 0;
        if (code != AVERROR(EAGAIN)) {
            error = libavErrorText(code);
            return -1;
        }
        if (s.demuxed) return 0;
        code = av_read_frame(s.format.get(), s.packet.get());
        // Players stop at a damaged tail too: what decoded so far is the clip.
        if (code == AVERROR_EOF || code == AVERROR_INVALIDDATA) {
            s.demuxed = true;
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (code < 0) {
            error = libavErrorText(code);
            return -1;
        }
        // A damaged packet is skipped, as players do.
        if (s.packet->stream_index == s.stream) avcodec_send_packet(s.codec.get(), s.packet.get());
        av_packet_unref(s.packet.get());
    }
}

// Back to the first frame, for the next time round the loop: a seek to the
// start, or the file opened again where the format cannot seek.
bool rewind(VideoClipState& s, std::string& error) {
    const AVStream& stream = *s.format->streams[s.stream];
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : s.origin;
    if (av_seek_frame(s.format.get(), s.stream, start == AV_NOPTS_VALUE ? 0 : start, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(s.codec.get());
        s.demuxed = false;
        s.haveNext = false;
    } else {
        VideoReader::Failure unused;
        std::string reason;
        if (!openFile(s, unused, reason)) {
            error = "cannot go back to the start of " + s.path + " (" + reason + ")";
            return false;
        }
    }
    s.lastTime = 0.0;
    std::string reason = "no frame decodes there";
    if (decodeFrame(s, *s.current, s.currentTime, reason) != 1) {
        error = "cannot go back to the start of " + s.path + " (" + reason + ")";
        return false;
    }
    s.currentIndex = 0;
    ++s.serial;
    return true;
}

// The clip's length: where its last frame ends. Containers do not always
// count that frame's own duration, so the last packets are read (from a few
// seconds before the end the container gives, or from the start when it
// gives none); then back to the start.
bool measureLength(VideoClipState& s, std::string& error) {
    const AVStream& stream = *s.format->streams[s.stream];
    const double tick = av_q2d(stream.time_base);
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        s.length = static_cast<double>(stream.duration) * tick;
    else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0)
        s.length = static_cast<double>(s.format->duration) / AV_TIME_BASE;
    constexpr double kTail = 3.0;
    const bool tail = s.length > kTail &&
                      av_seek_frame(s.format.get(), s.stream, start + static_cast<int64_t>((s.length - kTail) / tick),
                                    AVSEEK_FLAG_BACKWARD) >= 0;
    if (tail || s.length <= kTail) {
        const auto frameTicks = static_cast<int64_t>(std::llround(s.frameStep / tick));
        int64_t end = AV_NOPTS_VALUE;
        while (av_read_frame(s.format.get(), s.packet.get()) >= 0) {
            const AVPacket& p = *s.packet;
            const int64_t stamp = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
            if (p.stream_index == s.stream && stamp != AV_NOPTS_VALUE)
                end = std::max(end == AV_NOPTS_VALUE ? stamp : end, stamp + (p.duration > 0 ? p.duration : frameTicks));
            av_packet_unref(s.packet.get());
        }
        if (end != AV_NOPTS_VALUE) s.length = std::max(s.length, static_cast<double>(end - start) * tick);
        VideoReader::Failure unused;
        std::string reason;
        if (av_seek_frame(s.format.get(), s.stream, start, AVSEEK_FLAG_BACKWARD) < 0 && !openFile(s, unused, reason)) {
            error = reason;
            return false;
        }
        avcodec_flush_buffers(s.codec.get());
        s.demuxed = false;
    }
    return true;
}

// A deprecated full-range ("J") format as its plain twin, which the scaler prefers.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
    }
}

// The current frame as premultiplied RGBA covering width x height.
bool convertCurrent(VideoClipState& s, int width, int height, std::vector<uint8_t>& pixels, std::string& error) {
    const AVFrame& frame = *s.current;
    // Scaled to cover the output with the display aspect kept, then cropped evenly.
    const double scale = std::max(static_cast<double>(width) / s.displayWidth,
                                  static_cast<double>(height) / s.displayHeight);
    const int coverWidth = std::max(width, static_cast<int>(std::lround(s.displayWidth * scale)));
    const int coverHeight = std::max(height, static_cast<int>(std::lround(s.displayHeight * scale)));

    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plainFormat(static_cast<AVPixelFormat>(frame.format), fullRange);
    s.scaler = sws_getCachedContext(s.scaler, frame.width, frame.height, source, coverWidth, coverHeight,
                                    AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
        error = std::string("cannot convert the frames of ") + s.path + " (" +
                (av_get_pix_fmt_name(source) ? av_get_pix_fmt_name(source) : "unknown format") + ")";
        return false;
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (descriptor != nullptr && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        // The matrix the frame says it was made with (BT.601 when it does not say).
        const int space = frame.colorspace == AVCOL_SPC_RGB || frame.colorspace == AVCOL_SPC_UNSPECIFIED
                              ? SWS_CS_DEFAULT
                              : static_cast<int>(frame.colorspace);
        sws_setColorspaceDetails(s.scaler, sws_getCoefficients(space), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }

    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const bool cropped = coverWidth != width || coverHeight != height;
    if (cropped) s.cover.resize(static_cast<size_t>(coverWidth) * static_cast<size_t>(coverHeight) * 4);
    uint8_t* target[4] = {cropped ? s.cover.data() : pixels.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {coverWidth * 4, 0, 0, 0};
    sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, target, targetStride);
    if (cropped) {
        const auto left = static_cast<size_t>((coverWidth - width) / 2);
        const auto top = static_cast<size_t>((coverHeight - height) / 2);
        const size_t row = static_cast<size_t>(width) * 4, coverRow = static_cast<size_t>(coverWidth) * 4;
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            std::memcpy(&pixels[y * row], &s.cover[(top + y) * coverRow + left * 4], row);
    }
    if (s.alpha) premultiplyAlpha(pixels);
    return true;
}

}  // namespace

VideoReader::VideoReader(std::unique_ptr<VideoClipState> state) : state_(std::move(state)) {}
VideoReader::~VideoReader() = default;

std::unique_ptr<VideoReader> VideoReader::open(const std::string& path, double sequenceFps, Failure& failure,
                                               std::string& error) {
    quietLibavLog();
    auto s = std::make_unique<VideoClipState>();
    s->path = path;
    s->sequenceFps = sequenceFps;
    std::error_code ec;
    s->sequence = isSequencePattern(path) && !std::filesystem::exists(path, ec);
    s->packet.reset(av_packet_alloc());
    s->current.reset(av_frame_alloc());
    s->next.reset(av_frame_alloc());
    if (!s->packet || !s->current || !s->next) {
        failure = Failure::NotAVideo;
        error = "out of memory";
        return nullptr;
    }
    if (!openFile(*s, failure, error)) return nullptr;
    if (!measureLength(*s, error)) {
        failure = Failure::NotAVideo;
        return nullptr;
    }
    const int got = decodeFrame(*s, *s->current, s->currentTime, error);
    if (got != 1) {
        failure = Failure::Damaged;
        if (got == 0) error = "no frame of its video decodes";
        return nullptr;
    }
    const AVFrame& first = *s->current;
    const AVRational aspect =
        av_guess_sample_aspect_ratio(s->format.get(), s->format->streams[s->stream], s->current.get());
    s->displayWidth = first.width;
    s->displayHeight = first.height;
    if (aspect.num > 0 && aspect.den > 0)
        s->displayWidth = std::max(1, static_cast<int>(std::lround(first.width * av_q2d(aspect))));
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(first.format));
    s->alpha = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
    // A clip too short to say (one picture): it lasts at least its one frame.
    s->length = std::max(s->length, s->frameStep);
    // The frame after the first, read ahead now to tell a still from a clip.
    const int second = decodeFrame(*s, *s->next, s->nextTime, error);
    if (second < 0) {
        failure = Failure::Damaged;
        return nullptr;
    }
    s->haveNext = second == 1;
    s->still = second == 0;
    return std::unique_ptr<VideoReader>(new VideoReader(std::move(s)));
}

int VideoReader::displayWidth() const { return state_->displayWidth; }
int VideoReader::displayHeight() const { return state_->displayHeight; }
double VideoReader::seconds() const { return state_->length; }
bool VideoReader::isStill() const { return state_->still; }

bool VideoReader::frameAt(double seconds, int width, int height, std::vector<uint8_t>& pixels, bool& changed,
                          std::string& error) {
    VideoClipState& s = *state_;
    const double at = std::fmod(std::max(seconds, 0.0), s.length);
    // Back round the loop: start again, unless the first frame is the one held.
    constexpr double kSlack = 1e-9;
    if (at < s.lastAsked - kSlack && s.currentIndex > 0 && !rewind(s, error)) return false;
    s.lastAsked = at;
    // Forward to the frame nearest `at`; on a tie the earlier one stays.
    while (true) {
        if (!s.haveNext) {
            std::string reason;
            const int got = decodeFrame(s, *s.next, s.nextTime, reason);
            if (got < 0) {
                error = "cannot decode " + s.path + " (" + reason + ")";
                return false;
            }
            if (got == 0) break;
            s.haveNext = true;
        }
        if (s.nextTime - at >= at - s.currentTime - kSlack) break;
        std::swap(s.current, s.next);
        s.currentTime = s.nextTime;
        s.haveNext = false;
        ++s.currentIndex;
        ++s.serial;
        av_frame_unref(s.next.get());
    }
    changed = s.serial != s.shownSerial || width != s.shownWidth || height != s.shownHeight;
    if (!changed) return true;
    if (!convertCurrent(s, width, height, pixels, error)) return false;
    s.shownSerial = s.serial;
    s.shownWidth = width;
    s.shownHeight = height;
    return true;
}

}  // namespace pl::host
