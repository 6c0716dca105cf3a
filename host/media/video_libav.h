// Ownership of the libav objects the video files use (reader, writer and the
// muxed audio track), and what they share when they open a file. Only the
// types are named here, so the libav headers stay inside the .cpp files.
#pragma once

#include <memory>
#include <string>

struct AVAudioFifo;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace pl::host {

struct LibavFree {
    void operator()(AVAudioFifo* fifo) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVDictionary* dictionary) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* resampler) const;
    void operator()(SwsContext* scaler) const;
};
// An input opened with avformat_open_input; closed with avformat_close_input.
struct LibavCloseInput {
    void operator()(AVFormatContext* format) const;
};
// An output from avformat_alloc_output_context2: its file (if open) closed, then freed.
struct LibavFreeOutput {
    void operator()(AVFormatContext* format) const;
};

template <typename T>
using LibavPtr = std::unique_ptr<T, LibavFree>;
using LibavInput = std::unique_ptr<AVFormatContext, LibavCloseInput>;
using LibavOutput = std::unique_ptr<AVFormatContext, LibavFreeOutput>;

// libav's wording for an error code, starting lower-case as it sits inside our sentence.
std::string libavErrorText(int code);

// A local path as libav should open it: always through the file protocol, so
// that a name like "http:x" or "concat:a|b" stays a file name.
std::string libavFileUrl(const std::string& path);

// Options for opening a file: only the file protocol, nothing that reaches
// out of the machine or runs a pipe.
LibavPtr<AVDictionary> libavFileOptions();

// Sends a frame to encoder (null: drain it) and writes every packet that
// comes out into stream of output, in the stream's time base. Returns 0 when
// the encoder wants more input or is drained, else libav's error code.
int encodeAndWrite(AVCodecContext& encoder, AVFrame* frame, AVPacket& packet, AVStream& stream,
                   AVFormatContext& output);

// Silences libav's own log: the tool speaks for itself in one line per failure.
void quietLibavLog();

}  // namespace pl::host
