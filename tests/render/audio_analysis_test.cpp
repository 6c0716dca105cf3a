#include "render/audio_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace pl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

using Spectrum = std::array<float, 32>;

// A spectrum whose three bass bins read bass and whose other bins read rest.
Spectrum spectrumOf(float bass, float rest = 0.1f) {
    Spectrum s;
    s.fill(rest);
    s[0] = s[1] = s[2] = bass;
    return s;
}

// Runs the analysis at 60 frames a second over seconds of sound; returns the
// scene times of the frames that started a beat.
std::vector<double> beatTimes(AudioAnalysis& audio, double seconds, const std::function<Spectrum(double)>& sound,
                              float gain = 0.5f, double start = 0.0) {
    std::vector<double> beats;
    double time = start;
    for (int frame = 0; time < start + seconds; ++frame) {
        time = start + (frame + 1) * static_cast<double>(kDt);
        audio.update(sound(time), kDt, time, gain, 0.0f);
        if (audio.lastBeatTime == time) beats.push_back(time);
    }
    return beats;
}

// A kick of 0.1 s at each of the given times; no bass between them.
std::function<Spectrum(double)> kicksAt(std::vector<double> times) {
    return [times](double t) {
        for (double k : times)
            if (t >= k && t < k + 0.1) return spectrumOf(0.9f);
        return spectrumOf(0.0f);
    };
}

