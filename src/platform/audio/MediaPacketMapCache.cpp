#include "platform/audio/MediaPacketMapCache.h"

#include "platform/audio/MediaDecoder.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

MediaPacketMapCache& MediaPacketMapCache::shared() {
    static Shared<MediaPacketMapCache> cache;
    return *cache;
}

Result<std::shared_ptr<const MediaPacketMap>> MediaPacketMapCache::mapOf(const std::string& path) {
    // Taken before mapping: a file that changes meanwhile no longer matches what is kept for it.
    std::optional<Version> version;
    if (struct stat status{}; ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        version =
            Version{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_size), FileTime::modificationOf(status)};
    if (!version) {
        auto mapped = MediaDecoder::mapPackets(path);
        if (!mapped) return mapped.error();
        return std::make_shared<const MediaPacketMap>(std::move(*mapped));
    }
    const auto samePath = [&](const Entry& entry) { return entry.path == path; };
    std::promise<Mapped> mapping;
    {
        std::lock_guard lock(mutex_);
        if (auto kept = std::find_if(entries_.begin(), entries_.end(), samePath);
            kept != entries_.end() && kept->version == *version) {
            std::rotate(kept, kept + 1, entries_.end());
            auto map = entries_.back().map;
            return map.get();
        }
        std::erase_if(entries_, samePath);
        if (entries_.size() == keptMaps) entries_.erase(entries_.begin());
        entries_.push_back(Entry{path, *version, mapping.get_future().share()});
    }
    auto mapped = MediaDecoder::mapPackets(path);
    Mapped result =
        mapped ? Mapped(std::make_shared<const MediaPacketMap>(std::move(*mapped))) : Mapped(mapped.error());
    mapping.set_value(result);
    return result;
}
