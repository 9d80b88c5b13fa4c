#include "platform/audio/CapturePacer.h"

#include <thread>

namespace {
// Further behind than this, the reader was away (paused): time starts again from now.
constexpr auto longestCatchUp = std::chrono::milliseconds(200);
} // namespace

CapturePacer::CapturePacer(CapturePace pace, int sampleRate) : pace_(pace), sampleRate_(sampleRate) {}

void CapturePacer::waitForFrames(std::size_t frames) {
    if (pace_ == CapturePace::asFastAsPossible || frames == 0) return;
    const auto now = Clock::now();
    if (!anchored_ || now - dueTime() > longestCatchUp) {
        anchor_ = now;
        framesSinceAnchor_ = 0;
        anchored_ = true;
    }
    framesSinceAnchor_ += frames;
    std::this_thread::sleep_until(dueTime());
}

CapturePacer::Clock::time_point CapturePacer::dueTime() const {
    const std::chrono::duration<double> elapsed(static_cast<double>(framesSinceAnchor_) / sampleRate_);
    return anchor_ + std::chrono::duration_cast<Clock::duration>(elapsed);
}
