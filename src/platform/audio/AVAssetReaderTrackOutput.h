#pragma once

#include "platform/audio/AVAssetTrack.h"
#include "platform/audio/CMTime.h"
#include "platform/audio/MediaDecoder.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"

#include <memory>
#include <optional>
#include <string>

// The PCM a track output delivers. Only 16-bit little-endian signed integers, channels interleaved, at the
// file's own rate and channel count, are produced; other settings are refused when the output is added.
struct AVLinearPCMOutputSettings {
    std::string formatID = "lpcm";
    int bitDepth = 16;
    bool isBigEndian = false;
    bool isFloat = false;
    bool isNonInterleaved = false;

    bool isProducible() const {
        return formatID == "lpcm" && bitDepth == 16 && !isBigEndian && !isFloat && !isNonInterleaved;
    }
};

// One block of decoded samples: the bytes of its interleaved 16-bit samples.
struct CMSampleBuffer {
    Data dataBuffer;
};

// Reads one track of an asset as PCM sample buffers of a fixed number of frames. Made by the caller, added
// to an AVAssetReader, and read through it.
//
// Protocol: the reader starts the output; then copyNextSampleBuffer() until it returns none.
class AVAssetReaderTrackOutput {
  public:
    AVAssetReaderTrackOutput(AVAssetTrack track, AVLinearPCMOutputSettings outputSettings)
        : track_(std::move(track)), outputSettings_(std::move(outputSettings)) {}

    const AVAssetTrack& track() const { return track_; }
    const AVLinearPCMOutputSettings& outputSettings() const { return outputSettings_; }

    // Called by the reader when it starts, with the reader's time range and the asset's packet map (none
    // while the duration is not loaded).
    Result<void> start(const std::string& path, const MediaPacketMap* map,
                       const std::optional<CMTimeRange>& range);
    // The next block; none at the end. A decoding failure gives none and is kept in failure().
    std::optional<CMSampleBuffer> copyNextSampleBuffer();
    const std::optional<Error>& failure() const { return failure_; }
    bool hasEnded() const { return ended_; }
    // Whether a damaged packet was skipped, so the blocks lack its samples.
    bool skippedDamage() const { return decoder_ && decoder_->skippedDamage(); }

  private:
    static constexpr std::size_t framesPerBuffer = 8192;

    AVAssetTrack track_;
    AVLinearPCMOutputSettings outputSettings_;
    std::unique_ptr<MediaDecoder> decoder_;
    std::optional<Error> failure_;
    // The frames the time range still allows; none: to the end.
    std::optional<std::int64_t> framesLeft_;
    bool ended_ = false;
};
