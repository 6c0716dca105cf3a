// `prismaloom render --audio`: the spectrum the host feeds the plug-in, on
// tones whose answer is known; audio files decoded at their level and length;
// and the tool run as a user runs it on files the test writes (a kick track,
// silence, files that are not audio), its frames read back.
#include "host/media/audio_clip.h"
#include "host/media/audio_spectrum.h"
#include "host/commands/tool_run.h"
#include "import/image_decode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;
using host::AudioSpectrum;
using host::kAudioClipRate;
using host::kSpectrumBands;

// Two kinds of test share the helpers here. The first calls AudioSpectrum directly on synthetic
// samples and compares band values worked out from the decibel scale. The second goes through
// disk: writeWav turns samples into a file, which is either decoded and measured the same way or
// handed to the tool through render, whose PNG frames are then decoded or compared as bytes. The
// file tests work in a folder that the AudioFiles fixture makes before the test and deletes after
// it, so the paths they use are valid only while the test runs.
constexpr double kBinHz = double(kAudioClipRate) / host::kSpectrumWindow;

// A sine of the given amplitude from `from` to `to` seconds in a clip `length` seconds long.
std::vector<float> tone(double hz, double amplitude, double from, double to, double length, int rate = kAudioClipRate) {
    // Samples outside the tone keep the zero this constructor gives them, so the rest of the clip
    // is exact digital silence.
    std::vector<float> samples(static_cast<size_t>(length * rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // The interval is half-open, and the phase counts from the start of the clip, not from
        // `from`.
        if (t >= from && t < to) samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * t));
    }
    return samples;
}

// On a tie the lowest band wins, so an all-zero spectrum gives 0.
int loudestBand(const AudioSpectrum::Bands& bands) {
    return int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

std::string listed(const AudioSpectrum::Bands& bands) {
    std::string text;
    // This cuts rather than rounds: 0.8997 is listed as 0.89.
    for (float v : bands) text += std::to_string(v).substr(0, 4) + " ";
    return text;
}

TEST(AudioSpectrum, EveryBandHoldsATone) {
    const auto& edges = host::spectrumBandEdges();
    EXPECT_EQ(edges.front(), 30.0);
    EXPECT_EQ(edges[3], 150.0);
    EXPECT_EQ(edges.back(), 16000.0);
    // Each band's centre, and 1 kHz.
    std::vector<double> tones{1000.0};
    // The geometric mean is the middle of a band on a logarithmic frequency scale, equally many
    // octaves from both edges.
    for (int b = 0; b < kSpectrumBands; ++b) tones.push_back(std::sqrt(edges[b] * edges[b + 1]));
    AudioSpectrum spectrum(kAudioClipRate);
    for (const double hz : tones) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        // upper_bound finds the first edge above the tone, so the band's lower edge is one before
        // it. A tone at exactly 150 Hz, which is edges[3], belongs to band 3.
        const int band = int(std::upper_bound(edges.begin(), edges.end(), hz) - edges.begin()) - 1;
        // The clip is a temporary that is gone after this statement, so the returned reference
        // must not point into the samples.
        const AudioSpectrum::Bands& bands = spectrum.bandsAt(tone(hz, 1.0, 0.0, 1.0, 1.0), 0.5);
        EXPECT_EQ(loudestBand(bands), band) << listed(bands);
        // With 60 dB mapped to 0 .. 1, a loss of 1.4 dB leaves 1 - 1.4 / 60 = 0.977, just above
        // the limit.
        EXPECT_GT(bands[band], 0.95f) << listed(bands);  // full scale, less at most Hann's 1.4 dB between bins
        // Two octaves away the window's leakage is below the -60 dB floor.
        for (int b = 0; b < kSpectrumBands; ++b)
            if (edges[b] > 4.0 * hz || edges[b + 1] < hz / 4.0) {
                // 0.05 stands for -57 dB, which leaves 3 dB of room above the floor.
                EXPECT_LT(bands[b], 0.05f) << "band " << b << ": " << listed(bands);
            }
    }
}

TEST(AudioSpectrum, KickAndBassTonesLightTheThreeLowestBands) {
    AudioSpectrum spectrum(kAudioClipRate);
    // All of these lie below edges[3] = 150 Hz, the top of band 2. Only the loudest of the three
    // bands is checked, so a tone may fall in whichever of them holds it.
    for (const double hz : {40.0, 55.0, 60.0, 90.0, 140.0}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        const AudioSpectrum::Bands& bands = spectrum.bandsAt(tone(hz, 1.0, 0.0, 1.0, 1.0), 0.5);
        EXPECT_GT(std::max({bands[0], bands[1], bands[2]}), 0.95f) << listed(bands);
        // Bands that start between 150 and 300 Hz are left unchecked; those from 300 Hz up are
        // more than an octave above the highest tone, 140 Hz.
        for (int b = 0; b < kSpectrumBands; ++b)
            if (host::spectrumBandEdges()[b] >= 300.0) {
                EXPECT_LT(bands[b], 0.05f) << "band " << b << ": " << listed(bands);
            }
    }
}

