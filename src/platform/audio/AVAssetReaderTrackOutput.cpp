#include "platform/audio/AVAssetReaderTrackOutput.h"

#include <algorithm>

namespace {

// A time as a count of frames at the rate, rounded down; negative times count as 0, and times beyond
// any file as the end of it.
std::int64_t framesAt(const CMTime& time, double sampleRate) {
    if (time.timescale <= 0 || time.value <= 0) return 0;
    constexpr long double endless = static_cast<long double>(std::int64_t{1} << 62);
    return static_cast<std::int64_t>(
        std::min(static_cast<long double>(time.value) * sampleRate / time.timescale, endless));
}

} // namespace

Result<void> AVAssetReaderTrackOutput::start(const std::string& path, const MediaPacketMap* map,
                                             const std::optional<CMTimeRange>& range) {
    const double sampleRate =
        track_.formatDescriptions.empty() ? 0 : track_.formatDescriptions.front().sampleRate;
    const std::int64_t firstFrame = range ? framesAt(range->start, sampleRate) : 0;
    if (firstFrame > 0 && !map)
        return Error{"Cannot read part of " + path + " before its duration is loaded"};
    auto decoder =
        firstFrame > 0 ? MediaDecoder::openAtFrame(path, *map, firstFrame) : MediaDecoder::open(path);
    if (!decoder) return decoder.error();
    decoder_ = std::move(*decoder);
    if (range) framesLeft_ = framesAt(range->duration, sampleRate);
    return {};
}

std::optional<CMSampleBuffer> AVAssetReaderTrackOutput::copyNextSampleBuffer() {
    if (!decoder_ || ended_ || failure_) return std::nullopt;
    const auto channels = static_cast<std::size_t>(decoder_->format().channels);
    const std::size_t wanted =
        framesLeft_ ? std::min(framesPerBuffer, static_cast<std::size_t>(*framesLeft_)) : framesPerBuffer;
    // The samples are decoded straight into the block's bytes, in the machine's order, which is
    // little-endian on every machine we build for.
    CMSampleBuffer buffer;
    buffer.dataBuffer.resize(wanted * channels * sizeof(std::int16_t));
    auto frames = wanted > 0
                      ? decoder_->read(reinterpret_cast<std::int16_t*>(buffer.dataBuffer.data()), wanted)
                      : Result<std::size_t>(std::size_t{0});
    if (!frames) {
        failure_ = frames.error();
        return std::nullopt;
    }
    if (*frames == 0) {
        ended_ = true;
        return std::nullopt;
    }
    if (framesLeft_) *framesLeft_ -= static_cast<std::int64_t>(*frames);
    buffer.dataBuffer.resize(*frames * channels * sizeof(std::int16_t));
    return buffer;
}
