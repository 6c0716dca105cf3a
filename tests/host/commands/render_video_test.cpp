// `prismaloom render` with video: clips the test encodes with ffmpeg's
// libraries go in (-i), video files come out (--out FILE) and are decoded back
// here, independently of the tool, and checked for what a viewer would see:
// which clip frame is under the model, the bars in the corners, alpha, sound,
// frame count and rate. Also --time, the progress line on a terminal, Ctrl-C,
// and the requests that must fail without leaving a file behind.
//
// Every clip frame carries its number as the colour of a block in its top-left
// corner, and colour bars that move 2 pixels a frame fill the rest; with the
// video as background and a small model, the corners of each output frame show
// which clip frame the plug-in was given.
#include "host/commands/tool_run.h"
#include "import/image_decode.h"
#include "support/stb_image_write.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

using Rgba = std::array<int, 4>;

// ---- The test clip -------------------------------------------------------

constexpr int kTagSize = 12;  // the frame-number block, top left
// The order matters: at frame 0 the bars run left to right in this order, so entry 7 touches the
// right edge and entry 6 stands beside it. The size test below looks these two up by index.
constexpr std::array<Rgba, 8> kBars{{{235, 235, 235, 255},
                                     {235, 235, 16, 255},
                                     {16, 235, 235, 255},
                                     {16, 235, 16, 255},
                                     {235, 16, 235, 255},
                                     {235, 16, 16, 255},
                                     {16, 16, 235, 255},
                                     {16, 16, 16, 255}}};

// Far enough apart from one frame to the next to be told apart after lossy coding.
Rgba tagColour(int frame) { return {20 + 4 * frame, 220 - 3 * frame, 40 + 3 * frame, 255}; }

// The bar at a column of a frame (the bars move left 2 pixels a frame).
Rgba barColour(int frame, int x, int width) {
    // The modulo wraps a bar that leaves on the left round to the right edge. At frame 30, column
    // 157 of 160 gives 217 % 160 = 57.
    const int shifted = (x + 2 * frame) % width;
    // Multiplying before dividing lets the width be something other than a multiple of 8. As
    // shifted stays below width, the index stays within 0 .. 7: 57 * 8 / 160 is bar 2.
    return kBars[static_cast<size_t>(shifted * 8 / width)];
}

// Describes one clip to both clipFrame, which paints it, and writeClip, which encodes it. The
// defaults make a lossless clip of 48 frames at 24 fps, so 2 seconds; tests override single fields
// with designated initialisers, which must follow the order of declaration.
struct TestClip {
    int width = 160, height = 90;
    int frames = 48;
    int fps = 24;
    const char* encoder = "ffv1";
    AVPixelFormat format = AV_PIX_FMT_BGRA;  // ffv1 keeps it exactly, alpha too
    // The shape of one pixel, not of the picture: 80 pixels wide with {2, 1} is meant to be shown
    // 160 wide.
    AVRational aspect{1, 1};
    bool alpha = false;  // the bottom rows half transparent, the last ones fully
};

// Straight RGBA, top row first.
std::vector<uint8_t> clipFrame(const TestClip& clip, int frame) {
    // The size_t cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> pixels(static_cast<size_t>(clip.width) * clip.height * 4);
    for (int y = 0; y < clip.height; ++y)
        for (int x = 0; x < clip.width; ++x) {
            // The tag wins over the bars where both would fall, so a pixel such as (4, 4)
            // identifies the frame even while the bars move.
            Rgba c = x < kTagSize && y < kTagSize ? tagColour(frame) : barColour(frame, x, clip.width);
            // Only alpha changes; the colour underneath stays, as straight alpha allows. For a
            // height of 90 this starts at row 67: columns 0 .. 79 of 160 get 128 and columns 80 ..
            // 159 get 0.
            if (clip.alpha && y >= clip.height * 3 / 4) c[3] = x < clip.width / 2 ? 128 : 0;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * clip.width + x) * 4];
            for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(c[static_cast<size_t>(i)]);
        }
    return pixels;
}

