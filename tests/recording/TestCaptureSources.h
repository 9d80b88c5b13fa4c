#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The first frames of a 440 Hz tone at 16 kHz, as the tone source hands them out.
std::vector<std::int16_t> toneFrames(std::size_t frames);

// Frame n holds n modulo 32,768, as fast as it is read, so a lost or repeated frame shows; produced
// counts what it has handed out, across every source the factory made. It wakes the main run loop
// about once per chunk, so a test waiting for chunks looks at once.
AudioCaptureSourceFactory countingSourceFactory(std::shared_ptr<std::atomic<std::uint64_t>> produced);

// A 440 Hz tone that ends after the given number of frames, as fast as it is read.
AudioCaptureSourceFactory finiteToneFactory(std::uint64_t frames,
                                            std::shared_ptr<std::atomic<std::uint64_t>> produced);

// No input: opening fails, as ALSA does on a machine without a sound card.
AudioCaptureSourceFactory missingInputFactory();

// A 440 Hz tone captured as the main run loop's clock moves, so a test on the manual clock records exactly
// the time it lets pass. Each source the factory opens hands out the frames whose time has come since it
// was opened and waits (on the capture thread) while none are due. A pause waits for the capture thread,
// and only the waiting test can move the clock: before anything that pauses or stops capture, the test
// calls endWhenCaughtUp(), after which the open source hands out what is due and then ends; sources opened
// after keepGoing() follow the clock again.
class ClockedTone {
  public:
    ClockedTone();
    AudioCaptureSourceFactory factory() const;
    void endWhenCaughtUp();
    void keepGoing();
    // While held back the sources hand out nothing, as if the clock stood; released, they hand out all
    // that is due at once, as a burst the encoder has to catch up with.
    void holdBack();
    void release();
    // Every frame any of its sources handed out.
    std::uint64_t framesHandedOut() const;
    // The open source has handed out every frame due by the clock.
    bool caughtUp() const;

    // What the control and its sources share.
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// Makes the factory the audio session's input; the recorder activates the session itself.
void useInput(AudioCaptureSourceFactory factory);
