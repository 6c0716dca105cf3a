// The host's audio spectrum turned, once per frame, into the values the Bass
// and Audio parameters follow: a beat pulse, a bass envelope, a spectrum
// level, a hue offset that turns on beats, and a glitch seed that moves on
// beats and twelve times a second. Pure CPU code: a function of the spectrum,
// the time step and the scene time. No allocation.
#pragma once

#include <span>

namespace pl {

struct AudioAnalysis {
    // Read by the frame.
    float beatPulse = 0.0f;      // 1 on a beat, then falls to 1 % in 0.45 s
    float bassEnvelope = 0.0f;   // shaped bass: instant attack, falls to 2 % in 0.22 s
    float spectrumLevel = 0.0f;  // mean spectrum over its recent peak, smoothed
    float hueOffset = 0.0f;      // turns; whole turns change nothing
    float glitchSeed = 0.0f;     // [0, 1)

    // Running state.
    float bassPeak = 0.0f;       // slow-falling maximum of the raw bass
    float bassFloor = 0.0f;      // fast-falling minimum of the raw bass
    float spectrumPeak = 0.0f;   // slow-falling maximum of the mean spectrum
    float smoothedBass = 0.0f;   // shaped bass averaged over about 0.1 s
    float hueTarget = 0.0f;
    bool beat = false;           // a beat is in progress
    double lastBeatTime = -100.0;
    double nextGlitchTime = 0.0;

    // One frame. spectrum: the FFT buffer's values, low bins first; only the
    // first 32 count and missing ones are 0 (values that are not finite count
    // as 0 too). audioGain and bassColor: the Audio Gain and Bass Color values.
    void update(std::span<const float> spectrum, float dt, double sceneTime, float audioGain, float bassColor);
};

}  // namespace pl