// Encodes the clip into path; the container comes from the extension.
void writeClip(const fs::path& path, const TestClip& clip) {
    // The ASSERT macros return from the function they stand in without a value, which is why this
    // helper returns void.
    AVFormatContext* output = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()), 0) << path;
    const AVCodec* codec = avcodec_find_encoder_by_name(clip.encoder);
    ASSERT_NE(codec, nullptr) << clip.encoder;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = clip.width;
    encoder->height = clip.height;
    // With a tick of one frame, the pts set in the loop below is simply the frame number.
    encoder->time_base = AVRational{1, clip.fps};
    encoder->framerate = AVRational{clip.fps, 1};
    encoder->pix_fmt = clip.format;
    encoder->sample_aspect_ratio = clip.aspect;
    encoder->flags |= AV_CODEC_FLAG_QSCALE;  // mpeg4 at its finest quantiser; ffv1 ignores it
    // global_quality is measured in lambda units, so the quantiser 2 has to be scaled by
    // FF_QP2LAMBDA. It takes effect through the QSCALE flag above.
    encoder->global_quality = FF_QP2LAMBDA * 2;
    // Some containers keep the codec's headers once at the file level instead of in the packets.
    // The encoder must know this before avcodec_open2, which is when it produces them.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(encoder, codec, nullptr), 0);
    AVStream* stream = avformat_new_stream(output, nullptr);
    // Only a request: avformat_write_header may replace it with a time base the container can
    // store, which is why drain rescales the packets.
    stream->time_base = encoder->time_base;
    stream->sample_aspect_ratio = clip.aspect;
    // This must follow avcodec_open2, so that the parameters include the headers (extradata) the
    // encoder made while opening.
    avcodec_parameters_from_context(stream->codecpar, encoder);
    ASSERT_GE(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(output, nullptr), 0);

    // Same size on both sides, so this changes only the pixel format: a reordering of bytes for
    // BGRA, a lossy conversion with subsampled chroma for yuv420p.
    SwsContext* converter = sws_getContext(clip.width, clip.height, AV_PIX_FMT_RGBA, clip.width, clip.height,
                                           clip.format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Sends one frame, then takes whatever packets are ready. An encoder may hold frames back, so
    // one call can yield no packet or several; a null input tells it that no more frames follow
    // and releases the rest.
    const auto drain = [&](AVFrame* input) {
        int code = avcodec_send_frame(encoder, input);
        // A negative code ends the loop both when the encoder wants more input and when it has
        // been fully flushed.
        while (code >= 0 && (code = avcodec_receive_packet(encoder, packet)) >= 0) {
            // From frame numbers to the stream's ticks. In a container that counts milliseconds,
            // frame 1 at 24 fps becomes 42.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's reference and leaves the packet blank, so the same AVPacket
            // can receive the next one.
            av_interleaved_write_frame(output, packet);
        }
    };
    for (int n = 0; n < clip.frames; ++n) {
        // av_frame_unref at the end of the loop resets these fields, and av_frame_get_buffer needs
        // them to size the planes, so they are set again for each frame.
        frame->format = clip.format;
        frame->width = clip.width;
        frame->height = clip.height;
        // A fresh buffer for each frame, because the encoder may still hold a reference to the
        // previous one.
        av_frame_get_buffer(frame, 0);
        const std::vector<uint8_t> rgba = clipFrame(clip, n);
        const uint8_t* planes[1] = {rgba.data()};
        const int strides[1] = {clip.width * 4};
        sws_scale(converter, planes, strides, 0, clip.height, frame->data, frame->linesize);
        frame->pts = n;
        drain(frame);
        av_frame_unref(frame);
    }
    // Flushes the encoder. This has to come before the trailer, or frames still held back would be
    // missing from the clip.
    drain(nullptr);
    // The trailer may go back and complete the header or write an index, so the file must still be
    // open here and is closed only afterwards.
    av_write_trailer(output);
    avio_closep(&output->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(converter);
    avcodec_free_context(&encoder);
    avformat_free_context(output);
}

// A 16-bit PCM WAV file: a 440 Hz tone, stereo.
void writeToneWav(const fs::path& path, double seconds, int rate = 44100) {
    std::ofstream out(path, std::ios::binary);
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine.
    const auto word = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xff));
    };
    // Here a frame is one sample for each of the two channels, 2 * 2 = 4 bytes. Three seconds at
    // 44100 Hz are 132300 frames and 529200 data bytes.
    const auto frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * 4;
    out << "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
    // the data chunk's header, then the samples.
    word(36 + dataBytes, 4);
    out << "WAVEfmt ";
    // In order: chunk size 16, format 1 (PCM), 2 channels, sample rate, bytes a second, bytes a
    // frame (4), bits a sample (16).
    word(16, 4), word(1, 2), word(2, 2), word(uint32_t(rate), 4), word(uint32_t(rate * 4), 4), word(4, 2), word(16, 2);
    out << "data";
    word(dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The amplitude of 12000 stays well inside the 16-bit range, so the conversion cannot
        // overflow. The same sample goes to the left and the right channel.
        const auto s = int16_t(std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate)));
        word(uint16_t(s), 2), word(uint16_t(s), 2);
    }
}

// ---- Reading what the tool wrote -----------------------------------------

struct DecodedVideo {
    // Set once a video stream and a decoder for it are found. It says nothing about whether frames
    // came out; the tests check frames.size() for that.
    bool opened = false;
    int width = 0, height = 0;
    std::string videoCodec, audioCodec;  // empty: no such stream
    // The stream's average rate as the container reports it. It also sets the unit of stamps, so
    // it must be known before the first frame is stored.
    AVRational frameRate{0, 1};
    std::vector<int64_t> stamps;               // frame times in 1 / frameRate units
    std::vector<std::vector<uint8_t>> frames;  // straight RGBA, top row first
    double audioSeconds = 0.0;                 // the sum of the audio packets' durations

