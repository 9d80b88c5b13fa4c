#include "platform/audio/AVAssetReaderTrackOutput.h"

#include <cstring>
#include <vector>

Result<void> AVAssetReaderTrackOutput::start(const std::string& path) {
    auto decoder = MediaDecoder::open(path);
    if (!decoder) return decoder.error();
    decoder_ = std::move(*decoder);
    return {};
}

std::optional<CMSampleBuffer> AVAssetReaderTrackOutput::copyNextSampleBuffer() {
    if (!decoder_ || ended_ || failure_) return std::nullopt;
    const auto channels = static_cast<std::size_t>(decoder_->format().channels);
    std::vector<std::int16_t> samples(framesPerBuffer * channels);
    auto frames = decoder_->read(samples.data(), framesPerBuffer);
    if (!frames) {
        failure_ = frames.error();
        return std::nullopt;
    }
    if (*frames == 0) {
        ended_ = true;
        return std::nullopt;
    }
    CMSampleBuffer buffer;
    // Our samples are in the machine's order, which is little-endian on every machine we build for.
    buffer.dataBuffer.resize(*frames * channels * sizeof(std::int16_t));
    std::memcpy(buffer.dataBuffer.data(), samples.data(), buffer.dataBuffer.size());
    return buffer;
}
