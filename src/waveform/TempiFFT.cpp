/*
 * Computes the power spectrum of one block with a real FFT and groups its bins into linear bands.
 * forwardTransform fits the input to size, applies the window, transforms into a reused
 * split-complex buffer and stores halfSize squared magnitudes; averageLinearBands reads those
 * magnitudes, so it gives nonzero bands only after a transform.
 */
#include "waveform/TempiFFT.h"

#include "platform/accelerate/SignalWindows.h"
#include "platform/foundation/Precondition.h"

#include <algorithm>
#include <bit>
#include <cmath>

std::optional<TempiFFTWindowType> TempiFFTWindowTypeFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<TempiFFTWindowType>(rawValue);
}

TempiFFT::TempiFFT(int size, float sampleRate)
    : size_(size), sampleRate_(sampleRate), halfSize_(size / 2),
      log2Size_(size > 0 ? std::bit_width(static_cast<unsigned>(size)) - 1 : 0),
      fftSetup_(size > 0 ? RealFFT::create(static_cast<std::size_t>(size)) : nullptr) {
    // A size of 0 or less never creates the setup, so it stops here as well.
    precondition(fftSetup_ != nullptr, "TempiFFT size must be a power of two of at least 2");
}

void TempiFFT::forwardTransform(const std::vector<float>& input) {
    std::vector<float> samples(input);
    // Shorter input is padded with zeros and longer input truncated to size.
    samples.resize(static_cast<std::size_t>(size_), 0.0f);
    if (windowType != TempiFFTWindowType::rectangular) {
        if (window_.empty()) {
            window_ = windowType == TempiFFTWindowType::hann
                          ? hannWindow(samples.size(), HannNormalization::normalized)
                          : hammingWindow(samples.size());
        }
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] *= window_[i];
    }
    if (!complexBuffer_) {
        const auto half = static_cast<std::size_t>(halfSize_);
        complexBuffer_ = SplitComplex{std::vector<float>(half), std::vector<float>(half)};
    }
    auto& [real, imaginary] = *complexBuffer_;
    fftSetup_->forward(samples.data(), real.data(), imaginary.data());
    magnitudes_.resize(static_cast<std::size_t>(halfSize_));
    for (std::size_t k = 0; k < magnitudes_.size(); ++k)
        magnitudes_[k] = real[k] * real[k] + imaginary[k] * imaginary[k];
    hasPerformedFFT_ = true;
}

void TempiFFT::averageLinearBands(int count, float lowFrequency, float highFrequency) {
    const int bands = std::max(count, 0);
    numberOfBands_ = bands;
    bandMagnitudes_ = std::vector<float>(static_cast<std::size_t>(bands), 0.0f);
    bandFrequencies_ = std::vector<float>(static_cast<std::size_t>(bands), 0.0f);
    bandMinFreq_.reset();
    bandMaxFreq_.reset();
    // Before any transform there are no bins, so the bands stay zero and the band limits stay
    // empty.
    const auto binCount = static_cast<long>(magnitudes_.size());
    const float nyquist = sampleRate_ / 2;
    if (bands == 0 || binCount == 0 || !(nyquist > 0)) return;

    auto binOf = [&](float frequency) {
        // With 2048 bins and Nyquist 22050 Hz, 11025 Hz maps to bin 1024; results are clamped to 0
        // through binCount and NaN becomes 0.
        const double bin =
            std::floor(static_cast<double>(frequency) * static_cast<double>(binCount) / nyquist);
        return std::isfinite(bin) ? static_cast<long>(std::clamp(bin, 0.0, static_cast<double>(binCount)))
                                  : 0L;
    };
    const long low = binOf(lowFrequency);
    const long high = binOf(std::min(highFrequency, nyquist));
    const float width = static_cast<float>(high - low) / static_cast<float>(bands);
    // Four bands over bins 0 to 2048 are 512 bins wide; band 1 spans 512 to 1024 and is placed at
    // bin 768, about 8268.75 Hz.
    for (int k = 0; k < bands; ++k) {
        const long start = low + static_cast<long>(std::floor(width * static_cast<float>(k)));
        const long end = low + static_cast<long>(std::floor(width * static_cast<float>(k + 1)));
        float magnitude = 0;
        // When bands outnumber bins a band can be empty; it takes the single bin at start, or 0
        // past the last bin.
        if (start >= end) {
            if (start < binCount) magnitude = magnitudes_[static_cast<std::size_t>(start)];
        } else {
            const long last = std::min(end, binCount);
            double sum = 0;
            for (long i = start; i < last; ++i)
                sum += magnitudes_[static_cast<std::size_t>(i)];
            magnitude = static_cast<float>(sum / static_cast<double>(end - start));
        }
        (*bandMagnitudes_)[static_cast<std::size_t>(k)] = magnitude;
        (*bandFrequencies_)[static_cast<std::size_t>(k)] = static_cast<float>(
            static_cast<double>(start + end) / 2 * nyquist / static_cast<double>(binCount));
    }
    bandMinFreq_ = bandFrequencies_->front();
    bandMaxFreq_ = bandFrequencies_->back();
}
