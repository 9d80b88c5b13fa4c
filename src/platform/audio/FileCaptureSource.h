#pragma once

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/CapturePacer.h"
#include "platform/audio/MediaDecoder.h"

#include <memory>
#include <string>

// Plays any file FFmpeg reads into the recorder as if it were the microphone: decoded, resampled and
// mixed down to one channel at the capture rate. The source ends with the file.
class FileCaptureSource final : public AudioCaptureSource {
  public:
    static Result<std::unique_ptr<FileCaptureSource>> open(const std::string& path, int sampleRate,
                                                           CapturePace pace);
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override;
    void readingResumes() override { pacer_.readingResumes(); }

  private:
    FileCaptureSource(std::unique_ptr<MediaDecoder> decoder, int sampleRate, CapturePace pace);

    std::unique_ptr<MediaDecoder> decoder_;
    CapturePacer pacer_;
};
