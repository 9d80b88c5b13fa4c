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
        if (unpaired > 0)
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
