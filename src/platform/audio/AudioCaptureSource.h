#pragma once

#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// How fast a source that is not a sound card hands out its frames: at the pace a microphone would (the
// device), or as fast as it is read (tests, so they never wait on the wall clock).
enum class CapturePace { realTime, asFastAsPossible };

// Where captured sound comes from: a sound card, a file, a tone or silence. A source delivers one
// channel of signed 16-bit frames at the rate it was opened with; a stereo input is mixed down inside
// the source, so nothing downstream ever sees interleaved channels.
//
// Protocol: read() is called from one thread at a time (the audio queue's capture thread). It blocks
// until at least one frame is ready and returns how many it wrote (at most maxFrames); 0 means the
// source has ended and will deliver nothing more.
class AudioCaptureSource {
  public:
    virtual ~AudioCaptureSource() = default;
    virtual Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) = 0;
    // Called from another thread when the queue pauses or stops, so that a read waiting on something other
    // than sound (the device's capture gate for tests) goes on to read at once; later reads wait again.
    // A source whose reads never wait longer than its sound takes has nothing to do.
    virtual void stopWaiting() {}
    // Called from the owner's thread, while no read is under way, before reads go on after a pause: nothing
    // was asked of the source meanwhile, so a source that keeps a microphone's time starts it again from
    // here. A gap between reads without a pause is sound a microphone lost (the reader fell behind).
    virtual void readingResumes() {}
};

// Opens the source of the chosen input at a sample rate.
using AudioCaptureSourceFactory = std::function<Result<std::unique_ptr<AudioCaptureSource>>(int sampleRate)>;
