/*
 * Opens a V4L2 device through libavformat and turns its packets into RGBA pictures. open() fills a
 * State step by step and wraps it in a reader only once every part works, so an early return
 * releases whatever was built so far. next() then alternates between the decoder and the device
 * until one frame comes out, and scales that frame to the size asked for on that call.
 */
#include "host/live/camera_reader.h"

#include "host/media/video_libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <mutex>

namespace pl::host {

// Everything one open camera holds; stream is the index of the chosen video stream, -1 until it is
// found.
struct CameraReader::State {
    LibavInput input;
    LibavPtr<AVCodecContext> decoder;
    LibavPtr<AVFrame> frame;
    LibavPtr<AVPacket> packet;
    LibavPtr<SwsContext> scaler;
    int stream = -1;
};

CameraReader::CameraReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
CameraReader::~CameraReader() = default;

std::unique_ptr<CameraReader> CameraReader::open(const std::string& device, std::string& error) {
    // Registration is process-wide, while several readers may be opened over time and from
    // different threads.
    static std::once_flag registered;
    std::call_once(registered, [] {
        quietLibavLog();
        avdevice_register_all();
    });
    const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
    if (v4l2 == nullptr) {
        error = "this ffmpeg has no V4L2 input for the camera " + device;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    AVFormatContext* input = nullptr;
    const int opened = avformat_open_input(&input, device.c_str(), v4l2, nullptr);
    if (opened < 0) {
        if (opened == AVERROR(EBUSY))
            error = "the camera " + device + " is busy (" + libavErrorText(opened) + ")";
        else
            error = "no camera at " + device + " (" + libavErrorText(opened) + ")";
        return nullptr;
    }
    // From here the state owns the input and closes it on each later return; the local pointer is
    // only a shorthand.
    state->input.reset(input);
    if (avformat_find_stream_info(input, nullptr) < 0 ||
        (state->stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
        error = "the camera " + device + " gives no video";
        return nullptr;
    }
    const AVCodecParameters* parameters = input->streams[state->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    // A missing codec leaves the decoder null, so the test below covers both that and a failed
    // allocation.
    state->decoder.reset(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    if (!state->decoder || avcodec_parameters_to_context(state->decoder.get(), parameters) < 0 ||
        avcodec_open2(state->decoder.get(), codec, nullptr) < 0) {
        error = "cannot decode the camera " + device;
        return nullptr;
    }
    state->frame.reset(av_frame_alloc());
    state->packet.reset(av_packet_alloc());
    return std::unique_ptr<CameraReader>(new CameraReader(std::move(state)));
}

bool CameraReader::next(int width, int height, std::vector<uint8_t>& pixels, std::string& error) {
    State& s = *state_;
    for (;;) {
        // The decoder is asked first because an earlier packet may have left a frame in it. EAGAIN
        // means it needs more input, so the loop reads another packet; other errors end the
        // stream.
        const int received = avcodec_receive_frame(s.decoder.get(), s.frame.get());
        if (received == 0) break;
        if (received != AVERROR(EAGAIN)) {
            error = "the camera stopped (" + libavErrorText(received) + ")";
            return false;
        }
        const int read = av_read_frame(s.input.get(), s.packet.get());
        if (read < 0) {
            error = "the camera stopped (" + libavErrorText(read) + ")";
            return false;
        }
        // Packets of other streams are skipped, but each packet is unreferenced before the next
        // read, or its buffer would leak.
        if (s.packet->stream_index == s.stream) avcodec_send_packet(s.decoder.get(), s.packet.get());
        av_packet_unref(s.packet.get());
    }
    const AVFrame& frame = *s.frame;
    // sws_getCachedContext either returns the context it is given or frees it and makes a new one.
    // Ownership is therefore released first; otherwise the smart pointer would free it a second
    // time. An unchanged size and format reuse the scaler.
    s.scaler.reset(sws_getCachedContext(s.scaler.release(), frame.width, frame.height,
                                        static_cast<AVPixelFormat>(frame.format), width, height, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!s.scaler) {
        error = "cannot convert the camera's frames";
        return false;
    }
    // RGBA is packed, so only plane 0 is used: 1280 x 720 gives a stride of 5120 bytes and
    // 3,686,400 bytes in all.
    pixels.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(s.scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    av_frame_unref(s.frame.get());
    return true;
}

}  // namespace pl::host
