#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "recording/Mp3EncoderSettings.h"

#include <cstdint>
#include <lame/lame.h>
#include <memory>
#include <span>

// Turns captured one-channel 16-bit PCM into one MP3 stream with LAME. With two encoder channels the one
// captured channel is handed over as both left and right. No info frame is written (nothing goes back to
// the start of a stream); the stream has the settings' output rate whatever the bit rate (LAME resamples).
//
// Protocol: make() from the settings; encode() the samples in any block sizes (a call may return no bytes
// while LAME gathers a frame); then flush() once, which ends the stream. A failed encode() loses only its
// own samples; nothing may follow flush(). No I/O, no thread.
class Mp3Encoder {
  public:
    // Fails when LAME cannot be made or refuses the settings, and, for settings whose format must hold (a
    // continuation), when what LAME took after all (its rate, mode, bit rate, checksums) is not what they
    // ask for, saying what the recording is that the encoder cannot write.
    static Result<std::unique_ptr<Mp3Encoder>> make(const Mp3EncoderSettings& settings);

    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // The MP3 bytes that are ready after these samples.
    Result<Data> encode(std::span<const std::int16_t> samples);
    // The rest of the stream: the last frames LAME was holding.
    Result<Data> flush();

  private:
    struct LameCloser {
        void operator()(lame_global_flags* lame) const { lame_close(lame); }
    };
    using LameHandle = std::unique_ptr<lame_global_flags, LameCloser>;

    explicit Mp3Encoder(LameHandle lame) : lame_(std::move(lame)) {}

    LameHandle lame_;
};
