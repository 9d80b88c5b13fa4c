#include "platform/audio/AudioFileRenderer.h"

namespace {
// Frames decoded at a time for the tempo changer: a quarter second at 16 kHz.
constexpr std::size_t blockFrames = 4096;
constexpr int mostChannels = 2;
} // namespace

Result<std::unique_ptr<AudioFileRenderer>> AudioFileRenderer::open(const std::string& path) {
    auto decoder = MediaDecoder::open(path);
    if (decoder && (*decoder)->format().channels > mostChannels)
        decoder = MediaDecoder::open(path, {0, mostChannels});
    if (!decoder) return decoder.error();
    return std::unique_ptr<AudioFileRenderer>(new AudioFileRenderer(std::move(*decoder)));
}

AudioFileRenderer::AudioFileRenderer(std::unique_ptr<MediaDecoder> decoder)
    : decoder_(std::move(decoder)),
      block_(blockFrames * static_cast<std::size_t>(decoder_->format().channels)) {}

Result<void> AudioFileRenderer::restart(double seconds, double rate) {
    if (error_) return *error_;
    if (auto sought = decoder_->seek(seconds); !sought) {
        error_ = sought.error();
        return sought;
    }
    rate_ = rate;
    decoderEnded_ = false;
    tempoChangerFinished_ = false;
    if (rate_ == 1) return {};
    if (tempoChanger_) {
        tempoChanger_->restart(rate_);
    } else {
        tempoChanger_ = std::make_unique<TempoChanger>(format(), rate_);
    }
    return {};
}

std::size_t AudioFileRenderer::decode(std::int16_t* frames, std::size_t maxFrames) {
    if (decoderEnded_) return 0;
    auto read = decoder_->read(frames, maxFrames);
    if (!read) error_ = read.error();
    const std::size_t got = read ? *read : 0;
    decoderEnded_ = got < maxFrames;
    return got;
}

std::size_t AudioFileRenderer::render(std::int16_t* frames, std::size_t maxFrames) {
    if (rate_ == 1) return decode(frames, maxFrames);
    const auto channels = static_cast<std::size_t>(format().channels);
    std::size_t delivered = 0;
    while (delivered < maxFrames) {
        delivered += tempoChanger_->receive(frames + delivered * channels, maxFrames - delivered);
        if (delivered == maxFrames || tempoChangerFinished_) break;
        if (decoderEnded_) {
            tempoChanger_->finish();
            tempoChangerFinished_ = true;
            continue;
        }
        tempoChanger_->put(block_.data(), decode(block_.data(), blockFrames));
    }
    return delivered;
}
