#pragma once

#include "platform/audio/PCMFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

// Changes the speed of interleaved signed 16-bit sound without changing its pitch (SoundTouch's time
// stretching): at a tempo of 1.5, 1.5 s of input become 1 s of output at the same pitch. A processing
// stage: no I/O, no thread, memory of a few hundred milliseconds of sound.
//
// Protocol: put() frames in any block sizes and take what is ready with receive(); after the last put(),
// finish() once lets out the rest (followed by a little silence). restart() drops everything held and
// starts over, at a tempo (after a seek, or to change the speed).
class TempoChanger {
  public:
    TempoChanger(PCMFormat format, double tempo);
    ~TempoChanger();
    TempoChanger(const TempoChanger&) = delete;
    TempoChanger& operator=(const TempoChanger&) = delete;

    void put(const std::int16_t* frames, std::size_t count);
    // Up to maxFrames frames; 0 when nothing is ready.
    std::size_t receive(std::int16_t* frames, std::size_t maxFrames);
    void finish();
    void restart(double tempo);

  private:
    std::size_t channels_;
    std::unique_ptr<soundtouch::SoundTouch> soundTouch_;
    std::vector<float> scratch_;
};
