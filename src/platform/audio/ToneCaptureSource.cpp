#include "platform/audio/ToneCaptureSource.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double amplitude = 16384.0;
}

ToneCaptureSource::ToneCaptureSource(double frequency, int sampleRate, CapturePace pace)
    : frequency_(frequency), sampleRate_(sampleRate), pacer_(pace, sampleRate) {}

Result<std::size_t> ToneCaptureSource::read(std::int16_t* frames, std::size_t maxFrames) {
    for (std::size_t index = 0; index < maxFrames; ++index, ++nextFrame_) {
        // Computed from the frame number rather than accumulated, so the phase never drifts.
        const double phase = std::fmod(static_cast<double>(nextFrame_) * frequency_ / sampleRate_, 1.0);
        frames[index] =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * phase)));
    }
    pacer_.waitForFrames(maxFrames);
    return maxFrames;
}
