/*
 * Walks a file's layer III frames by reading only their headers, stepping from each header by the
 * length it declares, until the end of content that findContentEnd reports. frameOf() turns a
 * parsed header into an Mp3Frame. walkMp3Frames() keeps one block buffer and reads the file again
 * only when the next four header bytes fall outside that buffer, so frames lying end to end cost
 * about one read per block. A bad header, a frame cut short by the end of the file, a failed read
 * or a false from onFrame stops the walk with false.
 */
#include "platform/audio/Mp3FrameWalk.h"

#include "platform/audio/MediaContentEnd.h"
#include "platform/audio/Mp3FrameHeader.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Read at a time; a frame is at most 1,441 bytes.
constexpr std::size_t blockBytes = 1 << 20;

std::optional<Mp3Frame> frameOf(const std::uint8_t* header) {
    const auto parsed = Mp3FrameHeader::parse(header);
    if (!parsed) return std::nullopt;
    Mp3Frame frame;
    frame.sampleRate = parsed->sampleRate;
    // This matches the samplesPerFrame that parse() uses for the frame length.
    frame.samples = parsed->version == Mp3FrameHeader::Version::mpeg1 ? 1152 : 576;
    frame.bytes = static_cast<int>(parsed->frameLength);
    for (int index = 0; index < 4; ++index)
        frame.header[index] = header[index];
    return frame;
}

} // namespace

bool walkMp3Frames(const std::string& path, std::int64_t first,
                   const std::function<bool(const Mp3Frame&)>& onFrame, const FoundContentEnd* found) {
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return false;
    const FileDescriptor file = std::move(*opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || first < 0) return false;
    const auto end = static_cast<std::int64_t>(status.st_size);
    // Zeros after the last frame hold no frame; the walk ends where they begin.
    const std::int64_t contentEnd = findContentEnd(file.get(), status, found).end;
    std::vector<std::uint8_t> block(blockBytes);
    std::int64_t blockStart = first;
    std::int64_t blockEnd = first;
    // A frame that crosses contentEnd still ends the walk with true, as long as it fits within the
    // file.
    for (std::int64_t position = first; position < contentEnd;) {
        if (end - position < 4) return false;
        // The block holds the header at position, or it is read again from there.
        if (position + 4 > blockEnd) {
            // The block restarts at position, so the header lies at offset 0 in it.
            blockStart = blockEnd = position;
            const auto wanted =
                std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), end - position);
            // pread may return fewer bytes than asked, so the loop goes on until at least the
            // header is in the block. wanted is capped at the block size and at what the file
            // still holds. A return of 0 means the file ended early.
            while (blockEnd < position + 4) {
                const ssize_t got =
                    ::pread(file.get(), block.data() + (blockEnd - blockStart),
                            static_cast<std::size_t>(wanted - (blockEnd - blockStart)), blockEnd);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                blockEnd += got;
            }
        }
        // Only the header has to be in the block. The frame's body is never read; it is only
        // stepped over.
        auto frame = frameOf(block.data() + (position - blockStart));
        if (!frame || position + frame->bytes > end) return false;
        frame->position = position;
        if (!onFrame(*frame)) return false;
        position += frame->bytes;
    }
    return true;
}
