#include "recording/StoppedTime.h"

#include "recording/ProcessContinuations.h"

void StoppedTime::begin() {
    if (held_ == 0) continuationsSeen_ = processContinuations();
}

double StoppedTime::settle(double lateness) {
    const std::uint64_t continuations = processContinuations();
    std::uint64_t unpaired = continuations - continuationsSeen_;
    continuationsSeen_ = continuations;
    double leftOut = 0;
    if (held_ > 0) {
        // Every tick comes a little late, so a lateness is held nearly always. A continuation counted now
        // pairs with the lateness the stop made: the held one unless this one is longer (the stop came
        // after the last tick, not before it with its handler counting after it).
        if (unpaired > 0 && held_ >= lateness)
            --unpaired; // the process had been stopped: the held time stays out
        else
            leftOut -= held_; // only late: capture went on, and so does the clock
        held_ = 0;
    }
    if (lateness > 0) {
        leftOut += lateness;
        if (unpaired == 0) held_ = lateness;
    }
    return leftOut;
}
