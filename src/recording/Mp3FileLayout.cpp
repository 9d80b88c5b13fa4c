#include "recording/Mp3FileLayout.h"

#include "platform/audio/MediaContentEnd.h"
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
// The extended block some taggers put before an ID3v1 tag.
constexpr std::size_t id3v1ExtendedLength = 227;
constexpr std::size_t id3v2HeaderLength = 10;
constexpr std::size_t apeFooterLength = 32;
constexpr std::size_t lyricsMarkLength = 9;
// Larger than any layer III frame.
constexpr std::size_t firstFrameRoom = 4096;
constexpr std::size_t walkBlock = 64 * 1024;
// Tags kept behind the recording are written again after every append; a larger one is refused.
constexpr std::uint64_t largestTrailingTags = 256 * 1024;
// ID3v2 tags one after the other at the start, as taggers leave them; more are no MP3 file.
constexpr int largestLeadingTags = 8;

// An ID3v2 header or footer ("ID3" or "3DI"): version, revision and flags, then four bytes of seven bits
// each. The whole tag's length, header and footer included; none when the bytes are no such header.
std::optional<std::uint64_t> id3v2TagLength(const std::uint8_t* bytes, const char* mark) {
    if (std::memcmp(bytes, mark, 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF) return std::nullopt;
    std::uint64_t size = 0;
    for (int index = 6; index < 10; ++index) {
        if (bytes[index] & 0x80) return std::nullopt;
        size = size << 7 | bytes[index];
    }
    const bool footer = (bytes[5] & 0x10) != 0;
    return id3v2HeaderLength + size + (footer ? id3v2HeaderLength : 0);
}

// Why bytes where the audio should begin are no MP3 audio a further stream can follow: what they are, when
// they are something known.
std::string whatItIsInstead(const std::vector<std::uint8_t>& bytes) {
    const auto startsWith = [&bytes](std::size_t at, const char* mark) {
        const std::size_t length = std::strlen(mark);
        return bytes.size() >= at + length && std::memcmp(&bytes[at], mark, length) == 0;
    };
    if (bytes.size() >= Mp3FrameHeader::size && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) {
        const int versionBits = (bytes[1] >> 3) & 0x3;
        const int layerBits = (bytes[1] >> 1) & 0x3;
        const int bitRateIndex = bytes[2] >> 4;
        // MPEG-2 and -4 AAC in ADTS frames share the sync word, with layer bits of 0.
        if ((bytes[1] & 0xF6) == 0xF0) return "it is AAC audio, not MP3";
        if (versionBits != 1 && layerBits == 2) return "it is MPEG layer II audio, not MP3";
        if (versionBits != 1 && layerBits == 3) return "it is MPEG layer I audio, not MP3";
        if (versionBits != 1 && layerBits == 1 && bitRateIndex == 0)
            return "it is free-format MP3, which cannot be continued";
    }
    if (startsWith(0, "RIFF") && startsWith(8, "WAVE")) return "it is a WAVE file, not MP3";
    if (startsWith(0, "fLaC")) return "it is FLAC audio, not MP3";
    if (startsWith(0, "OggS")) return "it is an Ogg file, not MP3";
    if (startsWith(4, "ftyp")) return "it is an MP4 file, not MP3";
    return "it does not begin with MP3 audio";
}

// Whether MP3 audio starts again somewhere in [from, end): a frame header followed by another where that
// frame ends (or by the end itself), which chance rarely makes of other data.
Result<bool> framesFollow(int file, std::uint64_t from, std::uint64_t end, const std::string& name) {
    constexpr std::size_t overlap = 2 * 1441 + Mp3FrameHeader::size;
    std::vector<std::uint8_t> block(walkBlock + overlap);
    for (std::uint64_t at = from; at < end; at += walkBlock) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - at));
        auto got = readFileRange(file, at, block.data(), count, name);
        if (!got) return got.error();
        const std::size_t length = *got;
        for (std::size_t index = 0; index + Mp3FrameHeader::size <= length && index < walkBlock; ++index) {
            const auto header = Mp3FrameHeader::parse(&block[index]);
            if (!header) continue;
            const std::size_t next = index + header->frameLength;
            if (at + next == end) return true;
            if (next + Mp3FrameHeader::size <= length && Mp3FrameHeader::parse(&block[next])) return true;
        }
    }
    return false;
}