TEST(AudioSpectrum, DecibelsMapLinearlyFromMinus60To0) {
    const double onBin = 88 * kBinHz;  // 1031.25 Hz: no loss between bins
    struct Case {
        double amplitude;
        float value;
    };
    // The value is 1 + 20 * log10(amplitude) / 60, held to 0 .. 1. Amplitude 0.5 is -6.02 dB and
    // gives 0.8997; 0.0009 is -60.9 dB and stops at 0; 2.0 is +6 dB and stops at 1.
    const Case cases[] = {{1.0, 1.0f}, {0.5, 0.8997f}, {0.1, 0.6667f}, {0.01, 0.3333f}, {0.0009, 0.0f}, {2.0, 1.0f}};
    AudioSpectrum spectrum(kAudioClipRate);
    for (const Case& c : cases) {
        const AudioSpectrum::Bands& bands = spectrum.bandsAt(tone(onBin, c.amplitude, 0.0, 1.0, 1.0), 0.5);
        EXPECT_NEAR(*std::max_element(bands.begin(), bands.end()), c.value, 0.002) << "amplitude " << c.amplitude;
    }
}

TEST(AudioSpectrum, TheWindowHoldsWhatWasHeardByItsTimeAndNothingAfterTheEnd) {
    // 3 s: silence, a 1 kHz tone from 1 s to 2 s, silence.
    const std::vector<float> clip = tone(1000.0, 1.0, 1.0, 2.0, 3.0);
    struct Case {
        double seconds;
        bool heard;
    };
    // The window ends at the asked time. At 1.02 s it holds the tone's first 20 ms, at 2.05 s its
    // last 35 ms, and at 2.09 s it starts at about 2.005 s, just after the tone.
    const Case cases[] = {
        {0.0, false},   {0.99, false},  // before the tone, though a centred window would reach it
        {1.02, true},   {1.5, true},    {2.05, true},  // the window is 85 ms: at 2.05 it still holds the tone's end
        {2.09, false},  {3.0, false},   {60.0, false},  // the end of the clip is silent, past it is nothing
        {-1.0, false},
    };
    // One spectrum serves all the cases, so a level carried over from a heard time would break the
    // exact zero expected at a later silent one.
    AudioSpectrum spectrum(kAudioClipRate);
    for (const Case& c : cases) {
        const AudioSpectrum::Bands& bands = spectrum.bandsAt(clip, c.seconds);
        const float loudest = *std::max_element(bands.begin(), bands.end());
        // The limit is low, -42 dB, because a window only partly filled by the tone, and at its
        // edge, reads well below full scale.
        if (c.heard) EXPECT_GT(loudest, 0.3f) << c.seconds << " s";
        else EXPECT_EQ(loudest, 0.0f) << c.seconds << " s";
    }
    // Zero has no logarithm, so all-zero input inside the clip must still come out as exactly 0.
    const std::vector<float> silence(kAudioClipRate, 0.0f);
    const AudioSpectrum::Bands& quiet = spectrum.bandsAt(silence, 0.5);
    EXPECT_EQ(*std::max_element(quiet.begin(), quiet.end()), 0.0f);
}

// A 16-bit PCM WAV file; `samples` interleaved when there are two channels.
void writeWav(const fs::path& path, const std::vector<float>& samples, int rate, int channels) {
    std::ofstream out(path, std::ios::binary);
    // WAV numbers are little-endian, so the low byte goes first: 44100 is 0xAC44 and is written in
    // four bytes as 44 AC 00 00.
    const auto word = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xff));
    };
    // The vector already counts both channels of interleaved input, so the channel count must not
    // be multiplied in again.
    const auto dataBytes = uint32_t(samples.size() * 2);
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    word(36 + dataBytes, 4);
    out << "WAVEfmt ";
    word(16, 4), word(1, 2), word(uint32_t(channels), 2), word(uint32_t(rate), 4);
    // Bytes per second, bytes per sample frame and bits per sample: 176400, 4 and 16 for stereo at
    // 44100 Hz.
    word(uint32_t(rate * channels * 2), 4), word(uint32_t(channels * 2), 2), word(16, 2);
    out << "data";
    word(dataBytes, 4);
    // Scaling by 32767 keeps +1 within int16_t. The step through uint16_t keeps the two's
    // complement bits, so -1 is written as FF FF.
    for (const float s : samples) word(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))), 2);
}

