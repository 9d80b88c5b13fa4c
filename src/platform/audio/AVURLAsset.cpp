#include "platform/audio/AVURLAsset.h"

#include "platform/audio/MediaDecoder.h"
#include "platform/audio/MediaPacketMapCache.h"
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {
constexpr std::int32_t microsecondsPerSecond = 1'000'000;
constexpr std::string_view durationKey = "duration";
} // namespace

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const URL& url, AVURLAssetOptions options) {
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url, options));
}

AVURLAsset::AVURLAsset(const URL& url, AVURLAssetOptions options) : url_(url), options_(options) {
    auto decoder = MediaDecoder::open(url.path());
    if (!decoder) {
        readError_ = decoder.error();
        return;
    }
    const PCMFormat format = (*decoder)->format();
    AudioStreamBasicDescription description;
    description.sampleRate = static_cast<double>(format.sampleRate);
    description.channelsPerFrame = static_cast<std::uint32_t>(format.channels);
    tracks_.push_back(AVAssetTrack{AVMediaTypeAudio, 1, {description}});
}

std::vector<AVAssetTrack> AVURLAsset::tracksWithMediaType(const std::string& mediaType) const {
    std::vector<AVAssetTrack> matching;
    for (const AVAssetTrack& track : tracks_) {
        if (track.mediaType == mediaType) matching.push_back(track);
    }
    return matching;
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys,
                                                 std::function<void()> handler) {
    const bool wantsDuration = std::find(keys.begin(), keys.end(), durationKey) != keys.end();
    {
        std::lock_guard lock(mutex_);
        if (wantsDuration && durationStatus_ == AVKeyValueStatus::unknown)
            durationStatus_ = AVKeyValueStatus::loading;
    }
    // The work holds the asset, so it lives until the handler has run.
    DispatchQueue::global().async([this, self = shared_from_this(), wantsDuration,
                                   handler = std::move(handler)] {
        if (wantsDuration) {
            auto mapped = MediaPacketMapCache::shared().mapOf(url_.path());
            const double seconds = mapped ? (*mapped)->seconds() : NAN;
            std::lock_guard lock(mutex_);
            if (mapped && std::isfinite(seconds) && seconds >= 0) {
                duration_ = CMTime{static_cast<std::int64_t>(std::llround(seconds * microsecondsPerSecond)),
                                   microsecondsPerSecond};
                packetMap_ = std::move(*mapped);
                durationStatus_ = AVKeyValueStatus::loaded;
            } else {
                durationError_ = mapped ? Error{"The file reports an invalid duration"} : mapped.error();
                durationStatus_ = AVKeyValueStatus::failed;
            }
        }
        handler();
    });
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::optional<Error>* error) const {
    if (key != durationKey) return AVKeyValueStatus::unknown;
    std::lock_guard lock(mutex_);
    if (error) *error = durationError_;
    return durationStatus_;
}

CMTime AVURLAsset::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

std::shared_ptr<const MediaPacketMap> AVURLAsset::packetMap() const {
    std::lock_guard lock(mutex_);
    return packetMap_;
}
