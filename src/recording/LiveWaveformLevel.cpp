#include "recording/LiveWaveformLevel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr CGFloat floorLevel = 0.001;
constexpr CGFloat peakFallPerTick = 0.995;
} // namespace

LiveWaveformLevel nextLiveWaveformLevel(float power, CGFloat runningPeak) {
    const CGFloat level = std::max(std::min(static_cast<CGFloat>(power), CGFloat{1}), floorLevel);
    const CGFloat peak = std::max(level, runningPeak * peakFallPerTick);
    const CGFloat value = std::min(CGFloat{1}, std::pow(level / peak, 0.2) * 0.9 + 0.08);
    return LiveWaveformLevel{static_cast<float>(value), peak};
}
