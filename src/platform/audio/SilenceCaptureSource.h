#pragma once

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/CapturePacer.h"

// Digital silence without end.
class SilenceCaptureSource final : public AudioCaptureSource {
  public:
    SilenceCaptureSource(int sampleRate, CapturePace pace);
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override;
    void readingResumes() override { pacer_.readingResumes(); }

  private:
    CapturePacer pacer_;
};
