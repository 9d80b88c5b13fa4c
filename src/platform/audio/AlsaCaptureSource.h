#pragma once

#include "platform/audio/AlsaPcm.h"
#include "platform/audio/AudioCaptureSource.h"

#include <memory>
#include <string>
#include <vector>

// Captures from an ALSA device ("default" or a named device such as "hw:1,0"), paced by the sound card.
// A device that only records two channels is opened with two and mixed down here.
class AlsaCaptureSource final : public AudioCaptureSource {
  public:
    static constexpr const char* defaultDevice = "default";

    static Result<std::unique_ptr<AlsaCaptureSource>> open(const std::string& device, int sampleRate);
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override;

  private:
    AlsaCaptureSource(AlsaPcmHandle pcm, unsigned channels);

    AlsaPcmHandle pcm_;
    unsigned channels_;
    std::vector<std::int16_t> interleaved_;
};
