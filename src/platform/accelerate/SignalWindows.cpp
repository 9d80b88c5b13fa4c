#include "platform/accelerate/SignalWindows.h"

#include <cmath>
#include <numbers>

std::vector<float> hannWindow(std::size_t count, HannNormalization normalization) {
    // sqrt(8/3) makes the mean square of the window 1.
    const double factor = normalization == HannNormalization::normalized ? std::sqrt(8.0 / 3.0) * 0.5 : 0.5;
    std::vector<float> window(count);
    for (std::size_t i = 0; i < count; ++i) {
        window[i] = static_cast<float>(factor * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                              static_cast<double>(count))));
    }
    return window;
}

std::vector<float> hammingWindow(std::size_t count) {
    std::vector<float> window(count);
    for (std::size_t i = 0; i < count; ++i) {
        window[i] = static_cast<float>(0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                              static_cast<double>(count)));
    }
    return window;
}
