#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <chrono>
#include <cstddef>

// Holds a generated source back to real time: after handing out frames it waits until a microphone would
// have captured them. A source read again after a long gap (a paused queue) starts a new time line
// instead of bursting to catch up.
class CapturePacer {
  public:
    CapturePacer(CapturePace pace, int sampleRate);

    // Call after each read with the number of frames it handed out.
    void waitForFrames(std::size_t frames);

  private:
    using Clock = std::chrono::steady_clock;
    // When the frames handed out since the anchor are due.
    Clock::time_point dueTime() const;

    CapturePace pace_;
    int sampleRate_;
    Clock::time_point anchor_;
    std::size_t framesSinceAnchor_ = 0;
    bool anchored_ = false;
};
