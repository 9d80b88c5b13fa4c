#pragma once

#include <cstdint>

// A time as a rational number of seconds: value / timescale.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 1;

    double seconds() const { return timescale != 0 ? static_cast<double>(value) / timescale : 0.0; }
};

// A stretch of time from start, lasting duration.
struct CMTimeRange {
    CMTime start;
    CMTime duration;
};
