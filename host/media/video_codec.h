// Which video file `prismaloom render --out FILE` writes: the container by
// the file's extension, the codec by --codec or the container's default, and
// what each codec asks of the frames.
//   .mp4   h264 (libx264, yuv420p)                        for sharing
//   .mov   prores (ProRes 4444 with alpha, prores_ks)     default
//          hap, hap_alpha (HAP, what VJ hosts play best)  h264 also fits
//   .webm  vp9 (libvpx-vp9, yuv420p)
#pragma once

#include <string>

namespace pl::host {

enum class VideoCodec { H264, ProRes, Hap, HapAlpha, Vp9 };

struct VideoFormat {
    VideoCodec codec = VideoCodec::H264;
    std::string container;  // "mp4", "mov" or "webm": the muxer's name
};

// True when the path ends in .mp4, .mov or .webm (any case).
bool isVideoFilePath(const std::string& path);

// True when the path ends in the extension of a video format this tool does
// not write (.mkv, .avi, .gif, ...): such an --out is a mistake, not a folder.
bool isOtherVideoFilePath(const std::string& path);

// The format for --out path and --codec name (empty: the container's
// default). Checks that the installed ffmpeg has the encoder. Returns false
// with error set, e.g. "unknown codec \"x\" (choose h264, prores, hap,
// hap_alpha or vp9)", "--codec vp9 does not go in a .mov file (choose prores,
// hap, hap_alpha or h264)", "the installed ffmpeg has no hap encoder (needed
// for --codec hap)".
bool chooseVideoFormat(const std::string& path, const std::string& codecName, VideoFormat& format,
                       std::string& error);

// Whether this build can write the codec: the installed ffmpeg has the
// encoder (video_libav.cpp; media_unsupported.cpp where video files are not
// supported). On failure error says why, naming codecName and the file's extension.
bool checkVideoEncoder(const char* encoder, const char* codecName, const char* extension, std::string& error);

// The codec's name as --codec takes it.
const char* videoCodecName(VideoCodec codec);
// The encoder in ffmpeg's libraries.
const char* videoEncoderName(VideoCodec codec);
// True when the codec keeps alpha (frames are un-premultiplied for it);
// the others get the frames over black.
bool videoCodecKeepsAlpha(VideoCodec codec);
// Both sides of the frames must be a multiple of this.
int videoCodecSizeStep(VideoCodec codec);

}  // namespace pl::host
