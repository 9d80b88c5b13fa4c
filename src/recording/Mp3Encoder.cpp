#include "recording/Mp3Encoder.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {
// LAME takes an int count; bigger arrays go in pieces so the output size always fits.
constexpr std::size_t largestCall = 1 << 20;
// LAME's worst case: 1.25 bytes per sample plus 7,200; the flush needs at most the 7,200.
constexpr std::size_t flushBytes = 7200;
std::size_t worstCaseBytes(std::size_t samples) {
    return samples + samples / 4 + 1 + flushBytes;
}

std::string modeName(MPEG_mode mode) {
    switch (mode) {
    case STEREO:
        return "stereo";
    case JOINT_STEREO:
        return "joint stereo";
    case DUAL_CHANNEL:
        return "dual channel";
    case MONO:
        return "mono";
    default:
        return "mode " + std::to_string(static_cast<int>(mode));
    }
}

// What LAME took, read back after lame_init_params, when it is not what the stream continued needs: LAME
// quietly bounds what it is asked for (at most 64 kbit/s at 12 kHz and below, say).
std::optional<std::string> formatNotKept(lame_global_flags* lame, const Mp3EncoderSettings& settings) {
    const std::string cannot = ", which the MP3 encoder cannot write";
    const int sampleRate = lame_get_out_samplerate(lame);
    if (sampleRate != settings.outputSampleRate)
        return "The recording is at " + std::to_string(settings.outputSampleRate) + " Hz" + cannot +
               " (it would write " + std::to_string(sampleRate) + " Hz)";
    const MPEG_mode mode = lame_get_mode(lame);
    if (mode != settings.mode)
        return "The recording is " + modeName(settings.mode) + cannot + " (it would write " + modeName(mode) +
               ")";
    const int bitRate = lame_get_brate(lame);
    if (settings.bitRateMustHold && bitRate != settings.bitRate)
        return "The recording is at " + std::to_string(settings.bitRate) + " kbit/s at " +
               std::to_string(sampleRate) + " Hz" + cannot + " (it would write " + std::to_string(bitRate) +
               " kbit/s)";
    if ((lame_get_copyright(lame) != 0) != settings.copyright ||
        (lame_get_original(lame) != 0) != settings.original || lame_get_emphasis(lame) != settings.emphasis)
        return "The MP3 encoder cannot write the recording's copyright, original and emphasis bits";
    if ((lame_get_error_protection(lame) != 0) != settings.errorProtection)
        return std::string("The MP3 encoder cannot write frames ") +
               (settings.errorProtection ? "with" : "without") + " checksums, as the recording has them";
    return std::nullopt;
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
    lame_set_copyright(lame.get(), settings.copyright ? 1 : 0);
    lame_set_original(lame.get(), settings.original ? 1 : 0);
    lame_set_emphasis(lame.get(), settings.emphasis);
    if (int status = lame_init_params(lame.get()); status < 0)
        return Error{"The MP3 encoder refused its settings", status};
    if (settings.formatMustHold) {
        if (auto refusal = formatNotKept(lame.get(), settings)) return Error{*refusal};
    }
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
