#pragma once

#include "platform/audio/MediaDecoder.h"
#include "platform/audio/TempoChanger.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sound of one file as an output pulls it: decoded in blocks when it is asked for and, at any rate
// but 1, passed through the tempo changer so the pitch stays. Sound of more than two channels is mixed
// down to two.
//
// Protocol: open(); restart() at a time and a rate before the first render() and whenever the output has
// dropped what it held (a seek, a new rate, a pause). render() fills the whole request until the sound
// ends; a shorter answer is the end and every later one is 0 until the next restart(). A file that fails
// to decode part way ends the sound there and keeps the error, and restart() then refuses. One thread at
// a time.
class AudioFileRenderer {
  public:
    static Result<std::unique_ptr<AudioFileRenderer>> open(const std::string& path);

    PCMFormat format() const { return decoder_->format(); }
    Result<void> restart(double seconds, double rate);
    std::size_t render(std::int16_t* frames, std::size_t maxFrames);
    // What ended the sound early; none while it decodes, and at a plain end.
    const std::optional<Error>& error() const { return error_; }

  private:
    explicit AudioFileRenderer(std::unique_ptr<MediaDecoder> decoder);
    // From the decoder, ending the sound on an error.
    std::size_t decode(std::int16_t* frames, std::size_t maxFrames);

    std::unique_ptr<MediaDecoder> decoder_;
    // Made on the first restart at a rate other than 1.
    std::unique_ptr<TempoChanger> tempoChanger_;
    double rate_ = 1;
    bool decoderEnded_ = false;
    bool tempoChangerFinished_ = false;
    std::optional<Error> error_;
    std::vector<std::int16_t> block_;
};
