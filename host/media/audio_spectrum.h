// The 32-band spectrum a VJ host hands the plug-in's FFT buffer before a frame,
// computed from a decoded clip (host/media/audio_clip.h) at a given time.
//
// The window ENDS at the time: it holds what a live host has heard by then.
// 4096 samples at 48 kHz (85 ms), Hann, samples before 0 or after the end of
// the clip counting as 0; one real FFT (FFTW, planned once with FFTW_ESTIMATE
// so the same samples always give the same values).
//
// Bands: 0..2 cover 30-60, 60-100 and 100-150 Hz, where kick drums and bass
// lines sit; bands 3..31 split 150 Hz .. 16 kHz into 29 bands of equal ratio
// (x1.175 each). A band holds the FFT bins whose centre frequency f has
// low <= f < high; a band narrower than a bin would take the bin nearest its
// geometric centre (none is at this size and rate).
//
// Value: the band's largest bin magnitude, scaled by 2 / sum(window) so that a
// full-scale sine on a bin centre reads 1 (0 dBFS), then in decibels mapped
// linearly from -60 dBFS -> 0 to 0 dBFS -> 1, clamped to 0..1.
//
// [one thread] FFTW's planner is not thread-safe: make spectra on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace pl::host {

inline constexpr int kSpectrumBands = 32;
inline constexpr int kSpectrumWindow = 4096;

// The 33 band edges in Hz, low to high: band b is [edges[b], edges[b + 1]).
const std::array<double, kSpectrumBands + 1>& spectrumBandEdges();

class AudioSpectrum {
public:
    using Bands = std::array<float, kSpectrumBands>;

    // Plans the FFT and sets the buffers up; sampleRate is the clip's rate.
    explicit AudioSpectrum(int sampleRate);
    ~AudioSpectrum();
    AudioSpectrum(const AudioSpectrum&) = delete;
    AudioSpectrum& operator=(const AudioSpectrum&) = delete;

    // The bands of the window that ends at `seconds` (mono samples at the rate
    // given above). Allocates nothing; the answer stays valid until the next call.
    const Bands& bandsAt(std::span<const float> samples, double seconds);

private:
    struct Fftw;
    std::unique_ptr<Fftw> fftw_;
    int sampleRate_;
    std::vector<double> window_;
    // FFT bins of each band: [first, last).
    std::array<std::pair<size_t, size_t>, kSpectrumBands> bins_{};
    double scale_ = 0.0;  // bin magnitude -> sine amplitude
    Bands bands_{};
};

}  // namespace pl::host
