#pragma once

#include "platform/accelerate/RealFFT.h"

#include <memory>
#include <optional>
#include <vector>

enum class TempiFFTWindowType { rectangular = 0, hann = 1, hamming = 2 };

// The window type of a raw value: 0, 1 and 2 only.
std::optional<TempiFFTWindowType> TempiFFTWindowTypeFromRawValue(int rawValue);

// The magnitude spectrum of one block of samples, and its average over equally wide frequency bands.
//
// Protocol: set windowType, then forwardTransform() with exactly size samples, then
// averageLinearBands(). Outside its limits (another input length, more bands than bins, no transform
// yet) it pads, clamps or yields zeros instead of failing.
class TempiFFT {
  public:
    // size must be a power of two of at least 2; anything else stops the program.
    TempiFFT(int size, float sampleRate);

    int size() const { return size_; }
    float sampleRate() const { return sampleRate_; }
    int halfSize() const { return halfSize_; }
    int log2Size() const { return log2Size_; }
    TempiFFTWindowType windowType = TempiFFTWindowType::rectangular;

    // halfSize squared magnitudes after a transform; empty before.
    const std::vector<float>& magnitudes() const { return magnitudes_; }
    bool hasPerformedFFT() const { return hasPerformedFFT_; }

    int numberOfBands() const { return numberOfBands_; }
    const std::optional<std::vector<float>>& bandMagnitudes() const { return bandMagnitudes_; }
    const std::optional<std::vector<float>>& bandFrequencies() const { return bandFrequencies_; }
    std::optional<float> bandMinFreq() const { return bandMinFreq_; }
    std::optional<float> bandMaxFreq() const { return bandMaxFreq_; }

    void forwardTransform(const std::vector<float>& input);
    void averageLinearBands(int count, float lowFrequency, float highFrequency);

  private:
    int size_;
    float sampleRate_;
    int halfSize_;
    int log2Size_;
    std::vector<float> magnitudes_;
    std::optional<std::vector<float>> bandMagnitudes_;
    std::optional<std::vector<float>> bandFrequencies_;
    int numberOfBands_ = 0;
    std::optional<float> bandMinFreq_;
    std::optional<float> bandMaxFreq_;
    // Built on first use for the window type in force then; later changes of type do not rebuild it.
    std::vector<float> window_;
    std::unique_ptr<RealFFT> fftSetup_;
    bool hasPerformedFFT_ = false;
    // The transform's working buffer: halfSize real and halfSize imaginary parts, made on first use.
    struct SplitComplex {
        std::vector<float> real;
        std::vector<float> imaginary;
    };
    std::optional<SplitComplex> complexBuffer_;
};
