#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <atomic>
#include <chrono>
#include <cstddef>

// Holds a generated source back to real time, as a microphone's samples keep the wall clock: after handing
// out frames it waits until a microphone would have captured them. A reader up to longestCatchUp behind
// catches up (a sound card's buffer holds that much); one further behind starts a new time line, as a
// sound card that overran does: the sound of that gap is lost, and one console line says how much. After a
// pause (readingResumes) the new time line starts without a word: nobody asked for that sound.
class CapturePacer {
  public:
    // How far behind a reader may fall and still catch up.
    static constexpr std::chrono::milliseconds longestCatchUp{200};

    CapturePacer(CapturePace pace, int sampleRate);

    // Call after each read with the number of frames it handed out.
    void waitForFrames(std::size_t frames);
    // The reader comes back from a pause: the next read starts a new time line, and no sound was lost.
    void readingResumes() { resumed_ = true; }

  private:
    using Clock = std::chrono::steady_clock;
    // When the frames handed out since the anchor are due.
    Clock::time_point dueTime() const;

    CapturePace pace_;
    int sampleRate_;
    Clock::time_point anchor_;
    std::size_t framesSinceAnchor_ = 0;
    bool anchored_ = false;
    std::atomic<bool> resumed_ = false;
};
