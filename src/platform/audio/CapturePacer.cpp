#include "platform/audio/CapturePacer.h"

#include "platform/foundation/Console.h"

#include <cstdio>
#include <thread>

CapturePacer::CapturePacer(CapturePace pace, int sampleRate) : pace_(pace), sampleRate_(sampleRate) {}

void CapturePacer::waitForFrames(std::size_t frames) {
    if (pace_ == CapturePace::asFastAsPossible || frames == 0) return;
    const auto now = Clock::now();
    const bool resumed = resumed_.exchange(false);
    if (!anchored_ || resumed || now - dueTime() > longestCatchUp) {
        if (anchored_ && !resumed) {
            const std::chrono::duration<double> lost = now - dueTime();
            char line[120];
            std::snprintf(line, sizeof line,
                          "The microphone was not read for a while: %.3f s of sound was lost", lost.count());
            consoleLog(line);
        }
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
