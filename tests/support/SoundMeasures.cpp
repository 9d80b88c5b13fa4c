#include "support/SoundMeasures.h"

#include "platform/accelerate/RealFFT.h"
#include "platform/accelerate/SignalWindows.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The first channel of the stretch as floats, full scale 1; empty when it does not fit.
std::vector<float> stretchOf(const std::vector<std::int16_t>& samples, int channels, int sampleRate,
                             double fromSeconds, double seconds) {
    const auto first = static_cast<std::size_t>(std::llround(fromSeconds * sampleRate));
    const auto count = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    const auto width = static_cast<std::size_t>(channels);
    EXPECT_LE((first + count) * width, samples.size())
        << "the sound is " << samples.size() / width << " frames long";
    if ((first + count) * width > samples.size() || count == 0) return {};
    std::vector<float> stretch(count);
    for (std::size_t index = 0; index < count; ++index)
        stretch[index] = static_cast<float>(samples[(first + index) * width]) / 32768.0f;
    return stretch;
}

} // namespace

double dominantFrequency(const std::vector<std::int16_t>& samples, int channels, int sampleRate,
                         double fromSeconds, double seconds) {
    auto stretch = stretchOf(samples, channels, sampleRate, fromSeconds, seconds);
    if (stretch.empty()) return 0;
    std::size_t size = 2;
    while (size * 2 <= stretch.size())
        size *= 2;
    stretch.resize(size);
    const auto window = hannWindow(size, HannNormalization::denormalized);
    for (std::size_t index = 0; index < size; ++index)
        stretch[index] *= window[index];
    auto fft = RealFFT::create(size);
    std::vector<float> real(size / 2);
    std::vector<float> imaginary(size / 2);
    fft->forward(stretch.data(), real.data(), imaginary.data());
    std::vector<double> magnitude(size / 2);
    for (std::size_t bin = 1; bin < size / 2; ++bin)
        magnitude[bin] = std::hypot(real[bin], imaginary[bin]);
    std::size_t peak = 1;
    for (std::size_t bin = 2; bin + 1 < size / 2; ++bin)
        if (magnitude[bin] > magnitude[peak]) peak = bin;
    double offset = 0;
    if (peak + 1 < size / 2) {
        const double left = magnitude[peak - 1], middle = magnitude[peak], right = magnitude[peak + 1];
        const double curvature = left - 2 * middle + right;
        if (curvature != 0) offset = 0.5 * (left - right) / curvature;
    }
    return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(size);
}

double levelDecibels(const std::vector<std::int16_t>& samples, int channels, int sampleRate,
                     double fromSeconds, double seconds) {
    const auto stretch = stretchOf(samples, channels, sampleRate, fromSeconds, seconds);
    double sum = 0;
    for (float sample : stretch)
        sum += static_cast<double>(sample) * sample;
    if (stretch.empty() || sum == 0) return -200;
    return 10 * std::log10(sum / static_cast<double>(stretch.size()));
}
