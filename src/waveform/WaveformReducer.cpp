#include "waveform/WaveformReducer.h"

#include <algorithm>
#include <cmath>

WaveformReducer::WaveformReducer(float noiseFloorDecibelCutoff, std::size_t samplesPerValue,
                                 std::size_t valueCount)
    : noiseFloor_(noiseFloorDecibelCutoff), samplesPerValue_(std::max<std::size_t>(samplesPerValue, 1)),
      valueCount_(valueCount), levelOfMagnitude_(32769) {
    for (std::size_t magnitude = 0; magnitude < levelOfMagnitude_.size(); ++magnitude) {
        // 0 gives minus infinity, which the clip turns into the floor.
        const float level = 20.0f * std::log10(static_cast<float>(magnitude) / 32767.0f);
        levelOfMagnitude_[magnitude] = std::clamp(level, noiseFloor_, 0.0f);
    }
    averages_.reserve(valueCount_);
}

void WaveformReducer::closeWindow() {
    const double windowSum = (windowSums_[0] + windowSums_[1]) + (windowSums_[2] + windowSums_[3]);
    if (averages_.size() < valueCount_)
        averages_.push_back(static_cast<float>(windowSum / static_cast<double>(samplesPerValue_)));
    windowSums_.fill(0);
    windowFill_ = 0;
}

void WaveformReducer::process(const std::int16_t* samples, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = std::min(count, samplesPerValue_ - windowFill_);
        addToWindow(samples, taken);
        samples += taken;
        count -= taken;
        if (windowFill_ == samplesPerValue_) closeWindow();
    }
}

void WaveformReducer::addToWindow(const std::int16_t* samples, std::size_t count) {
    const float* levels = levelOfMagnitude_.data();
    const auto levelOf = [levels](std::int16_t sample) {
        return static_cast<double>(levels[std::abs(static_cast<int>(sample))]);
    };
    std::size_t index = 0;
    for (; index < count && (windowFill_ + index) % runningSums != 0; ++index)
        windowSums_[(windowFill_ + index) % runningSums] += levelOf(samples[index]);
    // The sums in locals for the bulk of the samples, so they stay in registers.
    static_assert(runningSums == 4);
    double sum0 = windowSums_[0], sum1 = windowSums_[1], sum2 = windowSums_[2], sum3 = windowSums_[3];
    for (; index + runningSums <= count; index += runningSums) {
        sum0 += levelOf(samples[index]);
        sum1 += levelOf(samples[index + 1]);
        sum2 += levelOf(samples[index + 2]);
        sum3 += levelOf(samples[index + 3]);
    }
    windowSums_ = {sum0, sum1, sum2, sum3};
    for (; index < count; ++index)
        windowSums_[(windowFill_ + index) % runningSums] += levelOf(samples[index]);
    windowFill_ += count;
}

std::vector<float> WaveformReducer::finish() {
    if (averages_.size() < valueCount_) {
        // Zero samples fill the open window; every later window is silence through and through.
        if (windowFill_ > 0) {
            windowSums_[0] += static_cast<double>(samplesPerValue_ - windowFill_) * noiseFloor_;
            closeWindow();
        }
        averages_.resize(valueCount_, noiseFloor_);
    }
    std::vector<float> values;
    values.reserve(valueCount_);
    for (float average : averages_)
        values.push_back(average / noiseFloor_);
    return values;
}
