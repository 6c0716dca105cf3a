/*
 * Measures how loud each frequency band of a clip is at a given moment. The constructor does the
 * work that can be done once: the FFT plan, the window weights, the scale and each band's bin
 * range. bandsAt then copies the weighted samples into the plan's input, runs it and reduces each
 * range of bins to one value. Input, output and result buffers are reused from call to call, so
 * one object serves one call at a time.
 */
#include "host/media/audio_spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace pl::host {

// FFTW's buffers (its own allocation, aligned for its SIMD code) and the plan over them.
struct AudioSpectrum::Fftw {
    double* input = nullptr;
    fftw_complex* output = nullptr;
    fftw_plan plan = nullptr;

    Fftw() {
        input = fftw_alloc_real(kSpectrumWindow);
        // A real transform of N samples yields N / 2 + 1 bins, 2049 here, from 0 Hz to half the
        // sample rate.
        output = fftw_alloc_complex(kSpectrumWindow / 2 + 1);
        // FFTW_ESTIMATE: no timing runs, so the plan and the values it gives are the same every run.
        if (input != nullptr && output != nullptr)
            plan = fftw_plan_dft_r2c_1d(kSpectrumWindow, input, output, FFTW_ESTIMATE);
    }
    ~Fftw() {
        if (plan != nullptr) fftw_destroy_plan(plan);
        fftw_free(output);
        fftw_free(input);
    }
    // A copy would free the same plan and buffers twice.
    Fftw(const Fftw&) = delete;
    Fftw& operator=(const Fftw&) = delete;
};

const std::array<double, kSpectrumBands + 1>& spectrumBandEdges() {
    static const std::array<double, kSpectrumBands + 1> edges = [] {
        std::array<double, kSpectrumBands + 1> e{30.0, 60.0, 100.0};
        constexpr int kFirstLog = 3, kLogBands = kSpectrumBands - kFirstLog;
        constexpr double kLow = 150.0, kHigh = 16000.0;
        // With i = 0 this writes edge 3 as 150 Hz, closing band 2; i = 29 writes the last edge.
        for (int i = 0; i <= kLogBands; ++i) e[kFirstLog + i] = kLow * std::pow(kHigh / kLow, double(i) / kLogBands);
        e[kSpectrumBands] = kHigh;  // exactly, whatever pow rounds to
        return e;
    }();
    return edges;
}

AudioSpectrum::AudioSpectrum(int sampleRate)
    : fftw_(std::make_unique<Fftw>()), sampleRate_(sampleRate), window_(kSpectrumWindow) {
    // The plan is also null when a buffer could not be allocated, so this one test covers all
    // three.
    if (fftw_->plan == nullptr) throw std::bad_alloc();
    // Periodic Hann: its sum is exactly half the window.
    double sum = 0.0;
    for (int i = 0; i < kSpectrumWindow; ++i) {
        window_[i] = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / kSpectrumWindow));
        sum += window_[i];
    }
    // A full-scale sine on a bin centre has magnitude sum / 2. The sum is 2048, so it reads 1024 *
    // 2 / 2048 = 1.
    scale_ = 2.0 / sum;

    const double binHz = double(sampleRate) / kSpectrumWindow;
    const size_t lastBin = kSpectrumWindow / 2;
    const auto& edges = spectrumBandEdges();
    for (int b = 0; b < kSpectrumBands; ++b) {
        // Rounding both edges up gives neighbouring bands a shared boundary without overlap. At 48
        // kHz a bin is 11.72 Hz wide: 30-60 Hz gives 2.56 and 5.12, so bins 3 to 5. The limits
        // keep reads inside the FFT output.
        size_t first = std::min(size_t(std::ceil(edges[b] / binHz)), lastBin);
        size_t last = std::min(size_t(std::ceil(edges[b + 1] / binHz)), lastBin + 1);
        if (first >= last) {
            first = std::min(size_t(std::lround(std::sqrt(edges[b] * edges[b + 1]) / binHz)), lastBin);
            last = first + 1;
        }
        bins_[b] = {first, last};
    }
}

AudioSpectrum::~AudioSpectrum() = default;

const AudioSpectrum::Bands& AudioSpectrum::bandsAt(std::span<const float> samples, double seconds) {
    // The window is [end - size, end): `end` is the first sample not yet heard.
    const auto count = static_cast<long long>(samples.size());
    // start is negative early in the clip: at 0.05 s and 48 kHz, end is 2400 and start -1696, so
    // samples 0 to 2399 land in input[1696] to input[4095].
    const long long end = std::llround(seconds * sampleRate_), start = end - kSpectrumWindow;
    const long long from = std::clamp(start, 0LL, count), to = std::clamp(end, 0LL, count);
    // No overlap with the clip: it is empty, the time is at or before 0, or the window starts past
    // the end.
    if (from >= to) {
        bands_.fill(0.0f);
        return bands_;
    }
    double* input = fftw_->input;
    // Clears what the previous call left in slots this window does not cover.
    std::fill(input, input + kSpectrumWindow, 0.0);
    for (long long i = from; i < to; ++i) input[i - start] = samples[size_t(i)] * window_[size_t(i - start)];
    fftw_execute(fftw_->plan);

    const fftw_complex* output = fftw_->output;
    for (int b = 0; b < kSpectrumBands; ++b) {
        double peak = 0.0;  // squared magnitude
        for (size_t k = bins_[b].first; k < bins_[b].second; ++k)
            peak = std::max(peak, output[k][0] * output[k][0] + output[k][1] * output[k][1]);
        const double amplitude = std::sqrt(peak) * scale_;
        // Avoids the logarithm of zero; -1000 dB clamps to 0 below. An amplitude of 0.1 is -20 dB
        // and gives 40 / 60 = 0.67.
        const double decibels = amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -1000.0;
        bands_[b] = float(std::clamp((decibels + 60.0) / 60.0, 0.0, 1.0));
    }
    return bands_;
}

}  // namespace pl::host
