/*
 * Two constant tables drive everything here: one row per codec and one per container.
 * chooseVideoFormat matches the codec name against the first, finds the container by the path's
 * extension, takes the codec asked for or the container's first, and ends by asking
 * checkVideoEncoder whether the encoder is there. The small getters at the end read single fields
 * of a codec's row through info. Nothing is kept between calls.
 */
#include "host/media/video_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace pl::host {
namespace {

struct CodecInfo {
    VideoCodec codec;
    const char* name;
    const char* encoder;
    bool alpha;
    int sizeStep;
};

// libx264 wants even sides for 4:2:0; HAP is made of 4x4 blocks.
constexpr std::array<CodecInfo, 5> kCodecs{{
    {VideoCodec::H264, "h264", "libx264", false, 2},
    {VideoCodec::ProRes, "prores", "prores_ks", true, 1},
    {VideoCodec::Hap, "hap", "hap", false, 4},
    {VideoCodec::HapAlpha, "hap_alpha", "hap", true, 4},
    {VideoCodec::Vp9, "vp9", "libvpx-vp9", false, 1},
}};

struct ContainerInfo {
    const char* extension;
    const char* muxer;
    // Slots past count are value-initialised, which makes them H264, the enum's zero. Searches
    // must therefore stop at count, or .webm would appear to take h264.
    std::array<VideoCodec, 4> codecs;  // the default first
    int count;
};

constexpr std::array<ContainerInfo, 3> kContainers{{
    {".mp4", "mp4", {VideoCodec::H264}, 1},
    {".mov", "mov", {VideoCodec::ProRes, VideoCodec::Hap, VideoCodec::HapAlpha, VideoCodec::H264}, 4},
    {".webm", "webm", {VideoCodec::Vp9}, 1},
}};

// The result of the search is dereferenced unchecked, so each VideoCodec value needs a row in
// kCodecs.
const CodecInfo& info(VideoCodec codec) {
    return *std::find_if(kCodecs.begin(), kCodecs.end(), [codec](const CodecInfo& c) { return c.codec == codec; });
}

// The dot stays in the result: "a/B.MP4" gives ".mp4". A file named just ".mp4" has no extension
// and gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

const ContainerInfo* containerFor(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const ContainerInfo& container : kContainers)
        if (extension == container.extension) return &container;
    return nullptr;
}

// "a, b or c"
std::string listed(const std::string* names, size_t count) {
    std::string text;
    // Testing i == 0 first keeps a single name free of " or ". Three names join as "a", then ",
    // b", then " or c".
    for (size_t i = 0; i < count; ++i) text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + names[i];
    return text;
}

}  // namespace

bool isVideoFilePath(const std::string& path) { return containerFor(path) != nullptr; }

bool isOtherVideoFilePath(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const char* other : {".mkv", ".avi", ".m4v", ".mpg", ".mpeg", ".ts", ".flv", ".wmv", ".ogv", ".gif"})
        if (extension == other) return true;
    return false;
}

bool chooseVideoFormat(const std::string& path, const std::string& codecName, VideoFormat& format,
                       std::string& error) {
    const CodecInfo* asked = nullptr;
    for (const CodecInfo& codec : kCodecs)
        if (codecName == codec.name) asked = &codec;
    // An empty name matches no row either, but it means the container's default and is no error.
    if (!codecName.empty() && asked == nullptr) {
        std::string names[kCodecs.size()];
        for (size_t i = 0; i < kCodecs.size(); ++i) names[i] = kCodecs[i].name;
        error = "unknown codec \"" + codecName + "\" (choose " + listed(names, kCodecs.size()) + ")";
        return false;
    }
    const ContainerInfo* container = containerFor(path);
    if (container == nullptr) {
        error = "--codec needs a video file for --out, ending in .mp4, .mov or .webm (not " + path + ")";
        return false;
    }
    // The default is codecs[0] and is found at once, so the failure below is reached only with a
    // codec that was named. For example, vp9 with .mov passes all four entries and ends at begin +
    // count.
    const auto fits = std::find(container->codecs.begin(), container->codecs.begin() + container->count,
                                asked == nullptr ? container->codecs[0] : asked->codec);
    if (fits == container->codecs.begin() + container->count) {
        std::string names[4];
        for (int i = 0; i < container->count; ++i) names[i] = info(container->codecs[static_cast<size_t>(i)]).name;
        error = "--codec " + codecName + " does not go in a " + container->extension + " file (choose " +
                listed(names, static_cast<size_t>(container->count)) + ")";
        return false;
    }
    // format is filled before the encoder check, so it is already changed when that check returns
    // false.
    format.codec = *fits;
    format.container = container->muxer;
    const CodecInfo& chosen = info(format.codec);
    return checkVideoEncoder(chosen.encoder, chosen.name, container->extension, error);
}

const char* videoCodecName(VideoCodec codec) { return info(codec).name; }
const char* videoEncoderName(VideoCodec codec) { return info(codec).encoder; }
bool videoCodecKeepsAlpha(VideoCodec codec) { return info(codec).alpha; }
int videoCodecSizeStep(VideoCodec codec) { return info(codec).sizeStep; }

}  // namespace pl::host
