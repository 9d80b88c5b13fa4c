#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Where the content of a media file ends: just after its last byte that is not zero. What follows (zeros
// written out, or the hole of a sparse file) holds no frame; a demuxer that looks for the next frame byte by
// byte over gigabytes of it would take minutes. Holes are passed over by SEEK_DATA and SEEK_HOLE without
// reading them, and zeros are read once, from the end, so finding the end costs no more than reading what
// lies after it. size is the file's size; a file that cannot be read past some point ends there.
inline std::int64_t endOfContent(int descriptor, std::int64_t size);

// The end of content found in a file, with what tells that file as it was then: a further look at the same
// file, unchanged, takes it instead of reading the zeros again.
struct FoundContentEnd {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};
    std::int64_t end = 0;

    // The same file, unchanged: device, inode, size and modification time alike.
    bool sameFileAs(const FoundContentEnd& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The end of content of the file open at descriptor (status is its fstat), and that file: known's end where
// known was found in this same file, unchanged since (device, inode, size and modification time), otherwise
// looked for again.
inline FoundContentEnd findContentEnd(int descriptor, const struct stat& status,
                                      const FoundContentEnd* known = nullptr);

// As findContentEnd with nothing known, looked for once for the file as it is (device, inode, size and
// modification time): who asks while another looks waits for that look instead of reading the zeros again,
// as the recorder's layout and the media reader do side by side on a file to be continued. The ends of the
// last few files are kept. Thread-safe.
FoundContentEnd sharedContentEnd(int descriptor, const struct stat& status);

// How much of a run of zeros after the content a demuxer still reads: more than any frame, so a last frame
// whose own bytes end in zeros (a frame of silence) is kept whole.
constexpr std::int64_t zerosReadAfterContent = 64 << 10;

namespace mediaContentEnd {

constexpr std::int64_t blockBytes = 256 << 10;

// The stretches of the file that may hold data, in order; the whole file where the file system does not
// tell its holes.
inline std::vector<std::pair<std::int64_t, std::int64_t>> dataExtents(int descriptor, std::int64_t size) {
    std::vector<std::pair<std::int64_t, std::int64_t>> extents;
    for (std::int64_t position = 0; position < size;) {
        const off_t data = ::lseek(descriptor, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // a hole to the end
            return {{0, size}};
        }
        const off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        if (hole <= data) return {{0, size}};
        extents.emplace_back(data, std::min<std::int64_t>(hole, size));
        position = hole;
    }
    return extents;
}

// True when the count bytes at block are all zero: the first is, and each equals the next. Compared within
// the block itself, so no block of zeros is kept (a static one is freed at exit under a pool thread still
// reading a file).
inline bool allZeros(const char* block, std::size_t count) {
    return count == 0 || (block[0] == 0 && std::memcmp(block, block + 1, count - 1) == 0);
}

} // namespace mediaContentEnd

inline std::int64_t endOfContent(int descriptor, std::int64_t size) {
    using mediaContentEnd::blockBytes;
    std::vector<char> block(blockBytes);
    const auto extents = mediaContentEnd::dataExtents(descriptor, size);
    for (auto extent = extents.rbegin(); extent != extents.rend(); ++extent) {
        for (std::int64_t end = extent->second; end > extent->first;) {
            const std::int64_t start = std::max(extent->first, end - blockBytes);
            const auto wanted = static_cast<std::size_t>(end - start);
            ssize_t got = 0;
            do {
                got = ::pread(descriptor, block.data(), wanted, start);
            } while (got < 0 && errno == EINTR);
            // What cannot be read is taken for content: the demuxer meets the failure itself.
            if (got != static_cast<ssize_t>(wanted)) return end;
            if (!mediaContentEnd::allZeros(block.data(), wanted)) {
                std::size_t last = wanted;
                while (block[last - 1] == 0)
                    --last;
                return start + static_cast<std::int64_t>(last);
            }
            end = start;
        }
    }
    return 0;
}

inline FoundContentEnd findContentEnd(int descriptor, const struct stat& status,
                                      const FoundContentEnd* known) {
    const FoundContentEnd file{status.st_dev, status.st_ino, static_cast<std::int64_t>(status.st_size),
                               status.st_mtim, 0};
    return known && known->sameFileAs(file)
               ? FoundContentEnd{file.device, file.inode, file.size, file.modified, known->end}
               : sharedContentEnd(descriptor, status);
}