// Bytes of a layer III frame of this header's version, rate and bit rate, without the padding byte.
std::uint64_t unpaddedFrameLength(const Mp3FrameHeader& header) {
    const std::uint64_t perBitRate = header.version == Mp3FrameHeader::Version::mpeg1 ? 144 : 72;
    return perBitRate * static_cast<std::uint64_t>(header.bitRate) * 1000 /
           static_cast<std::uint64_t>(header.sampleRate);
}

int samplesPerFrame(const Mp3FrameHeader& header) {
    return header.version == Mp3FrameHeader::Version::mpeg1 ? 1152 : 576;
}

bool sameStream(const Mp3FrameHeader& one, const Mp3FrameHeader& other) {
    return one.version == other.version && one.sampleRate == other.sampleRate && one.bitRate == other.bitRate;
}

// Whether the stream's last bytes, up to end, are two whole frames of the stream's format one after the
// other: the tail of a stream whose frames lie end to end, not a frame cut short nor other data.
Result<bool> endsInWholeFrames(int file, std::uint64_t streamStart, std::uint64_t end,
                               const Mp3FrameHeader& format, const std::string& name) {
    constexpr std::size_t largestFrame = 1441;
    const std::uint64_t from = std::max(streamStart, end - std::min<std::uint64_t>(end, 2 * largestFrame));
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(end - from));
    auto got = readFileRange(file, from, tail.data(), tail.size(), name);
    if (!got) return got.error();
    if (*got != tail.size()) return false;
    // The frame that ends at end, then the one that ends where it begins.
    auto frameEndingAt = [&](std::size_t at) -> std::optional<std::size_t> {
        for (std::size_t start = at >= largestFrame ? at - largestFrame : 0;
             start + Mp3FrameHeader::size <= at; ++start) {
            const auto header = Mp3FrameHeader::parse(&tail[start]);
            if (header && start + header->frameLength == at && sameStream(*header, format)) return start;
        }
        return std::nullopt;
    };
    const auto last = frameEndingAt(tail.size());
    return last && frameEndingAt(*last).has_value();
}
} // namespace

Result<bool> Mp3FileLayout::describes(const std::string& path, int opened) const {
    const std::string name = lastPathComponent(path);
    auto reading = openRegularFile(path, O_RDONLY);
    if (!reading) return reading.error();
    const int file = reading->get();
    struct stat status {};
    struct stat openedStatus {};
    if (::fstat(file, &status) != 0 || ::fstat(opened, &openedStatus) != 0)
        return errorFromErrno("Cannot read " + name, errno);
    if (status.st_dev != openedStatus.st_dev || status.st_ino != openedStatus.st_ino) return false;
    if (static_cast<std::uint64_t>(status.st_size) != fileLength || audioEnd > fileLength) return false;
    auto sameAt = [&](std::uint64_t offset, std::span<const std::uint8_t> expected) -> Result<bool> {
        std::vector<std::uint8_t> bytes(expected.size());
        auto got = readFileRange(file, offset, bytes.data(), bytes.size(), name);
        if (!got) return got.error();
        return *got == bytes.size() && std::equal(bytes.begin(), bytes.end(), expected.begin());
    };
    if (audioEnd + cutOffFrame.size() + zerosAfterAudio + trailingTags.size() != fileLength) return false;
    // Of the zeros, only the first, where a continuation's first frame lands: reading them all again would
    // cost as much as the first look did.
    std::vector<std::uint8_t> afterAudio(cutOffFrame);
    afterAudio.resize(afterAudio.size() + std::min(zerosAfterAudio, zerosLookedAt));
    auto sameTail = sameAt(audioEnd, afterAudio);
    if (!sameTail || !*sameTail) return sameTail;
    sameTail = sameAt(fileLength - trailingTags.size(), trailingTags);
    if (!sameTail || !*sameTail) return sameTail;
    if (infoTag) return sameAt(streamStart, infoTag->original());
    std::array<std::uint8_t, Mp3FrameHeader::size> first{};
    auto got = readFileRange(file, streamStart, first.data(), first.size(), name);
    if (!got) return got.error();
    const auto header = *got == first.size() ? Mp3FrameHeader::parse(first.data()) : std::nullopt;
    return header && header->frameLength == firstFrame.frameLength && sameStream(*header, firstFrame);
}

