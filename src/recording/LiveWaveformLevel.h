#pragma once

#include "platform/uikit/CGGeometry.h"

// One tick of the recording screen's level meter. The input level (linear 0 to 1; -160 when nothing is
// captured) is held to 0.001...1 and compared with a running peak that sinks by 0.995 a tick (from full
// scale to the floor in about 12 s at 111 ticks a second): value = min(1, (level / peak)^0.2 × 0.9 + 0.08),
// 0.98 at the running peak, about 0.306 at a thousandth of it, never below 0.08. The live waveform takes
// the value as it is.
struct LiveWaveformLevel {
    float value;
    CGFloat runningPeak;
};

LiveWaveformLevel nextLiveWaveformLevel(float power, CGFloat runningPeak);
