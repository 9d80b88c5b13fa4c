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

MediaPacketMapCache::MediaPacketMapCache(Mapper mapper)
    : mapper_(mapper ? std::move(mapper) : Mapper(&MediaDecoder::mapPackets)) {}

Result<std::shared_ptr<const MediaPacketMap>> MediaPacketMapCache::mapOf(const std::string& path) {
    // Taken before mapping: a file that changes meanwhile no longer matches what is kept for it.
    std::optional<Version> version;
    if (struct stat status{}; ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        version =
            Version{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_size), FileTime::modificationOf(status)};
    if (!version) {
        auto mapped = mapper_(path);
        if (!mapped) return mapped.error();
        return std::make_shared<const MediaPacketMap>(std::move(*mapped));
    }
    const auto samePath = [&](const Entry& entry) { return entry.path == path; };
    std::promise<Mapped> mapping;
    std::shared_future<Mapped> kept;
    {
        std::lock_guard lock(mutex_);
        if (auto entry = std::find_if(entries_.begin(), entries_.end(), samePath);
            entry != entries_.end() && entry->version == *version) {
            std::rotate(entry, entry + 1, entries_.end());
            kept = entries_.back().map;
        } else {
            std::erase_if(entries_, samePath);
            if (entries_.size() == keptMaps) entries_.erase(entries_.begin());
            entries_.push_back(Entry{path, *version, mapping.get_future().share()});
        }
    }
    // A map still being made is waited for outside the lock: who asks for another file meanwhile is not
    // held up by this one.
    if (kept.valid()) return kept.get();
    auto mapped = mapper_(path);
    Mapped result =
        mapped ? Mapped(std::make_shared<const MediaPacketMap>(std::move(*mapped))) : Mapped(mapped.error());
    mapping.set_value(result);
    return result;
}