// Each mono sample twice, the same on both sides.
std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> both;
    for (const float s : mono) both.insert(both.end(), {s, s});
    return both;
}

// The folder name holds the process id, suite and test name, so tests running at the same time do
// not delete each other's files.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("prismaloom_audio_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" + test->name());
        // A run that was killed may have left a folder under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(AudioFiles, ADecodedClipKeepsItsLengthAndLevelWhateverTheRateAndChannels) {
    // A half-scale tone on a bin centre, one second long: -6 dBFS in its band.
    const double onBin = 88 * kBinHz;
    struct Case {
        int rate, channels;
    };
    for (const Case c : {Case{48000, 1}, Case{44100, 2}, Case{22050, 2}, Case{96000, 1}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        // The tone is made at the file's own rate, so its pitch is the same in all cases and falls
        // on the bin centre once the clip is at kAudioClipRate.
        const std::vector<float> mono = tone(onBin, 0.5, 0.0, 1.0, 1.0, c.rate);
        const fs::path path = dir / "tone.wav";
        writeWav(path, c.channels == 2 ? stereo(mono) : mono, c.rate, c.channels);
        host::AudioClip clip;
        std::string error;
        ASSERT_TRUE(host::decodeAudioFile(path.string(), clip, error)) << error;
        EXPECT_NEAR(clip.seconds(), 1.0, 0.001);
        EXPECT_FALSE(clip.silent());
        AudioSpectrum spectrum(kAudioClipRate);
        const AudioSpectrum::Bands& bands = spectrum.bandsAt(clip.samples, 0.5);
        // The limit is 0.3 dB wide. Stereo must be averaged, not summed: two equal half-scale
        // sides added up would read 1.0.
        EXPECT_NEAR(*std::max_element(bands.begin(), bands.end()), 0.8997f, 0.005) << listed(bands);
    }
}

// The tool on files the test writes.
class RenderAudio : public AudioFiles {
protected:
    // The arguments are taken by value, so putting the subcommand in front leaves the caller's
    // list as it was.
    ToolRun render(std::vector<std::string> args) {
        args.insert(args.begin(), "render");
        return runTool(args, dir / "messages.txt");
    }

    // 2 s at 120 bpm: a 55 Hz kick every 0.5 s from 0, dying away over about
    // 120 ms. Stereo at 44.1 kHz, so that the mix-down and resampling are on the way.
    fs::path writeKickTrack() {
        std::vector<float> mono(2 * 44100);
        for (size_t i = 0; i < mono.size(); ++i) {
            // Time restarts at each kick, so the four kicks are identical and begin at a zero
            // crossing, without a click.
            const double sinceKick = std::fmod(double(i) / 44100, 0.5);
            // The envelope falls by a factor of e every 30 ms; after 120 ms it is at e^-4, about
            // 0.018 of its start.
            mono[i] = float(0.9 * std::exp(-sinceKick / 0.03) * std::sin(2.0 * std::numbers::pi * 55.0 * sinceKick));
        }
        const fs::path path = dir / "kick.wav";
        writeWav(path, stereo(mono), 44100, 2);
        return path;
    }
};

