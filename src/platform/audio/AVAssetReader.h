#pragma once

#include "platform/audio/AVAssetReaderTrackOutput.h"
#include "platform/audio/AVURLAsset.h"
#include "platform/foundation/Result.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class AVAssetReaderStatus { unknown, reading, completed, failed, cancelled };

// The standard text of a status, as it is printed in console lines.
std::string descriptionOfAVAssetReaderStatus(AVAssetReaderStatus status);

// Reads the media of an asset through the outputs added to it, one block at a time.
//
// Protocol: addOutput() and timeRange before startReading(); startReading() once; then each output's
// copyNextSampleBuffer() through copyNextSampleBuffer(index) until none. The status then tells whether
// the reading completed or failed (with error()). One thread at a time.
class AVAssetReader {
  public:
    // Fails when the asset's file cannot be read.
    static Result<std::unique_ptr<AVAssetReader>> assetReaderWithAsset(std::shared_ptr<AVURLAsset> asset);

    bool canAddOutput(const AVAssetReaderTrackOutput& output) const;
    // Refused (false) after reading started or for settings the reader cannot produce.
    bool addOutput(std::shared_ptr<AVAssetReaderTrackOutput> output);

    // The part of the asset read, counted as a reading of the whole asset counts it; none: all of it. A
    // start past 0 needs the asset's duration loaded and a file its packet map says decodes in parts;
    // startReading() fails otherwise. Exact to the sample when the times count the track's samples.
    std::optional<CMTimeRange> timeRange;

    bool startReading();
    // The next block of the output at the index; none at its end or after a failure, which sets the status.
    std::optional<CMSampleBuffer> copyNextSampleBuffer(std::size_t outputIndex = 0);

    AVAssetReaderStatus status() const { return status_; }
    const std::optional<Error>& error() const { return error_; }

  private:
    explicit AVAssetReader(std::shared_ptr<AVURLAsset> asset) : asset_(std::move(asset)) {}
    void updateStatus();

    std::shared_ptr<AVURLAsset> asset_;
    std::vector<std::shared_ptr<AVAssetReaderTrackOutput>> outputs_;
    AVAssetReaderStatus status_ = AVAssetReaderStatus::unknown;
    std::optional<Error> error_;
};
