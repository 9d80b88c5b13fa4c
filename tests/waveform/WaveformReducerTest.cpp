#include "waveform/WaveformReducer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

std::vector<float> reduce(const std::vector<std::int16_t>& samples, std::size_t perValue, std::size_t count,
                          float floor = -50, std::size_t blockSize = 7) {
    WaveformReducer reducer(floor, perValue, count);
    for (std::size_t start = 0; start < samples.size(); start += blockSize)
        reducer.process(samples.data() + start, std::min(blockSize, samples.size() - start));
    return reducer.finish();
}

TEST(WaveformReducerTest, LevelsMapToTheValueScale) {
    struct Case {
        std::int16_t magnitude;
        float value;
    };
    // Full scale, -20 dB, -6 dB, below the floor, silence; both signs.
    for (const Case& test :
         {Case{32767, 0}, Case{3277, 0.4f}, Case{16384, 0.1204f}, Case{10, 1}, Case{0, 1}}) {
        std::vector<std::int16_t> samples(160);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(i % 2 ? test.magnitude : -test.magnitude);
        const auto values = reduce(samples, 16, 10);
        ASSERT_EQ(values.size(), 10u);
        for (float value : values)
            EXPECT_NEAR(value, test.value, 1e-3) << test.magnitude;
    }
    EXPECT_EQ(reduce({-32768}, 1, 1)[0], 0); // one past full scale clips to 0 dB
}

TEST(WaveformReducerTest, EachValueIsTheMeanLevelOfItsWindow) {
    // A window of full scale and silence averages 0 dB and -50 dB: 0.5.
    const auto values = reduce({32767, 0, 32767, 32767, 0, 0}, 2, 3);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0, 1}));
}

// Windows of lengths that are no multiple of the reducer's running sums, fed in blocks that cut them
// anywhere: the very same values every time, each the plain mean of its window's levels.
TEST(WaveformReducerTest, TheValuesDoNotDependOnTheBlockSizes) {
    std::vector<std::int16_t> samples(10007);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i * 2654435761u) >> 16);
    for (std::size_t perValue : {1u, 3u, 7u, 64u, 1001u}) {
        const std::size_t count = samples.size() / perValue;
        const auto inOneBlock = reduce(samples, perValue, count, -50, samples.size());
        for (std::size_t blockSize : {1u, 2u, 5u, 4096u})
            ASSERT_EQ(reduce(samples, perValue, count, -50, blockSize), inOneBlock)
                << perValue << " " << blockSize;
        for (std::size_t value = 0; value < count; ++value) {
            double sum = 0;
            for (std::size_t i = value * perValue; i < (value + 1) * perValue; ++i)
                sum += std::clamp(20 * std::log10(std::abs(samples[i]) / 32767.0), -50.0, 0.0);
            ASSERT_NEAR(inOneBlock[value], sum / static_cast<double>(perValue) / -50, 1e-6) << perValue;
        }
    }
}

TEST(WaveformReducerTest, MissingValuesAndAnOpenWindowAreCompletedWithSilence) {
    // 3 samples, 2 per value, 4 values: the third sample's window is half silence, the rest silent.
    EXPECT_EQ(reduce({32767, 32767, 32767}, 2, 4), (std::vector<float>{0, 0.5f, 1, 1}));
    EXPECT_EQ(reduce({}, 160, 1000), std::vector<float>(1000, 1.0f));
}

TEST(WaveformReducerTest, SamplesBeyondTheValuesAskedForAreDropped) {
    std::vector<std::int16_t> samples(1000, 32767);
    samples[0] = 0;
    const auto values = reduce(samples, 1, 2);
    EXPECT_EQ(values, (std::vector<float>{1, 0}));
}

TEST(WaveformReducerTest, AHigherNoiseFloorClipsSoonerAndKeepsTheScale) {
    std::vector<std::int16_t> samples(100, 1036); // -30 dB
    for (std::size_t i = 50; i < 100; ++i)
        samples[i] = 103; // -50 dB
    const auto values = reduce(samples, 50, 2, -30);
    EXPECT_NEAR(values[0], 1, 1e-3);
    EXPECT_EQ(values[1], 1);
}

} // namespace
