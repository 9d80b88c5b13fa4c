#pragma once

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/CapturePacer.h"

#include <cstdint>

// A sine tone at half of full scale, without end: a stand-in microphone for machines without one.
class ToneCaptureSource final : public AudioCaptureSource {
  public:
    static constexpr double defaultFrequency = 440.0;

    ToneCaptureSource(double frequency, int sampleRate, CapturePace pace);
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override;
    void readingResumes() override { pacer_.readingResumes(); }

  private:
    double frequency_;
    int sampleRate_;
    CapturePacer pacer_;
    std::uint64_t nextFrame_ = 0;
};