Result<Mp3FileLayout> Mp3FileLayout::read(const std::string& path) {
    auto layout = readLayout(path, true, true);
    if (!layout) return layout.error();
    return std::move(**layout);
}

Result<std::optional<Mp3FileLayout>> Mp3FileLayout::readFromHeader(const std::string& path) {
    return readLayout(path, true, false);
}

Result<Mp3FileLayout> Mp3FileLayout::readByWalking(const std::string& path) {
    auto layout = readLayout(path, false, true);
    if (!layout) return layout.error();
    return std::move(**layout);
}

Result<std::optional<Mp3FileLayout>> Mp3FileLayout::readLayout(const std::string& path, bool fromHeader,
                                                               bool walk) {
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
    // Bytes [offset, offset + count) of the file, fewer where it ends.
    auto bytesAt = [&](std::uint64_t offset, std::size_t count) -> Result<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes(count);
        auto got = readFileRange(file.get(), offset, bytes.data(), bytes.size(), name);
        if (!got) return got.error();
        bytes.resize(*got);
        return bytes;
    };
    // Whether the bytes at offset are the mark.
    auto markAt = [&](std::uint64_t offset, const char* mark) -> Result<bool> {
        const std::size_t length = std::strlen(mark);
        auto bytes = bytesAt(offset, length);
        if (!bytes) return bytes.error();
        return bytes->size() == length && std::memcmp(bytes->data(), mark, length) == 0;
    };
    // Whether the bytes before end are the mark.
    auto endsWith = [&](std::uint64_t end, const char* mark) -> Result<bool> {
        const std::size_t length = std::strlen(mark);
        if (end < length) return false;
        return markAt(end - length, mark);
    };

    // The tags at the start: some taggers add a further ID3v2 tag in front of the one there was.
    for (int tag = 0; tag < largestLeadingTags; ++tag) {
        auto head = bytesAt(layout.streamStart, id3v2HeaderLength);
        if (!head) return head.error();
        if (head->size() < id3v2HeaderLength) break;
        const auto length = id3v2TagLength(head->data(), "ID3");
        if (!length) break;
        layout.streamStart += *length;
    }

    // The tags at the end, from the last one back: ID3v1, a "TAG+" block, an ID3v2 tag with its footer.
    // An ID3v1 tag is the last 128 bytes when they begin "TAG", whatever its fields hold (a title of 30 bytes
    // may begin "+"); an extended "TAG+" block is only ever the 227 bytes before one.
    std::uint64_t tagsStart = layout.fileLength;
    if (layout.fileLength >= id3v1Length) {
        auto id3v1 = markAt(layout.fileLength - id3v1Length, "TAG");
        if (!id3v1) return id3v1.error();
        if (*id3v1) {
            tagsStart -= id3v1Length;
            if (tagsStart >= id3v1ExtendedLength) {
                auto extended = markAt(tagsStart - id3v1ExtendedLength, "TAG+");
                if (!extended) return extended.error();
                if (*extended) tagsStart -= id3v1ExtendedLength;
            }
        }
    }
    if (tagsStart >= layout.streamStart + id3v2HeaderLength) {
        auto footer = bytesAt(tagsStart - id3v2HeaderLength, id3v2HeaderLength);
        if (!footer) return footer.error();
        if (auto length = id3v2TagLength(footer->data(), "3DI");
            length && *length <= tagsStart - layout.streamStart) {
            auto header = bytesAt(tagsStart - *length, id3v2HeaderLength);
            if (!header) return header.error();
            if (header->size() == id3v2HeaderLength && id3v2TagLength(header->data(), "ID3") == length)
                tagsStart -= *length;
        }
    }
    for (const char* mark : {"LYRICSEND", "LYRICS200"}) {
        auto lyrics = endsWith(tagsStart, mark);
        if (!lyrics) return lyrics.error();
        if (*lyrics) return refused("it ends in a tag that would end up inside the recording");
    }
    if (tagsStart >= apeFooterLength) {
        auto ape = bytesAt(tagsStart - apeFooterLength, 8);
        if (!ape) return ape.error();
        if (ape->size() == 8 && std::memcmp(ape->data(), "APETAGEX", 8) == 0)
            return refused("it ends in a tag that would end up inside the recording");
    }
    std::uint64_t streamEnd = tagsStart;
    if (streamEnd <= layout.streamStart) return refused("it holds no MP3 audio");

    auto first = bytesAt(layout.streamStart, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                 firstFrameRoom, streamEnd - layout.streamStart)));
    if (!first) return first.error();
    const auto firstFrame =
        first->size() >= Mp3FrameHeader::size ? Mp3FrameHeader::parse(first->data()) : std::nullopt;
    if (!firstFrame || firstFrame->frameLength > first->size())
        return refused(firstFrame ? "its first frame is cut off" : whatItIsInstead(*first));
    layout.firstFrame = *firstFrame;
    layout.firstAudioFrame = *firstFrame;
    layout.infoTag = Mp3InfoTag::find(*firstFrame, std::span(*first).first(firstFrame->frameLength));
    if (layout.infoTag && firstFrame->frameLength + Mp3FrameHeader::size <= first->size()) {
        if (auto next = Mp3FrameHeader::parse(&(*first)[firstFrame->frameLength]))
            layout.firstAudioFrame = *next;
    }

    const auto header = fromHeader && layout.infoTag ? layout.infoTag->lameCounts() : std::nullopt;
    // A copy that is always whole: read through the optional, some optimisers take its fields for unset.
    const Mp3InfoTag::LameCounts counts = header.value_or(Mp3InfoTag::LameCounts{});
    const bool statesCounts = header && counts.constantBitRate && counts.frames > 0 &&
                              counts.bytes > firstFrame->frameLength &&
                              sameStream(*firstFrame, layout.firstAudioFrame);
    if (!statesCounts && !walk) return std::optional<Mp3FileLayout>();

    // Zeros at the end (a crash, a preallocated copy) are no audio: the content ends where the media reader
    // finds it ends, zeros read once from the end and holes passed over, and nothing is read past the bound
    // the media reader reads to.
    const std::uint64_t contentEnd =
        tagsStart == layout.fileLength ? static_cast<std::uint64_t>(sharedContentEnd(file.get(), status).end)
                                       : streamEnd;
    const std::uint64_t walkEnd =
        std::min(streamEnd, contentEnd + static_cast<std::uint64_t>(zerosReadAfterContent));

    // A header that states the stream truly spares the walk: the stated bytes end where the tags begin, or
    // among the zeros that end the file.
    if (statesCounts && layout.streamStart + counts.bytes >= contentEnd &&
        layout.streamStart + counts.bytes <= streamEnd) {
        const std::uint64_t statedEnd = layout.streamStart + counts.bytes;
        const std::uint64_t audioBytes = counts.bytes - firstFrame->frameLength;
        const std::uint64_t shortest = unpaddedFrameLength(layout.firstAudioFrame);
        auto whole =
            endsInWholeFrames(file.get(), layout.streamStart, statedEnd, layout.firstAudioFrame, name);
        if (!whole) return whole.error();
        if (*whole && audioBytes >= counts.frames * shortest &&
            audioBytes <= counts.frames * (shortest + 1) &&
            layout.fileLength - tagsStart <= largestTrailingTags) {
            layout.audioEnd = statedEnd;
            layout.zerosAfterAudio = streamEnd - statedEnd;
            layout.wholeFrames = std::uint64_t{counts.frames} + 1;
            layout.musicChecksum = counts.musicChecksum;
            // The decoder skips the encoder's delay and its own, and the padding past its own delay.
            constexpr int decoderDelay = 529;
            const std::int64_t samples =
                static_cast<std::int64_t>(counts.frames) * samplesPerFrame(layout.firstAudioFrame) -
                counts.delay - decoderDelay - std::max(0, counts.padding - decoderDelay);
            layout.statedSeconds =
                static_cast<double>(std::max<std::int64_t>(0, samples)) / layout.firstAudioFrame.sampleRate;
            auto tags = bytesAt(tagsStart, static_cast<std::size_t>(layout.fileLength - tagsStart));
            if (!tags) return tags.error();
            layout.trailingTags = std::move(*tags);
            return std::optional(std::move(layout));
        }
    }
    if (!walk) return std::optional<Mp3FileLayout>();

    Mp3FrameWalker walker;
    walker.measureFrom(layout.infoTag ? 1 : 0);
    std::vector<std::uint8_t> block(walkBlock);
    std::uint64_t offset = layout.streamStart;
    std::uint16_t checksum = 0;
    const std::uint64_t musicStart = layout.streamStart + firstFrame->frameLength;
    // The checksum covers the bytes up to here: the zeros after the content are summed only as far as the
    // last frame reaches into them.
    std::uint64_t summedEnd = musicStart;
    while (offset < walkEnd && !walker.lostStep()) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), walkEnd - offset));
        auto got = readFileRange(file.get(), offset, block.data(), count, name);
        if (!got) return got.error();
        if (*got == 0) break;
        const std::span<const std::uint8_t> bytes(block.data(), *got);
        walker.feed(bytes);
        // The music begins after the first frame; only a header states its checksum.
        if (const std::uint64_t sumTo = std::min(offset + *got, contentEnd);
            layout.infoTag && sumTo > summedEnd) {
            checksum = mp3Checksum(bytes.subspan(static_cast<std::size_t>(summedEnd - offset),
                                                 static_cast<std::size_t>(sumTo - summedEnd)),
                                   checksum);
            summedEnd = sumTo;
        }
        offset += *got;
    }
    const std::uint64_t wholeEnd = layout.streamStart + walker.wholeFramesEnd();
    bool lost = walker.lostStep();
    if (contentEnd < streamEnd && wholeEnd >= contentEnd) {
        // Only zeros follow the last whole frame: the audio ends there, and the first new frame replaces
        // them.
        lost = false;
        layout.zerosAfterAudio = streamEnd - wholeEnd;
    }
    if (lost) {
        // Where the frames stop, an ID3v2 tag without footer may reach to the end (or to the tags after it).
        auto header = bytesAt(wholeEnd, id3v2HeaderLength);
        if (!header) return header.error();
        if (header->size() == id3v2HeaderLength) {
            if (auto length = id3v2TagLength(header->data(), "ID3");
                length && wholeEnd + *length == streamEnd) {
                tagsStart = streamEnd = wholeEnd;
                lost = false;
            }
        }
    }
    if (lost) {
        if (layout.infoTag) {
            auto resumes = framesFollow(file.get(), wholeEnd + 1, walkEnd, name);
            if (!resumes) return resumes.error();
            return refused(*resumes ? "its audio breaks off inside, so its length could not be kept right"
                                    : "its audio is followed by data that is not MP3 audio, so its length "
                                      "could not be kept right");
        }
        // Broken before: the new stream follows the content, as players already resynchronise; zeros after it
        // go with the first new frame.
        layout.audioEnd = contentEnd;
        layout.zerosAfterAudio = streamEnd - contentEnd;
    } else {
        layout.audioEnd = wholeEnd;
    }
    layout.wholeFrames = walker.wholeFrames();
    if (walker.bitRateVaries() && walker.measuredFrames() > 0) {
        const double samples =
            static_cast<double>(walker.measuredFrames()) *
            (layout.firstAudioFrame.version == Mp3FrameHeader::Version::mpeg1 ? 1152 : 576);
        layout.averageBitRate = static_cast<double>(walker.measuredBytes()) * 8 /
                                (samples / layout.firstAudioFrame.sampleRate) / 1000;
    }

    if (layout.fileLength - tagsStart > largestTrailingTags)
        return refused("it ends in tags too large to keep after the recording");
    auto tags = bytesAt(tagsStart, static_cast<std::size_t>(layout.fileLength - tagsStart));
    if (!tags) return tags.error();
    layout.trailingTags = std::move(*tags);
    auto cutOff = bytesAt(layout.audioEnd,
                          static_cast<std::size_t>(tagsStart - layout.zerosAfterAudio - layout.audioEnd));
    if (!cutOff) return cutOff.error();
    layout.cutOffFrame = std::move(*cutOff);

    // The last frame's own zeros are in the checksum.
    if (layout.audioEnd > summedEnd && layout.infoTag) {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(layout.audioEnd - summedEnd));
        checksum = mp3Checksum(zeros, checksum);
    }
    // A cut-off last frame is left out of the checksum too.
    if (layout.audioEnd < summedEnd && layout.infoTag) {
        checksum = 0;
        std::uint64_t at = musicStart;
        while (at < layout.audioEnd) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), layout.audioEnd - at));
            auto got = readFileRange(file.get(), at, block.data(), count, name);
            if (!got) return got.error();
            if (*got == 0) break;
            checksum = mp3Checksum(std::span<const std::uint8_t>(block.data(), *got), checksum);
            at += *got;
        }
    }
    layout.musicChecksum = checksum;
    return std::optional(std::move(layout));
}