TEST_F(RenderAudio, ProblemFilesStopBeforeAnyFrameAndASilentOneOnlyGetsANotice) {
    const fs::path missing = dir / "missing.wav", text = dir / "notes.wav", empty = dir / "empty.mp3",
                   video = dir / "video.y4m", silent = dir / "silent.wav";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(text) << "not audio at all\n";
    // The braces matter: with parentheses this would declare a variable called `empty` instead of
    // creating the file.
    std::ofstream{empty};
    // Raw video with a plain-text header: a video file with no audio stream, written without an encoder.
    std::ofstream(video, std::ios::binary) << "YUV4MPEG2 W16 H16 F30:1 Ip A1:1 C420jpeg\nFRAME\n"
                                           << std::string(16 * 16 * 3 / 2, '\x80');
    writeWav(silent, std::vector<float>(22050, 0.0f), 44100, 1);
    struct Case {
        fs::path file;
        std::string message;
        int exitCode;
    };
    // The message for the text file stops at the opening bracket, so the reason that follows may
    // be worded in any way.
    const Case cases[] = {
        {missing, "audio file not found: " + missing.string(), 1},
        {text, "cannot read the audio file " + text.string() + " (", 1},
        {empty, "cannot read the audio file " + empty.string() + " (the file is empty)", 1},
        {video, video.string() + " has no audio stream", 1},
        {silent, silent.string() + " is silent; the spectrum stays at 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const fs::path out = dir / "frames";
        // Frames from the case before would otherwise be taken for this run's output.
        fs::remove_all(out);
        const ToolRun run =
            render({"--audio", c.file.string(), "--frames", "2", "--size", "32x18", "--out", out.string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.messages;
        EXPECT_NE(run.messages.find("prismaloom: " + c.message), std::string::npos) << run.messages;
        // Numbering starts at 0, so this is the last of the two frames asked for.
        EXPECT_EQ(fs::exists(out / "frame_0001.png"), c.exitCode == 0);
    }
}

struct Frame {
    RgbaImage image;

    // Pixels the model covers on a Transparent background.
    double silhouette() const {
        // Alpha is the fourth byte of each pixel, hence the start at 3; partly covered edge pixels
        // count in full.
        double covered = 0;
        for (size_t i = 3; i < image.pixels.size(); i += 4) covered += image.pixels[i] > 0;
        return covered;
    }
    // The mean of red, green and blue on a scale of 0 to 255, with alpha left out.
    double brightness() const {
        double sum = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            sum += image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
        return sum / double(image.pixels.size() / 4 * 3);
    }
};

std::string frameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frame);
    return name;
}

// A frame that cannot be read is reported and the loop goes on; the fatal ASSERT macros cannot be
// used in a function that returns a value.
std::vector<Frame> readFrames(const fs::path& folder, int count) {
    std::vector<Frame> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(decodeImageFile((folder / frameName(i)).string(), frames[size_t(i)].image)) << frameName(i);
    return frames;
}

std::string fileBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty string, not an error, so callers have to check
    // for that.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 30 fps: kicks land on frames 0, 15, 30 and 45.
constexpr int kFrames = 60, kKickEvery = 15;
// The spin is stopped so that the cube's own turning does not change the silhouette or brightness
// between frames.
const std::vector<std::string> kStillCube{"--frames", std::to_string(kFrames), "--fps", "30", "--size", "160x90",
                                          "--shape", "Cube", "--set", "Spin Y=0"};

TEST_F(RenderAudio, TheKicksDriveTheBassParametersOnTheFramesRightAfterThem) {
    const fs::path kick = writeKickTrack();
    struct Case {
        std::string setting, background;
        double (Frame::*measure)() const;
        std::string measured;
    };
    // Each background suits its measure: a transparent one leaves alpha to the model alone, a
    // black one adds no brightness of its own.
    const Case cases[] = {
        {"Bass Pulse=1", "Transparent", &Frame::silhouette, "silhouette"},
        {"Bass Flash=1", "Black", &Frame::brightness, "brightness"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const fs::path out = dir / "frames";
        fs::remove_all(out);
        std::vector<std::string> args = kStillCube;
        args.insert(args.end(), {"--audio", kick.string(), "--set", c.setting, "--set", "Background=" + c.background,
                                 "--out", out.string()});
        const ToolRun run = render(args);
        ASSERT_EQ(run.exitCode, 0) << run.messages;
        std::vector<double> values;
        std::string seen;
        for (const Frame& frame : readFrames(out, kFrames)) {
            values.push_back((frame.*c.measure)());
            seen += std::to_string(values.size() - 1) + ":" + std::to_string(int(values.back())) + " ";
        }
        // Frames 1-3 after each kick against frames 12-14, just before the next one.
        for (size_t kickFrame = 0; kickFrame < values.size(); kickFrame += kKickEvery) {
            // The kick's own frame is left out, because the window ends at that instant and has
            // hardly any of the kick in it yet.
            const double after = values[kickFrame + 1] + values[kickFrame + 2] + values[kickFrame + 3];
            // Frame 12 is 400 ms after the kick, so its 85 ms window starts at about 315 ms, where
            // the envelope is down to e^-10.5.
            const double before = values[kickFrame + 12] + values[kickFrame + 13] + values[kickFrame + 14];
            EXPECT_GT(after, before) << c.measured << " around the kick on frame " << kickFrame << "; frames " << seen;
        }
    }
}

TEST_F(RenderAudio, WithEveryBassParameterAtZeroTheAudioChangesNoPixel) {
    const fs::path kick = writeKickTrack();
    for (const bool audio : {false, true}) {
        // The two runs differ only in --audio and the output folder. No bass parameter is set
        // here, so the result rests on their defaults.
        std::vector<std::string> args = kStillCube;
        args.insert(args.end(), {"--out", (dir / (audio ? "with" : "without")).string()});
        if (audio) args.insert(args.end(), {"--audio", kick.string()});
        const ToolRun run = render(args);
        ASSERT_EQ(run.exitCode, 0) << run.messages;
    }
    for (int i = 0; i < kFrames; ++i) {
        const std::string without = fileBytes(dir / "without" / frameName(i));
        // Two missing files would both read as empty and compare equal, so this check has to come
        // first.
        ASSERT_FALSE(without.empty()) << frameName(i);
        EXPECT_EQ(without, fileBytes(dir / "with" / frameName(i))) << frameName(i);
    }
}

}  // namespace
}  // namespace pl
