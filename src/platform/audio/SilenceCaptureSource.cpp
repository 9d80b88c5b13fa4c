#include "platform/audio/SilenceCaptureSource.h"

#include <algorithm>

SilenceCaptureSource::SilenceCaptureSource(int sampleRate, CapturePace pace) : pacer_(pace, sampleRate) {}

Result<std::size_t> SilenceCaptureSource::read(std::int16_t* frames, std::size_t maxFrames) {
    std::fill_n(frames, maxFrames, std::int16_t{0});
    pacer_.waitForFrames(maxFrames);
    return maxFrames;
}
