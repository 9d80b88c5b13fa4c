#include "recording/Mp3FileLayout.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "recording/FileRange.h"
#include "recording/Mp3FrameWalker.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
constexpr std::size_t id3v1Length = 128;
constexpr std::size_t id3v2HeaderLength = 10;
constexpr std::size_t apeFooterLength = 32;
constexpr std::size_t lyricsMarkLength = 9;
// Larger than any layer III frame.
constexpr std::size_t firstFrameRoom = 4096;
constexpr std::size_t walkBlock = 64 * 1024;

bool endsWith(const std::vector<std::uint8_t>& bytes, std::size_t end, const char* mark) {
    const std::size_t length = std::strlen(mark);
    return end >= length && std::memcmp(bytes.data() + end - length, mark, length) == 0;
}
} // namespace

Result<Mp3FileLayout> Mp3FileLayout::read(const std::string& path) {
    const std::string name = lastPathComponent(path);
    auto refused = [&name](const std::string& reason) {
        return Error{"\"" + name + "\" cannot be continued: " + reason};
    };
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return opened.error();
    const FileDescriptor file = std::move(*opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    Mp3FileLayout layout;
    layout.fileLength = static_cast<std::uint64_t>(status.st_size);

    std::array<std::uint8_t, id3v2HeaderLength> head{};
    auto got = readFileRange(file.get(), 0, head.data(), head.size(), name);
    if (!got) return got.error();
    if (*got == head.size() && std::memcmp(head.data(), "ID3", 3) == 0) {
        // Four bytes of seven bits each, and a footer as long as the header when flagged.
        const std::uint64_t size = std::uint64_t{head[6]} << 21 | std::uint64_t{head[7]} << 14 |
                                   std::uint64_t{head[8]} << 7 | head[9];
        layout.streamStart = id3v2HeaderLength + size + ((head[5] & 0x10) ? id3v2HeaderLength : 0);
    }

    // The tags at the end: ID3v1 stays behind the recording; others are not taken apart.
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(
        std::min<std::uint64_t>(layout.fileLength, id3v1Length + apeFooterLength + lyricsMarkLength)));
    const std::uint64_t tailAt = layout.fileLength - tail.size();
    got = readFileRange(file.get(), tailAt, tail.data(), tail.size(), name);
    if (!got) return got.error();
    std::size_t tagsStart = tail.size();
    if (tail.size() >= id3v1Length && std::memcmp(&tail[tail.size() - id3v1Length], "TAG", 3) == 0) {
        tagsStart -= id3v1Length;
        layout.id3v1Tag.assign(tail.begin() + static_cast<std::ptrdiff_t>(tagsStart), tail.end());
    }
    if (endsWith(tail, tagsStart, "LYRICSEND") || endsWith(tail, tagsStart, "LYRICS200") ||
        (tagsStart >= apeFooterLength && std::memcmp(&tail[tagsStart - apeFooterLength], "APETAGEX", 8) == 0))
        return refused("it ends in a tag that would end up inside the recording");
    const std::uint64_t streamEnd = tailAt + tagsStart;
    if (streamEnd <= layout.streamStart) return refused("it holds no MP3 audio");

    std::vector<std::uint8_t> first(
        static_cast<std::size_t>(std::min<std::uint64_t>(firstFrameRoom, streamEnd - layout.streamStart)));
    got = readFileRange(file.get(), layout.streamStart, first.data(), first.size(), name);
    if (!got) return got.error();
    const auto firstFrame =
        first.size() >= Mp3FrameHeader::size ? Mp3FrameHeader::parse(first.data()) : std::nullopt;
    if (!firstFrame || firstFrame->frameLength > first.size())
        return refused("it does not begin with MP3 audio");
    layout.firstFrame = *firstFrame;
    layout.firstAudioFrame = *firstFrame;
    layout.infoTag = Mp3InfoTag::find(*firstFrame, std::span(first).first(firstFrame->frameLength));
    if (layout.infoTag && firstFrame->frameLength + Mp3FrameHeader::size <= first.size()) {
        if (auto next = Mp3FrameHeader::parse(&first[firstFrame->frameLength]))
            layout.firstAudioFrame = *next;
    }

    Mp3FrameWalker walker;
    std::vector<std::uint8_t> block(walkBlock);
    std::uint64_t offset = layout.streamStart;
    std::uint16_t checksum = 0;
    while (offset < streamEnd && !walker.lostStep()) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), streamEnd - offset));
        got = readFileRange(file.get(), offset, block.data(), count, name);
        if (!got) return got.error();
        if (*got == 0) break;
        const std::span<const std::uint8_t> bytes(block.data(), *got);
        walker.feed(bytes);
        // The music begins after the first frame.
        const std::uint64_t musicStart = layout.streamStart + firstFrame->frameLength;
        if (offset + *got > musicStart) {
            const std::size_t skip = offset >= musicStart ? 0 : static_cast<std::size_t>(musicStart - offset);
            checksum = mp3Checksum(bytes.subspan(skip), checksum);
        }
        offset += *got;
    }
    if (walker.lostStep()) {
        if (layout.infoTag)
            return refused("its audio breaks off inside, so its length could not be kept right");
        // Broken before: the new stream follows the end, as players already resynchronise.
        layout.audioEnd = streamEnd;
    } else {
        layout.audioEnd = layout.streamStart + walker.wholeFramesEnd();
    }
    layout.wholeFrames = walker.wholeFrames();
    // A cut-off last frame is left out of the checksum too.
    if (layout.audioEnd < streamEnd && layout.infoTag) {
        checksum = 0;
        std::uint64_t at = layout.streamStart + firstFrame->frameLength;
        while (at < layout.audioEnd) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), layout.audioEnd - at));
            got = readFileRange(file.get(), at, block.data(), count, name);
            if (!got) return got.error();
            if (*got == 0) break;
            checksum = mp3Checksum(std::span<const std::uint8_t>(block.data(), *got), checksum);
            at += *got;
        }
    }
    layout.musicChecksum = checksum;
    return layout;
}
