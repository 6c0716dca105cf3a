/*
 * Deleters for the libav smart pointers, plus the helpers for opening files, wording errors and
 * encoding. encodeAndWrite carries a frame through the encoder and on to the muxer, emptying the
 * encoder of ready packets on each call.
 */
#include "host/media/video_libav.h"

#include "host/media/video_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cctype>

namespace pl::host {

void LibavFree::operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
// libav's free function wants the address of a pointer so it can null it; here that is the
// by-value parameter.
void LibavFree::operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
void LibavFree::operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
void LibavFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void LibavFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void LibavFree::operator()(SwrContext* resampler) const { swr_free(&resampler); }
void LibavFree::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

void LibavCloseInput::operator()(AVFormatContext* format) const { avformat_close_input(&format); }

void LibavFreeOutput::operator()(AVFormatContext* format) const {
    // pb is reached through the context, so the file is closed before the context is freed.
    // Formats flagged AVFMT_NOFILE do their own I/O and are left alone.
    if (format->pb != nullptr && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
    avformat_free_context(format);
}

std::string libavErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    if (text[0] != '\0') text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string libavFileUrl(const std::string& path) { return "file:" + path; }

int encodeAndWrite(AVCodecContext& encoder, AVFrame* frame, AVPacket& packet, AVStream& stream,
                   AVFormatContext& output) {
    // A failed send skips the loop and its code is returned.
    int code = avcodec_send_frame(&encoder, frame);
    while (code >= 0) {
        code = avcodec_receive_packet(&encoder, &packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return 0;
        if (code < 0) break;
        // Time bases are read per packet because writing the header may change the stream's. From
        // 1/30 to 1/15360, a timestamp of 1 becomes 512.
        av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
        packet.stream_index = stream.index;
        // This call takes over the packet's reference and leaves it blank, ready for the next
        // round without an unref.
        code = av_interleaved_write_frame(&output, &packet);
    }
    return code;
}

LibavPtr<AVDictionary> libavFileOptions() {
    AVDictionary* options = nullptr;
    // The first entry allocates the dictionary and changes the pointer, so ownership is taken only
    // afterwards.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return LibavPtr<AVDictionary>(options);
}

// The level is global to the process, not per file.
void quietLibavLog() { av_log_set_level(AV_LOG_QUIET); }

bool checkVideoEncoder(const char* encoder, const char* codecName, const char* extension, std::string& error) {
    if (avcodec_find_encoder_by_name(encoder) != nullptr) return true;
    error = std::string("the installed ffmpeg has no ") + encoder + " encoder (needed for " + codecName + " in " +
            extension + " files)";
    return false;
}

}  // namespace pl::host