TEST(AudioAnalysis, BeatsFollowTheKicksAndNothingElse) {
    struct Case {
        const char* name;
        std::function<Spectrum(double)> sound;
        double seconds;
        std::vector<double> kicks;  // a beat within a frame of each, and no other
    };
    const Case cases[] = {
        {"a kick every 0.5 s", kicksAt({0.25, 0.75, 1.25, 1.75}), 2.0, {0.25, 0.75, 1.25, 1.75}},
        {"a steady tone: one beat at its start", [](double t) { return spectrumOf(t >= 0.5 ? 0.8f : 0.0f); }, 4.0,
         {0.5}},
        {"silence", [](double) { return spectrumOf(0.0f, 0.0f); }, 2.0, {}},
        {"two hits 0.1 s apart are one beat", kicksAt({0.5, 0.6}), 1.5, {0.5}},
        {"two hits 0.13 s apart are two", [](double t) {
             return spectrumOf((t >= 0.5 && t < 0.55) || (t >= 0.63 && t < 0.68) ? 0.9f : 0.0f);
         }, 1.5, {0.5, 0.63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioAnalysis audio;
        const std::vector<double> beats = beatTimes(audio, c.seconds, c.sound);
        ASSERT_EQ(beats.size(), c.kicks.size());
        for (size_t i = 0; i < beats.size(); ++i) EXPECT_NEAR(beats[i], c.kicks[i], 1.5 * kDt);
    }
}

TEST(AudioAnalysis, PulseAndEnvelopeDecayAtTheirRatesAndSilenceSettlesEverything) {
    AudioAnalysis audio;
    beatTimes(audio, 0.5, kicksAt({0.3}));  // ends 0.2 s after the kick started
    AudioAnalysis after = audio;
    ASSERT_GT(after.beatPulse, 0.0f);
    // Over 0.45 s without a beat the pulse falls to 1 %; over 0.22 s the envelope to 2 %.
    const float pulse = after.beatPulse;
    for (int i = 0; i < 27; ++i) after.update(spectrumOf(0.0f, 0.0f), kDt, 0.5 + (i + 1) * kDt, 0.5f, 0.0f);
    EXPECT_NEAR(after.beatPulse / pulse, 0.01f, 1e-4f);
    AudioAnalysis envelope;
    envelope.bassEnvelope = 1.0f;
    for (int i = 0; i < 33; ++i) envelope.update(spectrumOf(0.0f, 0.0f), 1.0f / 150.0f, i / 150.0, 0.5f, 0.0f);
    EXPECT_NEAR(envelope.bassEnvelope, 0.02f, 1e-4f);

    // Long silence: everything to 0.
    for (int i = 0; i < 600; ++i) after.update({}, kDt, 1.0 + i * kDt, 0.5f, 0.0f);
    EXPECT_LT(after.beatPulse, 1e-6f);
    EXPECT_LT(after.bassEnvelope, 1e-6f);
    EXPECT_LT(after.spectrumLevel, 1e-3f);
}

TEST(AudioAnalysis, BassColourTurnsTheHueOnlyOnBeatsAndEasesBackToAWholeTurn) {
    AudioAnalysis audio;
    double time = 0.0;
    auto run = [&](double seconds, const std::function<Spectrum(double)>& sound, float bassColor) {
        for (double end = time + seconds; time < end;) {
            time += kDt;
            audio.update(sound(time), kDt, time, 0.5f, bassColor);
        }
    };
    run(0.5, kicksAt({}), 1.0f);
    EXPECT_EQ(audio.hueTarget, 0.0f) << "no beat, no turn";
    run(0.5, kicksAt({0.6}), 1.0f);
    EXPECT_NEAR(audio.hueTarget, 0.5f, 1e-6f) << "0.12 + 0.38 turns per beat at Bass Color 1";
    EXPECT_NEAR(audio.hueOffset, 0.5f, 0.01f) << "eased nearly there within 0.4 s";
    run(0.5, kicksAt({1.1}), 0.25f);
    EXPECT_NEAR(audio.hueTarget, 0.5f + 0.215f, 1e-6f);
    // Bass Color 0: back to the nearest whole turn, so no visible shift.
    run(1.0, kicksAt({1.6}), 0.0f);
    EXPECT_EQ(audio.hueTarget, 1.0f);
    EXPECT_NEAR(audio.hueOffset, 1.0f, 1e-4f);
}

TEST(AudioAnalysis, GlitchSeedStepsTwelveTimesASecondAndOnBeats) {
    // Scene times at which the seed stepped over a second at 60 frames.
    auto stepTimes = [](const std::function<Spectrum(double)>& sound, double& beatAt) {
        AudioAnalysis audio;
        std::vector<double> times;
        for (int frame = 1; frame <= 60; ++frame) {
            const double time = frame / 60.0;
            const float before = audio.glitchSeed;
            audio.update(sound(time), kDt, time, 0.5f, 0.0f);
            if (audio.lastBeatTime == time) beatAt = time;
            if (audio.glitchSeed != before) {
                times.push_back(time);
                EXPECT_NEAR(std::fmod(before + 0.618034f, 1.0f), audio.glitchSeed, 1e-6f);
            }
        }
        return times;
    };
    double beatAt = -1.0;
    const std::vector<double> steady = stepTimes(kicksAt({}), beatAt);
    ASSERT_GE(steady.size(), 10u);
    EXPECT_EQ(steady.front(), 1.0 / 60.0) << "the first frame steps";
    for (size_t i = 1; i < steady.size(); ++i) {
        EXPECT_GE(steady[i] - steady[i - 1], 1.0 / 12.0 - 1e-9) << i;
        EXPECT_LE(steady[i] - steady[i - 1], 1.0 / 12.0 + 1.0 / 60.0 + 1e-9) << i;
    }
    // A beat steps it on its own frame, between two timed steps.
    const std::vector<double> withBeat = stepTimes(kicksAt({0.51}), beatAt);
    ASSERT_GT(beatAt, 0.5);
    const auto at = std::find(withBeat.begin(), withBeat.end(), beatAt);
    ASSERT_NE(at, withBeat.end());
    EXPECT_LT(beatAt - *(at - 1), 1.0 / 12.0 - 1e-9) << "sooner than the clock would have";

    // Time going back (a host that jumps back) steps it at once.
    AudioAnalysis audio;
    audio.update({}, kDt, 10.0, 0.5f, 0.0f);
    const float seed = audio.glitchSeed;
    audio.update({}, kDt, 2.0, 0.5f, 0.0f);
    EXPECT_NE(audio.glitchSeed, seed);
}

TEST(AudioAnalysis, ShortOrBrokenSpectraCountAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    AudioAnalysis shortSpectrum, broken;
    const float two[2] = {0.9f, 0.9f};
    const float bad[3] = {nan, inf, 0.9f};
    shortSpectrum.update(two, kDt, kDt, 0.5f, 0.0f);
    broken.update(bad, kDt, kDt, 0.5f, 0.0f);
    for (const AudioAnalysis* a : {&shortSpectrum, &broken}) {
        EXPECT_TRUE(std::isfinite(a->bassEnvelope) && std::isfinite(a->spectrumLevel));
        EXPECT_NEAR(a->bassPeak, a == &shortSpectrum ? 0.6f : 0.3f, 1e-6f);
    }
}

}  // namespace
}  // namespace pl
