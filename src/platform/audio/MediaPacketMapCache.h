#pragma once

#include "platform/audio/MediaPacketMap.h"
#include "platform/foundation/FileTime.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The packet maps of the files mapped last, so the player and the waveform of one recording read its
// packets once between them. A map is handed out again only while the file is the one that was mapped:
// the same file (device and inode) with the same size and modification time it had when mapping began.
// A few maps are kept, the least recently asked for going first.
//
// A file's map is made once: who asks for a file being mapped waits for that mapping instead of starting
// another. Thread-safe; mapping runs on the first caller's thread, outside the lock.
class MediaPacketMapCache {
  public:
    using Mapper = std::function<Result<MediaPacketMap>(const std::string& path)>;

    static MediaPacketMapCache& shared();
    // A cache of its own, mapping with mapper (MediaDecoder::mapPackets when none is given).
    explicit MediaPacketMapCache(Mapper mapper = {});

    // The map of the file as it is now: the one kept for it, or a new one from MediaDecoder::mapPackets
    // (what it found is kept, a failure too, until the file changes).
    Result<std::shared_ptr<const MediaPacketMap>> mapOf(const std::string& path);

  private:
    struct Version {
        std::uint64_t device;
        std::uint64_t inode;
        std::int64_t size;
        FileTime modified;
        bool operator==(const Version&) const = default;
    };
    using Mapped = Result<std::shared_ptr<const MediaPacketMap>>;
    struct Entry {
        std::string path;
        Version version;
        std::shared_future<Mapped> map;
    };
    static constexpr std::size_t keptMaps = 4;

    const Mapper mapper_;
    std::mutex mutex_;
    // The most recently asked for last.
    std::vector<Entry> entries_;
};
