#pragma once

#include <cstddef>
#include <vector>

// Window coefficients for spectra, over n points (periodic form, cos(2πi/n)).
enum class HannNormalization { denormalized, normalized };

// 0.5 × (1 − cos(2πi/n)); normalised, scaled so that its mean square is 1.
std::vector<float> hannWindow(std::size_t count, HannNormalization normalization);
// 0.54 − 0.46 × cos(2πi/n).
std::vector<float> hammingWindow(std::size_t count);
