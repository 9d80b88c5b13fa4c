#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reduces a stream of 16-bit samples to waveform values: every sample becomes its level in dB below full
// scale (20 × log10(|x| ∕ 32767)), clipped to [noise floor, 0]; the levels are averaged over windows of
// samplesPerValue consecutive samples; each average divided by the noise floor is one value, so 0 is full
// scale and 1 is at or below the floor. Memory is one window's running sums plus the values asked for.
//
// A window's levels are added in a few running sums, each sample to the sum of its place in the window,
// so the additions do not wait on one another; the values are the same whatever the block sizes.
//
// Protocol: process() the samples in any block sizes, then finish() once. The noise floor must be finite
// and below 0, samplesPerValue at least 1 (the analyzer checks both).
class WaveformReducer {
  public:
    WaveformReducer(float noiseFloorDecibelCutoff, std::size_t samplesPerValue, std::size_t valueCount);

    void process(const std::int16_t* samples, std::size_t count);
    // Completes the values still missing as if zero samples (silence) followed, and returns exactly
    // valueCount values; samples beyond them are dropped.
    std::vector<float> finish();

  private:
    static constexpr std::size_t runningSums = 4;

    // Adds count samples, all within the open window.
    void addToWindow(const std::int16_t* samples, std::size_t count);
    void closeWindow();

    float noiseFloor_;
    std::size_t samplesPerValue_;
    std::size_t valueCount_;
    // The clipped level of every magnitude 0...32768, so each sample costs one look-up.
    std::vector<float> levelOfMagnitude_;
    std::array<double, runningSums> windowSums_{};
    std::size_t windowFill_ = 0;
    std::vector<float> averages_;
};
