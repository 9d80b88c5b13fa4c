#include "platform/audio/TempoChanger.h"

#include <SoundTouch.h>
#include <algorithm>
#include <cmath>

namespace {
// Frames converted between 16-bit and SoundTouch's float samples at a time.
constexpr std::size_t scratchFrames = 2048;
} // namespace

TempoChanger::TempoChanger(PCMFormat format, double tempo)
    : channels_(static_cast<std::size_t>(format.channels)),
      soundTouch_(std::make_unique<soundtouch::SoundTouch>()), scratch_(scratchFrames * channels_) {
    soundTouch_->setSampleRate(static_cast<unsigned>(format.sampleRate));
    soundTouch_->setChannels(static_cast<unsigned>(format.channels));
    soundTouch_->setTempo(tempo);
}

TempoChanger::~TempoChanger() = default;

void TempoChanger::put(const std::int16_t* frames, std::size_t count) {
    while (count > 0) {
        const std::size_t block = std::min(count, scratchFrames);
        std::transform(frames, frames + block * channels_, scratch_.begin(),
                       [](std::int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
        soundTouch_->putSamples(scratch_.data(), static_cast<unsigned>(block));
        frames += block * channels_;
        count -= block;
    }
}

std::size_t TempoChanger::receive(std::int16_t* frames, std::size_t maxFrames) {
    std::size_t received = 0;
    while (received < maxFrames) {
        const auto wanted = static_cast<unsigned>(std::min(maxFrames - received, scratchFrames));
        const std::size_t got = soundTouch_->receiveSamples(scratch_.data(), wanted);
        if (got == 0) break;
        std::transform(scratch_.begin(), scratch_.begin() + static_cast<long>(got * channels_),
                       frames + received * channels_, [](float sample) {
                           return static_cast<std::int16_t>(
                               std::clamp(std::lround(sample * 32768.0f), -32768L, 32767L));
                       });
        received += got;
    }
    return received;
}

void TempoChanger::finish() {
    soundTouch_->flush();
}

void TempoChanger::restart(double tempo) {
    soundTouch_->clear();
    soundTouch_->setTempo(tempo);
}