    // Does no range check: the frame must exist and x and y must lie inside the picture, so tests
    // assert the number of frames first. Indexing by width relies on the frames sharing one size.
    Rgba pixel(int frame, int x, int y) const {
        const uint8_t* p = &frames[static_cast<size_t>(frame)][(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Decodes every frame of the file's video stream with ffmpeg's libraries.
DecodedVideo decodeVideo(const fs::path& path) {
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return video;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    // Returns a negative number when there is no such stream and otherwise fills in the decoder. A
    // file without sound is normal here: audio then stays negative and matches no packet below.
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0 || decoder == nullptr) {
        avformat_close_input(&format);
        return video;
    }
    video.opened = true;
    const AVStream& videoStream = *format->streams[stream];
    video.videoCodec = avcodec_get_name(videoStream.codecpar->codec_id);
    video.frameRate = videoStream.avg_frame_rate;
    if (audio >= 0) video.audioCodec = avcodec_get_name(format->streams[audio]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, videoStream.codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* converter = nullptr;
    // The decoding counterpart of drain in writeClip: empties the decoder after each packet, since
    // one packet may yield no frame or several. Frames arrive in display order, which is the order
    // they are stored in.
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            video.width = frame->width;
            video.height = frame->height;
            // Reuses the converter while size and format stay the same and replaces it when they
            // change; the first call, with null, creates it.
            converter = sws_getCachedContext(converter, frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                             AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
            // The matrix from YUV to RGB depends on how the file is tagged. Using the default for
            // a file tagged otherwise would shift the colours and could upset the comparisons with
            // the bars.
            const int space = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(frame->colorspace);
            // The source range is full only for JPEG-range frames, and the RGB side is always full
            // range (the 1). The last three values are neutral: brightness 0, contrast and
            // saturation 1.0 in 16.16 fixed point.
            sws_setColorspaceDetails(converter, sws_getCoefficients(space), frame->color_range == AVCOL_RANGE_JPEG,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            std::vector<uint8_t> rgba(static_cast<size_t>(frame->width) * frame->height * 4);
            uint8_t* planes[1] = {rgba.data()};
            const int strides[1] = {frame->width * 4};
            sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
            video.frames.push_back(std::move(rgba));
            // Converts from the container's ticks to frame numbers, rounding to the nearest. In
            // milliseconds at 24 fps, frame 29 is stamped 1208; 1208 * 24 / 1000 = 28.99 becomes
            // 29.
            video.stamps.push_back(av_rescale_q(frame->best_effort_timestamp, videoStream.time_base,
                                                av_inv_q(video.frameRate)));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(codec, packet);
            receive();
        } else if (packet->stream_index == audio) {
            // The sound is not decoded: packet durations are enough to tell how long it lasts.
            video.audioSeconds += double(packet->duration) * av_q2d(format->streams[audio]->time_base);
        }
        av_packet_unref(packet);
    }
    // A null packet marks the end of the input. Codecs that reorder frames keep some back until
    // then, so without this step the last frames would be missing from the count.
    avcodec_send_packet(codec, nullptr);
    receive();
    // Still null if no frame was decoded, which sws_freeContext accepts.
    sws_freeContext(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return video;
}

// Uses EXPECT rather than ASSERT because it returns a value. A failed read is therefore recorded
// and the image is returned as decodeImageFile left it.
RgbaImage readPng(const fs::path& path) {
    RgbaImage image;
    EXPECT_TRUE(decodeImageFile(path.string(), image)) << path;
    return image;
}

// Same layout as DecodedVideo::pixel, four bytes a pixel and top row first, and likewise no range
// check.
Rgba pixelOf(const RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The largest difference in a single colour channel. Alpha is left out (i stops at 3), so tests
// that care about alpha check it separately. The tags of frames 0 and 1, (20, 220, 40) and (24,
// 217, 43), are 4 apart.
int distance(const Rgba& a, const Rgba& b) {
    int most = 0;
    for (size_t i = 0; i < 3; ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// The clip frame whose tag colour is nearest to the one seen.
int taggedFrame(const Rgba& seen) {
    // Searches frames 0 .. 59, more than the 48 of the longest clip here. The strict comparison
    // keeps the lower number on a tie.
    int best = 0;
    for (int n = 1; n < 60; ++n)
        if (distance(seen, tagColour(n)) < distance(seen, tagColour(best))) best = n;
    return best;
}

// The name the tool gives the frames it writes to a folder, with the number padded to four digits:
// frame 7 is frame_0007.png. The sequence test also names its input pictures this way.
std::string frameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return name;
}

// A space follows each name, the last one included. The order of a directory listing is
// unspecified, so the result suits messages, or a comparison when one entry is expected.
std::string listed(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
    return names;
}

// ---- Running the tool ----------------------------------------------------

struct OutputRun {
    // Stays -1 if the tool could not be started, and is -1 too if a signal ended it, so neither
    // can pass for a normal exit.
    int exitCode = -1;
    std::string output, messages;  // stdout, stderr
};

// The tool with its stdout kept too (--time prints its figures there).
OutputRun runToolWithOutput(const std::vector<std::string>& args, const fs::path& folder) {
    std::vector<std::string> all{PL_PRISMALOOM_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so nothing may be added to all from here on, and it
    // must live until the tool is started.
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Both files end in .txt, which the --time test relies on when it looks for anything else the
    // tool may have written.
    const fs::path outFile = folder / "stdout.txt", errFile = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the file as its stdout before the tool starts. O_TRUNC drops what an earlier
    // run left in the same folder.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    OutputRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waits for the tool to end, so that the two files are complete when they are read below.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.output = read(outFile);
    run.messages = read(errFile);
    return run;
}

struct TerminalRun {
    int exitCode = -1;
    // Stdout and stderr share the terminal, so both appear here in the order they were written.
    std::string screen;  // everything written to the terminal
};

// The tool on a pseudo-terminal, as a user at a shell runs it. When
// typeCtrlC says so for the screen so far, Ctrl-C is typed once.
TerminalRun runOnTerminal(const std::vector<std::string>& args,
                          const std::function<bool(const std::string&)>& typeCtrlC = nullptr) {
    std::vector<std::string> all{PL_PRISMALOOM_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    // The child gets the new terminal as stdin, stdout and stderr and as its controlling terminal.
    // The last is what turns a typed Ctrl-C into a signal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output the
        // child inherited from the test process; 127 is what a shell reports for a command it
        // cannot find.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool typed = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{terminal, POLLIN, 0};
        // Wakes at least once a second, so that the deadline is checked even when the tool prints
        // nothing.
        if (poll(&wait, 1, 1000) <= 0) continue;
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        // On Linux, reading the master side fails with an error, rather than returning 0, once the
        // other side is closed, so both count as the end.
        if (got <= 0) break;  // the tool has exited and closed the terminal
        run.screen.append(buffer, static_cast<size_t>(got));
        // The predicate gets the whole screen so far, not just the latest piece, because a read
        // may split a progress line in two.
        if (typeCtrlC && !typed && typeCtrlC(run.screen)) {
            // Sends the byte a terminal sends for Ctrl-C; the terminal layer turns it into SIGINT
            // for the tool. If the write fails, typed stays false and the next output brings
            // another try.
            typed = write(terminal, "\x03", 1) == 1;
        }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);  // past the deadline
        waitpid(pid, &status, 0);
    }
    close(terminal);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The model kept small and the video behind it: the corners show the input.
const std::vector<std::string> kVideoInCorners{"--shape", "Cube", "--set", "Background=Video", "--set", "Scale=0.2"};

class RenderVideo : public ::testing::Test {
protected:
    // Silences ffmpeg's own log in the test process once for the suite. The level is global to the
    // process.
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

    // Gives each test its own folder. The process id keeps parallel runs apart. Names of
    // parameterised tests contain slashes, which would otherwise become subfolders.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("prismaloom_video_" + std::to_string(getpid()) + "_" + name);
        // A folder left by an earlier process with the same id would upset the checks on which
        // files exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Puts the subcommand in front, so tests list only options. The messages file lies in the
    // test's folder as well, and tests that list the folder have to allow for it.
    ToolRun render(std::vector<std::string> args) {
        args.insert(args.begin(), "render");
        return runTool(args, dir / "messages.txt");
    }

    // Takes the first list by value and appends to the copy, so shared lists such as
    // kVideoInCorners stay unchanged.
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    fs::path dir;
};

// Covers the plain path from a lossy clip to an H.264 file, and renders twice to show that the
// result repeats. Since both input and output are lossy, colours are compared with a tolerance and
// the tag by its nearest match.
TEST_F(RenderVideo, AClipPlaysUnderTheModelIntoAnH264FileTheSameEachTime) {
    // A lossy clip, as most clips are: mpeg4 in yuv420p.
    const TestClip lossy{.encoder = "mpeg4", .format = AV_PIX_FMT_YUV420P};
    const fs::path clip = dir / "clip.avi";
    writeClip(clip, lossy);
    std::vector<DecodedVideo> runs;
    for (const char* name : {"first.mp4", "second.mp4"}) {
        // No --size, no --frames: the clip's own, at its own rate.
        const ToolRun run = render(joined({"-i", clip.string(), "--fps", "24", "--out", (dir / name).string()},
                                          kVideoInCorners));
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        EXPECT_NE(run.messages.find("rendered 48 frames of 160x90"), std::string::npos) << run.messages;
        runs.push_back(decodeVideo(dir / name));
    }
    const DecodedVideo& video = runs[0];
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.videoCodec, "h264");
    EXPECT_TRUE(video.audioCodec.empty());
    ASSERT_EQ(video.frames.size(), 48u);
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 90);
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{24, 1}), 0);
    // Stamp n for frame n means even spacing, a start at 0 and no gap or repeat.
    for (int n = 0; n < 48; ++n) EXPECT_EQ(video.stamps[size_t(n)], n) << "frame " << n;
    for (const int n : {5, 30}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        EXPECT_EQ(taggedFrame(video.pixel(n, 4, 4)), n);
        // The bars here have moved on between the two frames: column 157 shows bar 0 at frame 5
        // and bar 2 at frame 30, so a frozen background would fail.
        EXPECT_LE(distance(video.pixel(n, 157, 87), barColour(n, 157, 160)), 24);
        EXPECT_LE(distance(video.pixel(n, 100, 87), barColour(n, 100, 160)), 24);
        // The middle shows the model, not the clip.
        int differing = 0;
        for (int y = 40; y < 50; ++y)
            for (int x = 75; x < 85; ++x) differing += distance(video.pixel(n, x, y), barColour(n, x, 160)) > 40;
        // More than half of the 100 pixels sampled must be far from the bars.
        EXPECT_GT(differing, 50);
    }
    ASSERT_EQ(runs[1].frames.size(), video.frames.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print two buffers of 57600 bytes
    // each.
    for (size_t n = 0; n < video.frames.size(); ++n) EXPECT_TRUE(runs[1].frames[n] == video.frames[n]) << "frame " << n;
}

// Checks which clip frame is chosen for an output time. The clip is lossless and the output is
// PNG, so the colours are compared exactly.
TEST_F(RenderVideo, EachFrameGetsTheNearestClipFrameAndTheClipLoops) {
    // AVI keeps time in frames, so that a render at 48 fps falls exactly halfway.
    const fs::path clip = dir / "clip.avi";
    writeClip(clip, TestClip{});  // 48 frames at 24 fps: 2 s
    struct Case {
        std::string fps, frames;            // frames empty: the clip's length at fps
        int expectedFrames;
        std::vector<std::pair<int, int>> shown;  // output frame, clip frame
    };
    // Output frame n shows the clip at n / fps seconds. At 48 fps, frame 95 falls on 47.5 and
    // takes 47; at 10 fps, frame 19 falls on 45.6 and takes 46; at 29.97 fps, frame 59 falls on
    // 47.25 and takes 47. Two seconds at 29.97 fps are 59.94 frames, rounded to 60.
    const Case cases[] = {
        {"24", "60", 60, {{0, 0}, {47, 47}, {48, 0}, {59, 11}}},  // round the loop
        {"48", "", 96, {{0, 0}, {1, 0}, {2, 1}, {95, 47}}},     // halfway between two: the earlier
        {"10", "", 20, {{7, 17}, {19, 46}}},                    // 0.7 s is 16.8 clip frames
        {"29.97", "", 60, {{30, 24}, {59, 47}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--fps " + c.fps + " --frames " + c.frames);
        const fs::path out = dir / "frames";
        // The cases share this folder. Without clearing it, the 96 frames of the second case would
        // still be there when the third checks that frame 20 does not exist.
        fs::remove_all(out);
        std::vector<std::string> args = joined({"-i", clip.string(), "--fps", c.fps, "--out", out.string()},
                                               kVideoInCorners);
        if (!c.frames.empty()) args = joined(args, {"--frames", c.frames});
        const ToolRun run = render(args);
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        // The last expected frame exists and the next does not, which pins the count from both
        // sides.
        EXPECT_TRUE(fs::exists(out / frameName(c.expectedFrames - 1))) << listed(out);
        EXPECT_FALSE(fs::exists(out / frameName(c.expectedFrames))) << listed(out);
        for (const auto& [frame, clipFrame] : c.shown) {
            const RgbaImage image = readPng(out / frameName(frame));
            // Checked before any pixel is read, since pixelOf would index outside an image of
            // another size.
            ASSERT_EQ(image.width, 160);
            EXPECT_EQ(pixelOf(image, 4, 4), tagColour(clipFrame)) << "output frame " << frame;
            EXPECT_EQ(pixelOf(image, 157, 87), barColour(clipFrame, 157, 160)) << "output frame " << frame;
        }
    }
}

TEST_F(RenderVideo, AClipAndAPictureOfItsFirstFrameGiveTheSameFrame) {
    // With alpha, so that its premultiplication is compared too; and a model
    // drawn over it, so that a flipped input shows in any pixel.
    const TestClip withAlpha{.alpha = true};
    // The stems also name the output folders below, so they must differ: the frames go to "clip"
    // and "first".
    const fs::path clip = dir / "clip.mkv", picture = dir / "first.png";
    writeClip(clip, withAlpha);
    const std::vector<uint8_t> first = clipFrame(withAlpha, 0);
    // The picture is made from the same pixels as frame 0 of the clip, which ffv1 keeps exactly,
    // so any difference in the output comes from the way the tool reads its input.
    ASSERT_NE(stbi_write_png(picture.c_str(), withAlpha.width, withAlpha.height, 4, first.data(), withAlpha.width * 4),
              0);
    for (const fs::path& input : {clip, picture}) {
        const ToolRun run = render({"-i", input.string(), "--size", "160x90", "--frames", "1", "--shape", "Torus",
                                    "--set", "Background=Video", "--out", (dir / input.stem()).string()});
        ASSERT_EQ(run.exitCode, 0) << run.messages;
    }
    const RgbaImage fromClip = readPng(dir / "clip" / frameName(0));
    const RgbaImage fromPicture = readPng(dir / "first" / frameName(0));
    ASSERT_EQ(fromClip.pixels.size(), fromPicture.pixels.size());
    EXPECT_TRUE(fromClip.pixels == fromPicture.pixels);
    // The transparent part of the clip stays transparent in the corner.
    EXPECT_EQ(pixelOf(fromClip, 158, 88)[3], 0);
    EXPECT_EQ(pixelOf(fromClip, 4, 4), tagColour(0));
}

// Without --size and --frames, the size comes from the clip's display size and the length from its
// duration at the output rate; the third case shows that explicit options win.
TEST_F(RenderVideo, SizeAndLengthDefaultToTheClipsDisplaySizeAndLength) {
    struct Case {
        TestClip clip;
        std::vector<std::string> args;
        int width, height, frames;
        bool look;  // write the frames and look at the bars
    };
    // The clip of 80 stored columns with pixels twice as wide must come out 160 wide, and 2 s at
    // 30 fps make 60 frames.
    const Case cases[] = {
        {TestClip{}, {}, 160, 90, 60, true},                               // 2 s at the default 30 fps
        {TestClip{.width = 80, .aspect = {2, 1}}, {}, 160, 90, 60, true},  // pixels twice as wide as high
        {TestClip{.frames = 12}, {"--size", "64x36", "--frames", "3"}, 64, 36, 3, false},
        {TestClip{.frames = 1}, {}, 1280, 720, 30, false},  // a single frame is a picture, fitted as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clip.frames) + " frames " + std::to_string(c.clip.width) + " wide, aspect " +
                     std::to_string(c.clip.aspect.num));
        const fs::path clip = dir / "clip.mkv", out = dir / "frames";
        fs::remove_all(out);
        writeClip(clip, c.clip);
        // Cases that only check the summary line render with --time, which writes no frames.
        const std::vector<std::string> output =
            c.look ? std::vector<std::string>{"--out", out.string()} : std::vector<std::string>{"--time"};
        const ToolRun run = render(joined(joined(joined({"-i", clip.string()}, output), c.args), kVideoInCorners));
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        const std::string summary = "rendered " + std::to_string(c.frames) + " frames of " + std::to_string(c.width) +
                                    "x" + std::to_string(c.height);
        EXPECT_NE(run.messages.find(summary), std::string::npos) << run.messages;
        if (!c.look) continue;
        EXPECT_TRUE(fs::exists(out / frameName(c.frames - 1))) << listed(out);
        EXPECT_FALSE(fs::exists(out / frameName(c.frames))) << listed(out);
        // The rightmost bar reaches the right edge however the pixels were stored.
        const RgbaImage image = readPng(out / frameName(0));
        // Column 158 of 160 is in bar 7 (158 * 8 / 160 = 7.9) and column 136 in bar 6 (6.8). For
        // the stretched clip, column 136 comes from stored column 68, and 68 * 8 / 80 is again
        // 6.8.
        EXPECT_LE(distance(pixelOf(image, c.width - 2, c.height - 3), kBars[7]), 2);
        EXPECT_LE(distance(pixelOf(image, c.width - 24, c.height - 3), kBars[6]), 2);
    }
}

// Without --frames, the length must be the number of pictures: six go in, so frame 5 must exist
// and frame 6 must not. The pattern in -i has to match frameName.
TEST_F(RenderVideo, AnImageSequencePlaysOnePicturePerFrame) {
    const TestClip small{.width = 64, .height = 36};
    fs::create_directories(dir / "sequence");
    for (int n = 0; n < 6; ++n) {
        const std::vector<uint8_t> pixels = clipFrame(small, n);
        ASSERT_NE(stbi_write_png((dir / "sequence" / frameName(n)).c_str(), small.width, small.height, 4,
                                 pixels.data(), small.width * 4),
                  0);
    }
    const fs::path out = dir / "frames";
    const ToolRun run = render(joined({"-i", (dir / "sequence" / "frame_%04d.png").string(), "--fps", "25",
                                       "--out", out.string()},
                                      kVideoInCorners));
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_FALSE(fs::exists(out / frameName(6))) << listed(out);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(pixelOf(readPng(out / frameName(n)), 2, 2), tagColour(n)) << n;
}

// Each codec on a Transparent background: the alpha ones keep the corners
// transparent, the others show them black (the frame over black).
struct CodecCase {
    std::string extension, codec;  // codec empty: the container's default
    // The name ffmpeg gives the codec, which can differ from the tool's: hap_alpha is decoded as
    // "hap", and only the alpha check tells the two apart.
    std::string decodedAs;
    bool alpha;
};

// Adds the codec row to the RenderVideo fixture, so each row runs as a separate test with its own
// folder.
class RenderVideoCodecs : public RenderVideo, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(RenderVideoCodecs, FramesComeBackWithAlphaOrOverBlack) {
    const CodecCase& c = GetParam();
    // Translates the decoded name to the encoder needed to write it, so that a row is skipped
    // rather than failed where ffmpeg was built without that encoder.
    const char* encoder = c.decodedAs == "prores" ? "prores_ks" : c.decodedAs == "vp9" ? "libvpx-vp9"
                          : c.decodedAs == "h264" ? "libx264" : "hap";
    if (avcodec_find_encoder_by_name(encoder) == nullptr)
        GTEST_SKIP() << "the installed ffmpeg has no " << encoder << " encoder";
    const fs::path out = dir / ("out." + c.extension);
    // The height is 88 rather than 90 because hap needs both sides to be a multiple of 4, and the
    // rows share one size.
    std::vector<std::string> args{"--size", "160x88", "--frames", "6", "--shape", "Cube", "--set", "Scale=0.5",
                                  "--set", "Background=Transparent", "--out", out.string()};
    if (!c.codec.empty()) args = joined(args, {"--codec", c.codec});
    const ToolRun run = render(args);
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    const DecodedVideo video = decodeVideo(out);
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.videoCodec, c.decodedAs);
    ASSERT_EQ(video.frames.size(), 6u);
    ASSERT_EQ(video.width, 160);
    ASSERT_EQ(video.height, 88);
    for (const int frame : {0, 5}) {
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{157, 2}, std::pair{2, 85}, std::pair{157, 85}}) {
            const Rgba corner = video.pixel(frame, x, y);
            if (c.alpha) {
                EXPECT_LE(corner[3], 2) << "(" << x << ", " << y << ")";
            } else {
                // distance ignores alpha, so the line after this one checks separately that the
                // pixel is opaque.
                EXPECT_LE(distance(corner, {0, 0, 0, 255}), 12) << "(" << x << ", " << y << ")";
                EXPECT_EQ(corner[3], 255);
            }
        }
        const Rgba middle = video.pixel(frame, 80, 44);
        if (c.alpha) {
            EXPECT_GT(middle[3], 200);
        } else {
            // One channel clearly above black is enough to show that the model was drawn.
            EXPECT_GT(std::max({middle[0], middle[1], middle[2]}), 40);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RenderVideoCodecs,
                         ::testing::Values(CodecCase{"mov", "", "prores", true},
                                           CodecCase{"mov", "hap", "hap", false},
                                           CodecCase{"mov", "hap_alpha", "hap", true},
                                           CodecCase{"mov", "h264", "h264", false},
                                           CodecCase{"mp4", "", "h264", false},
                                           CodecCase{"webm", "", "vp9", false}),
                         [](const ::testing::TestParamInfo<CodecCase>& row) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique. An empty codec becomes "default", as in mov_default.
                             return row.param.extension + "_" + (row.param.codec.empty() ? "default" : row.param.codec);
                         });

// The sound is longer than the picture, so the tool has to cut it. The frame rate is checked as an
// exact fraction and the frame times in units of it.
TEST_F(RenderVideo, TheAudioIsMuxedAndEndsWithTheLastFrameAtExactFrameTimes) {
    const fs::path tone = dir / "tone.wav";
    writeToneWav(tone, 3.0);
    struct Case {
        std::string file, codec, fps;
        AVRational rate;
    };
    const Case cases[] = {
        {"out.mp4", "aac", "24", {24, 1}},
        {"out.mov", "aac", "29.97", {2997, 100}},
        {"out.webm", "opus", "24", {24, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // 30 frames of the 3 s of sound.
        const ToolRun run = render({"--audio", tone.string(), "--size", "64x36", "--frames", "30", "--fps", c.fps,
                                    "--out", (dir / c.file).string()});
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        const DecodedVideo video = decodeVideo(dir / c.file);
        ASSERT_EQ(video.frames.size(), 30u);
        EXPECT_EQ(video.audioCodec, c.codec);
        // 30 frames last 1.25 s at 24 fps and about 1.001 s at 29.97, far less than the 3 s of the
        // tone. Sound is stored in whole packets, so its total need not match exactly, and 0.05 s
        // allows for that.
        EXPECT_NEAR(video.audioSeconds, 30.0 / av_q2d(c.rate), 0.05);
        // av_cmp_q compares values rather than terms. It still tells 2997/100 from the nearby
        // 30000/1001, so a rate rounded to the broadcast one fails.
        EXPECT_EQ(av_cmp_q(video.frameRate, c.rate), 0) << video.frameRate.num << "/" << video.frameRate.den;
        EXPECT_EQ(video.stamps.back(), 29);
    }
}

TEST_F(RenderVideo, TimeReportsTheCostOfALookAndWritesNothing) {
    const OutputRun run = runToolWithOutput({"render", "--time", "--size", "64x36", "--frames", "5"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.messages;
    // The first frame is reported on its own, so 5 frames give figures for 4. The two raw strings
    // join into one pattern.
    const std::regex figures(R"(prismaloom: 4 frames of 64x36 after the first: [0-9.]+ fps; [0-9.]+ ms per frame )"
                             R"(median, [0-9.]+ ms worst \(the first took [0-9.]+ ms\)\n)");
    EXPECT_TRUE(std::regex_search(run.output, figures)) << run.output;
    EXPECT_NE(run.messages.find("rendered 5 frames of 64x36"), std::string::npos) << run.messages;
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().extension() == ".txt") << entry.path() << " was written";
}

// Runs the same arguments twice, first on a terminal and then with the messages captured in a
// file, and expects the progress line only in the first.
TEST_F(RenderVideo, ProgressIsOneLineRewrittenOnATerminalAndAbsentInAPipe) {
    const std::vector<std::string> args{"render", "--size", "64x36", "--frames", "3", "--out",
                                        (dir / "out.mp4").string()};
    const TerminalRun terminal = runOnTerminal(args);
    ASSERT_EQ(terminal.exitCode, 0) << terminal.screen;
    // The leading carriage return puts the cursor back at the start of the line, so each update
    // overwrites the one before it.
    for (const char* line : {"\rprismaloom: frame 1/3 (", "\rprismaloom: frame 3/3 (", " left)"})
        EXPECT_NE(terminal.screen.find(line), std::string::npos) << line << " in " << terminal.screen;
    const ToolRun piped = runTool(args, dir / "messages.txt");
    ASSERT_EQ(piped.exitCode, 0) << piped.messages;
    EXPECT_EQ(piped.messages.find('\r'), std::string::npos) << piped.messages;
    EXPECT_EQ(piped.messages.find("frame 1/3"), std::string::npos) << piped.messages;
}

TEST_F(RenderVideo, CtrlCFinishesThePlayableFileWithTheFramesSoFar) {
    const fs::path out = dir / "out.mp4";
    // With 5000 frames to render, the tool still has nearly all of them ahead of it when the
    // predicate sees frame 5 and Ctrl-C is typed.
    const TerminalRun run = runOnTerminal(
        {"render", "--size", "64x36", "--frames", "5000", "--fps", "25", "--out", out.string()},
        [](const std::string& screen) { return screen.find("frame 5/5000") != std::string::npos; });
    // 128 plus the number of SIGINT (2), the usual exit code after Ctrl-C.
    EXPECT_EQ(run.exitCode, 130) << run.screen;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.screen, match,
                                  std::regex(R"(prismaloom: interrupted after (\d+) of 5000 frames; (\d+) frames )"
                                             R"(written to )")))
        << run.screen;
    const int written = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[2]), written);
    // Ctrl-C is typed only after frame 5 was reported, so fewer cannot have been written; fewer
    // than 5000 shows that the render really was cut short.
    EXPECT_GE(written, 5);
    EXPECT_LT(written, 5000);
    const DecodedVideo video = decodeVideo(out);
    // Decoding the file proves both that it was completed properly and that it holds as many
    // frames as the message claims.
    EXPECT_EQ(int(video.frames.size()), written);
    // runOnTerminal keeps the output in memory, so the video must be the only entry; a leftover
    // partial file would show up here.
    EXPECT_EQ(listed(dir), "out.mp4 ");
}

// Each case must fail with its own message and leave neither the output nor a temporary file. The
// folder is shared, so a file left by one case can also fail the later ones.
TEST_F(RenderVideo, BadRequestsFailWithOneLineAndLeaveNoFile) {
    const fs::path notes = dir / "notes.txt", tone = dir / "tone.wav", clip = dir / "clip.mkv",
                   aFile = dir / "a-file";
    std::ofstream(notes) << "not a picture, not a video\n";
    std::ofstream(aFile) << "in the way of a folder\n";
    fs::create_directories(dir / "folder.mp4");
    writeToneWav(tone, 0.5);
    writeClip(clip, TestClip{.frames = 4});
    // The folder "out" does not exist beforehand, so these requests name a place the tool would
    // have to create.
    const std::string out = (dir / "out" / "video.mp4").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
        // Usually the --out path. For the output that is itself a folder, it is the first frame
        // the tool would have written into it.
        std::string outPath;  // what must not exist afterwards
    };
    const Case cases[] = {
        {{"-i", (dir / "missing.mp4").string(), "--out", out},
         "input video not found: " + (dir / "missing.mp4").string(), out},
        {{"-i", notes.string(), "--out", out}, "cannot read the input picture or video " + notes.string() + " (", out},
        {{"-i", tone.string(), "--out", out}, tone.string() + " has no video stream", out},
        {{"-i", (dir / "none_%04d.png").string(), "--out", out}, "input picture not found", out},
        {{"--codec", "mpeg2", "--out", out},
         "unknown codec \"mpeg2\" (choose h264, prores, hap, hap_alpha or vp9)", out},
        {{"--codec", "prores", "--out", out}, "--codec prores does not go in a .mp4 file (choose h264)", out},
        {{"--codec", "vp9", "--out", (dir / "v.mov").string()},
         "--codec vp9 does not go in a .mov file (choose prores, hap, hap_alpha or h264)", (dir / "v.mov").string()},
        {{"--codec", "h264", "--out", (dir / "frames").string()}, "--codec needs a video file for --out",
         (dir / "frames").string()},
        {{"--codec", "h264"}, "--codec needs --out FILE", out},
        {{"--out", (dir / "v.mkv").string()},
         "--out " + (dir / "v.mkv").string() + ": videos are written as .mp4, .mov or .webm", (dir / "v.mkv").string()},
        {{"--codec", "hap", "--size", "160x90", "--out", (dir / "h.mov").string()},
         "--codec hap needs both sides a multiple of 4; --size 160x90 is not", (dir / "h.mov").string()},
        // Not even root writes there.
        {{"--out", "/proc/prismaloom-test.mp4"}, "cannot write /proc/prismaloom-test.mp4 (",
         "/proc/prismaloom-test.mp4"},
        {{"--out", (aFile / "video.mp4").string()}, "cannot create the folder " + aFile.string(),
         (aFile / "video.mp4").string()},
        {{"--out", (dir / "folder.mp4").string()}, "--out " + (dir / "folder.mp4").string() + " is a folder",
         (dir / "folder.mp4" / "frame_0000.png").string()},
        {{"--time", "--out", out}, "--time writes nothing: leave out --out and --contact-sheet", out},
        // The clip's 4 frames at 24 fps last 5 frames at 30.
        {{"-i", clip.string(), "--at", "5:Scale=1", "--out", out},
         "--at \"5:Scale=1\": frame 5 is not one of the frames 0 .. 4", out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        // A small size for cases that give none; the hap case keeps its own, because that size is
        // what it tests.
        if (std::find(args.begin(), args.end(), "--size") == args.end()) args = joined(args, {"--size", "32x18"});
        const ToolRun run = render(args);
        EXPECT_NE(run.exitCode, 0);
        // Looks for the start of the message after the tool's prefix. Expected texts ending in "("
        // leave open the reason that follows, which comes from the system or ffmpeg.
        EXPECT_NE(run.messages.find("prismaloom: " + c.message), std::string::npos) << run.messages;
        // With an error code, exists reports a problem with the path instead of throwing and
        // ending the test.
        std::error_code ec;
        EXPECT_FALSE(fs::exists(c.outPath, ec)) << c.outPath;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

}  // namespace
}  // namespace pl
