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
    if (averages_.size() < valueCount_)
        averages_.push_back(static_cast<float>(windowSum_ / static_cast<double>(samplesPerValue_)));
    windowSum_ = 0;
    windowFill_ = 0;
}

void WaveformReducer::process(const std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int magnitude = std::abs(static_cast<int>(samples[i]));
        windowSum_ += levelOfMagnitude_[static_cast<std::size_t>(magnitude)];
        if (++windowFill_ == samplesPerValue_) closeWindow();
    }
}

std::vector<float> WaveformReducer::finish() {
    if (averages_.size() < valueCount_) {
        // Zero samples fill the open window; every later window is silence through and through.
        if (windowFill_ > 0) {
            windowSum_ += static_cast<double>(samplesPerValue_ - windowFill_) * noiseFloor_;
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
