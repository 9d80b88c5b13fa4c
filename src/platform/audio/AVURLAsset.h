#pragma once

#include "platform/audio/AVAssetTrack.h"
#include "platform/audio/CMTime.h"
#include "platform/audio/MediaPacketMap.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class AVKeyValueStatus { unknown, loading, loaded, failed, cancelled };

struct AVURLAssetOptions {
    // Ask for a duration measured over the whole file rather than estimated from its header.
    bool preferPreciseDurationAndTiming = false;
};

// A media file at a URL. Making one probes the file for its audio tracks; the duration is loaded on
// request, in the background, by adding up the lengths of all the file's packets (so a recording made of
// several MP3 streams one after the other counts every one). The packets are mapped through
// MediaPacketMapCache, so a file the player has just opened is not read for them again.
//
// Protocol: loadValuesAsynchronouslyForKeys() once; after its handler has run, statusOfValueForKey()
// and duration() tell the result. Thread-safe.
class AVURLAsset : public std::enable_shared_from_this<AVURLAsset> {
  public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const URL& url, AVURLAssetOptions options = {});

    const URL& url() const { return url_; }
    const AVURLAssetOptions& options() const { return options_; }
    // The tracks of the media type; none for a file that cannot be read or has no such track.
    std::vector<AVAssetTrack> tracksWithMediaType(const std::string& mediaType) const;
    // Why probing failed; none when the file was read.
    const std::optional<Error>& readError() const { return readError_; }

    // Only the key "duration" is known. The handler runs on a global queue.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler);
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::optional<Error>* error = nullptr) const;
    // The loaded duration, in microseconds; zero until loaded.
    CMTime duration() const;
    // Where the packets lie, found while the duration loaded; none until then.
    std::shared_ptr<const MediaPacketMap> packetMap() const;

  private:
    AVURLAsset(const URL& url, AVURLAssetOptions options);

    const URL url_;
    const AVURLAssetOptions options_;
    std::vector<AVAssetTrack> tracks_;
    std::optional<Error> readError_;

    mutable std::mutex mutex_;
    AVKeyValueStatus durationStatus_ = AVKeyValueStatus::unknown;
    std::optional<Error> durationError_;
    CMTime duration_;
    std::shared_ptr<const MediaPacketMap> packetMap_;
};
