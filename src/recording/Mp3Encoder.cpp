#include "recording/Mp3Encoder.h"

#include <algorithm>
#include <string>

namespace {
// LAME takes an int count; bigger arrays go in pieces so the output size always fits.
constexpr std::size_t largestCall = 1 << 20;
// LAME's worst case: 1.25 bytes per sample plus 7,200; the flush needs at most the 7,200.
constexpr std::size_t flushBytes = 7200;
std::size_t worstCaseBytes(std::size_t samples) {
    return samples + samples / 4 + 1 + flushBytes;
}
} // namespace

Result<std::unique_ptr<Mp3Encoder>> Mp3Encoder::make(const Mp3EncoderSettings& settings) {
    LameHandle lame(lame_init());
    if (!lame) return Error{"The MP3 encoder could not be made"};
    lame_set_num_channels(lame.get(), settings.numChannels);
    lame_set_in_samplerate(lame.get(), settings.sampleRate);
    // Left to itself LAME lowers the rate for a low bit rate, and a continued recording would change rate
    // from one stream to the next.
    lame_set_out_samplerate(lame.get(), settings.outputSampleRate);
    lame_set_brate(lame.get(), settings.bitRate);
    lame_set_mode(lame.get(), settings.mode);
    lame_set_quality(lame.get(), settings.quality);
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_error_protection(lame.get(), settings.errorProtection ? 1 : 0);
    if (int status = lame_init_params(lame.get()); status < 0)
        return Error{"The MP3 encoder refused its settings", status};
    return std::unique_ptr<Mp3Encoder>(new Mp3Encoder(std::move(lame)));
}

Result<Data> Mp3Encoder::encode(std::span<const std::int16_t> samples) {
    Data encoded;
    while (!samples.empty()) {
        const auto piece = samples.first(std::min(samples.size(), largestCall));
        samples = samples.subspan(piece.size());
        const std::size_t start = encoded.size();
        encoded.resize(start + worstCaseBytes(piece.size()));
        const int count =
            lame_encode_buffer(lame_.get(), piece.data(), piece.data(), static_cast<int>(piece.size()),
                               encoded.data() + start, static_cast<int>(encoded.size() - start));
        if (count < 0) return Error{"The MP3 encoder failed (" + std::to_string(count) + ")", count};
        encoded.resize(start + static_cast<std::size_t>(count));
    }
    return encoded;
}

Result<Data> Mp3Encoder::flush() {
    Data encoded(flushBytes);
    const int count = lame_encode_flush(lame_.get(), encoded.data(), static_cast<int>(encoded.size()));
    if (count < 0) return Error{"The MP3 encoder failed to flush (" + std::to_string(count) + ")", count};
    encoded.resize(static_cast<std::size_t>(count));
    return encoded;
}
