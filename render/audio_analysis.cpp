#include "render/audio_analysis.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

constexpr size_t kBins = 32;

float binAt(std::span<const float> spectrum, size_t i) {
    if (i >= spectrum.size()) return 0.0f;
    // A host that sends NaN or infinity would poison every running value for good.
    return std::isfinite(spectrum[i]) ? spectrum[i] : 0.0f;
}

}  // namespace

void AudioAnalysis::update(std::span<const float> spectrum, float dt, double sceneTime, float audioGain,
                           float bassColor) {
    // 1. Spectrum: the three lowest bins are the bass.
    const float bass = (binAt(spectrum, 0) + binAt(spectrum, 1) + binAt(spectrum, 2)) / 3.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < kBins; ++i) sum += binAt(spectrum, i);
    const float mean = sum / static_cast<float>(kBins);

    // 2. Bass range: the peak halves every 1.5 s, the floor rises slowly and falls at once.
    bassPeak = std::max(bassPeak * std::exp2(-dt / 1.5f), bass);
    bassFloor = std::min(bassFloor + std::min(dt, 1.0f) * (bass - bassFloor), bass);

    // 3. Bass within its range, shaped by the gain: 0 squares it, 1 takes its root.
    const float range = bassPeak - bassFloor;
    const float n = range > 0.04f ? std::clamp((bass - bassFloor) / range, 0.0f, 1.0f) : 0.0f;
    const float g = std::clamp(audioGain, 0.0f, 1.0f);
    const float w = std::pow(n, 2.0f - 1.5f * g);

    // 4. Spectrum peak and bass envelope.
    spectrumPeak = std::max(spectrumPeak * std::exp2(-dt / 3.0f), mean);
    bassEnvelope = std::max(bassEnvelope * std::pow(0.02f, dt / 0.22f), w);

    // 5. Level and smoothed bass.
    const float level = spectrumPeak > 0.02f ? std::min(mean / spectrumPeak, 1.0f) : 0.0f;
    smoothedBass += std::min(dt / 0.1f, 1.0f) * (w - smoothedBass);
    spectrumLevel += std::min(8.0f * dt, 1.0f) * (level - spectrumLevel);

    // 6. Beats: the bass rising well above its own recent average, at most one
    // per 0.12 s, with hysteresis before the next.
    const float onset = w - smoothedBass;
    const float threshold = 0.45f - 0.3f * g;
    bool beatNow = false;
    if (!beat && onset > threshold && sceneTime - lastBeatTime > 0.12) {
        beatNow = true;
        beat = true;
        lastBeatTime = sceneTime;
        beatPulse = 1.0f;
        if (bassColor > 0.001f) hueTarget += 0.38f * bassColor + 0.12f;
    } else if (beat && onset < 0.4f * threshold) {
        beat = false;
    }
    if (!beatNow) beatPulse *= std::pow(0.01f, dt / 0.45f);
    if (bassColor <= 0.001f) hueTarget = std::round(hueOffset);  // ease back to the colour's own hue

    // 7. Hue, kept small: whole turns change nothing.
    hueOffset += std::min(10.0f * dt, 1.0f) * (hueTarget - hueOffset);
    if (hueOffset > 8.0f && hueTarget > 8.0f) {
        hueOffset -= 8.0f;
        hueTarget -= 8.0f;
    }

    // 8. Glitch seed: steps by the golden ratio on beats and twelve times a second.
    if (beatNow || sceneTime >= nextGlitchTime || nextGlitchTime - 1.0 > sceneTime) {
        const float next = glitchSeed + 0.618034f;
        glitchSeed = next - std::floor(next);
        nextGlitchTime = sceneTime + 1.0 / 12.0;
    }
}

}  // namespace pl
