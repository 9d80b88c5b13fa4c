/*
 * Checks TempiFFT against signals whose spectra are known: a constant, sines that lie exactly on a
 * bin, and 440 Hz tones averaged into linear bands. Each test calls forwardTransform and then,
 * where needed, averageLinearBands before it reads magnitudes or band values. The last tests check
 * odd limits and short input, and a size that is no power of two.
 */
#include "waveform/TempiFFT.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

std::vector<float> sine(double frequency, double sampleRate, int count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / sampleRate));
    return samples;
}

// Index of the largest value; on a tie the first one wins, and an empty vector gives 0.
std::size_t loudest(const std::vector<float>& values) {
    return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

TEST(TempiFFTTest, AConstantInputWithoutWindowPutsAllEnergyInTheFirstBin) {
    TempiFFT fft(64, 1000);
    fft.forwardTransform(std::vector<float>(64, 0.5f));
    ASSERT_EQ(fft.magnitudes().size(), 32u);
    EXPECT_GT(fft.magnitudes()[0], 0);
    for (std::size_t k = 1; k < 32; ++k)
        EXPECT_NEAR(fft.magnitudes()[k], 0, 1e-6) << k;
    EXPECT_TRUE(fft.hasPerformedFFT());
}

TEST(TempiFFTTest, ASineOnABinFrequencyPeaksInThatBinThroughEveryWindow) {
    for (TempiFFTWindowType type :
         {TempiFFTWindowType::rectangular, TempiFFTWindowType::hann, TempiFFTWindowType::hamming}) {
        TempiFFT fft(1024, 8000);
        fft.windowType = type;
        // Each bin spans 8000 / 1024 = 7.8125 Hz, so 10 × 7.8125 = 78.125 Hz falls exactly on bin
        // 10, and no window may move the peak.
        fft.forwardTransform(sine(10 * 8000.0 / 1024, 8000, 1024));
        EXPECT_EQ(loudest(fft.magnitudes()), 10u) << static_cast<int>(type);
    }
}

TEST(TempiFFTTest, EightBandsOverAFullBlockAverage256BinsEach) {
    TempiFFT fft(4096, 44100);
    fft.windowType = TempiFFTWindowType::hann;
    fft.forwardTransform(sine(440, 44100, 4096));
    // 4096 samples give 2048 bins of 22050 / 2048 ≈ 10.77 Hz, so eight bands take 256 bins each;
    // the expected band frequency is that of the band's middle bin: 128 × 10.77 = 1378.125 Hz for
    // band 0.
    fft.averageLinearBands(8, 0, 22050);
    ASSERT_EQ(fft.numberOfBands(), 8);
    EXPECT_NEAR(fft.bandFrequencies()->front(), 128 * 22050.0 / 2048, 0.01);
    EXPECT_NEAR(*fft.bandMinFreq(), 1378.125, 0.01);
    EXPECT_NEAR(*fft.bandMaxFreq(), (7 * 256 + 128) * 22050.0 / 2048, 0.01);
    EXPECT_EQ(loudest(*fft.bandMagnitudes()), 0u); // 440 Hz lies in 0...2756 Hz
}

TEST(TempiFFTTest, A440HzToneFindsItsBand) {
    TempiFFT fft(4096, 16000);
    fft.windowType = TempiFFTWindowType::hann;
    fft.forwardTransform(sine(440, 16000, 4096));
    fft.averageLinearBands(80, 0, 8000); // 100 Hz wide
    // Bins here are 16000 / 4096 ≈ 3.9 Hz wide, and 440 Hz falls in band 4 (400 to 500 Hz), whose
    // middle is 450 Hz.
    const std::size_t band = loudest(*fft.bandMagnitudes());
    EXPECT_EQ(band, 4u);
    EXPECT_NEAR((*fft.bandFrequencies())[band], 450, 5);
}

TEST(TempiFFTTest, BrokenLimitsGiveValuesInsteadOfFailing) {
    EXPECT_FALSE(TempiFFTWindowTypeFromRawValue(3));
    EXPECT_EQ(TempiFFTWindowTypeFromRawValue(2), TempiFFTWindowType::hamming);
    // Every call below must still give vectors of the asked length, with no transform yet, with
    // three samples for a size of eight, or with 16 bands over only 4 bins.
    TempiFFT fft(8, 100);
    fft.averageLinearBands(4, 0, 50); // before any transform
    EXPECT_EQ(fft.bandMagnitudes()->size(), 4u);
    fft.forwardTransform({1, 2, 3});   // too short: padded
    fft.averageLinearBands(16, 0, 50); // more bands than bins
    EXPECT_EQ(fft.bandMagnitudes()->size(), 16u);
    fft.averageLinearBands(0, 0, 50);
    EXPECT_EQ(fft.numberOfBands(), 0);
    TempiFFT smallest(2, 100);
    smallest.forwardTransform({1, -1});
    EXPECT_EQ(smallest.magnitudes().size(), 1u);
    EXPECT_FLOAT_EQ(smallest.magnitudes()[0], 16); // Nyquist term 2 × 2, squared
}

using TempiFFTDeathTest = testing::Test;

TEST(TempiFFTDeathTest, ASizeThatIsNoPowerOfTwoStopsTheProgram) {
    // The message of each failure must contain "power of two".
    EXPECT_DEATH(TempiFFT(1000, 44100), "power of two");
    EXPECT_DEATH(TempiFFT(1, 44100), "power of two");
}

} // namespace
