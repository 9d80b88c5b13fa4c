#include "platform/audio/AVAssetReader.h"

std::string descriptionOfAVAssetReaderStatus(AVAssetReaderStatus status) {
    switch (status) {
    case AVAssetReaderStatus::unknown:
        return "unknown";
    case AVAssetReaderStatus::reading:
        return "reading";
    case AVAssetReaderStatus::completed:
        return "completed";
    case AVAssetReaderStatus::failed:
        return "failed";
    case AVAssetReaderStatus::cancelled:
        return "cancelled";
    }
    return "unknown";
}

Result<std::unique_ptr<AVAssetReader>>
AVAssetReader::assetReaderWithAsset(std::shared_ptr<AVURLAsset> asset) {
    if (!asset) return Error{"No asset"};
    if (asset->readError()) return *asset->readError();
    return std::unique_ptr<AVAssetReader>(new AVAssetReader(std::move(asset)));
}

bool AVAssetReader::canAddOutput(const AVAssetReaderTrackOutput& output) const {
    return status_ == AVAssetReaderStatus::unknown && output.outputSettings().isProducible();
}

bool AVAssetReader::addOutput(std::shared_ptr<AVAssetReaderTrackOutput> output) {
    if (!output || !canAddOutput(*output)) return false;
    outputs_.push_back(std::move(output));
    return true;
}

bool AVAssetReader::startReading() {
    if (status_ != AVAssetReaderStatus::unknown) return false;
    status_ = AVAssetReaderStatus::reading;
    const auto map = asset_->packetMap();
    for (const auto& output : outputs_) {
        if (auto started = output->start(asset_->url().path(), map.get(), timeRange); !started) {
            error_ = started.error();
            status_ = AVAssetReaderStatus::failed;
            return false;
        }
    }
    return true;
}

std::optional<CMSampleBuffer> AVAssetReader::copyNextSampleBuffer(std::size_t outputIndex) {
    if (status_ != AVAssetReaderStatus::reading || outputIndex >= outputs_.size()) return std::nullopt;
    auto buffer = outputs_[outputIndex]->copyNextSampleBuffer();
    if (!buffer) updateStatus();
    return buffer;
}

void AVAssetReader::updateStatus() {
    bool allEnded = true;
    for (const auto& output : outputs_) {
        if (output->failure()) {
            error_ = output->failure();
            status_ = AVAssetReaderStatus::failed;
            return;
        }
        allEnded = allEnded && output->hasEnded();
    }
    if (allEnded) status_ = AVAssetReaderStatus::completed;
}
