#include "recording/Mp3InfoTag.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
constexpr std::uint32_t framesFlag = 0x1;
constexpr std::uint32_t bytesFlag = 0x2;
constexpr std::uint32_t seekTableFlag = 0x4;
constexpr std::uint32_t qualityFlag = 0x8;
constexpr std::size_t seekTableLength = 100;
// The LAME extension: 36 bytes, with these fields at these places.
constexpr std::size_t lameLength = 36;
constexpr std::size_t lameDelaysAt = 21;
constexpr std::size_t lameMusicLengthAt = 28;
constexpr std::size_t lameMusicChecksumAt = 32;
constexpr std::size_t lameChecksumAt = 34;

std::uint32_t readBigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           bytes[3];
}
void writeBigEndian32(std::uint8_t* bytes, std::uint32_t value) {
    for (int index = 0; index < 4; ++index)
        bytes[index] = static_cast<std::uint8_t>(value >> (24 - 8 * index));
}
std::uint16_t readBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}
void writeBigEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}
} // namespace

std::uint16_t mp3Checksum(std::span<const std::uint8_t> bytes, std::uint16_t checksum) {
    for (const std::uint8_t byte : bytes) {
        checksum ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            checksum = (checksum & 1) ? static_cast<std::uint16_t>((checksum >> 1) ^ 0xA001)
                                      : static_cast<std::uint16_t>(checksum >> 1);
    }
    return checksum;
}

std::optional<Mp3InfoTag> Mp3InfoTag::find(const Mp3FrameHeader& header,
                                           std::span<const std::uint8_t> frame) {
    // LAME and FFmpeg put the tag right after the side information even when the frame carries a checksum
    // (the checksum's two bytes are not reckoned); a writer that reckons them puts it two bytes further.
    auto tagAt = [&](std::size_t at) {
        return frame.size() >= at + 8 &&
               (std::memcmp(&frame[at], "Xing", 4) == 0 || std::memcmp(&frame[at], "Info", 4) == 0);
    };
    std::size_t at = Mp3FrameHeader::size + header.sideInformationLength();
    if (!tagAt(at) && !(header.hasChecksum && tagAt(at + 2))) return std::nullopt;
    if (!tagAt(at)) at += 2;
    Mp3InfoTag tag;
    tag.frame_.assign(frame.begin(), frame.end());
    tag.flagsAt_ = at + 4;
    std::uint32_t flags = readBigEndian32(&frame[at + 4]);
    // The extension names its encoder in printable letters ("LAME3.100", "Lavc60.31").
    auto encoderNameAt = [&](std::size_t place) {
        return place + lameLength <= frame.size() &&
               std::all_of(&frame[place], &frame[place + 4],
                           [](std::uint8_t letter) { return std::isalnum(letter); });
    };
    if (flags == 0) {
        // Left silent: the fields are still where the extension after them shows.
        for (const std::uint32_t written :
             {framesFlag | bytesFlag | seekTableFlag | qualityFlag, framesFlag | bytesFlag | seekTableFlag}) {
            const std::size_t fields = 8 + seekTableLength + ((written & qualityFlag) ? 4 : 0);
            if (encoderNameAt(at + 8 + fields)) {
                flags = written;
                tag.silent_ = true;
                break;
            }
        }
    }
    tag.flags_ = flags;
    std::size_t next = at + 8;
    auto field = [&](std::uint32_t flag, std::size_t length) -> std::optional<std::size_t> {
        if (!(flags & flag)) return std::nullopt;
        const std::size_t place = next;
        next += length;
        return place;
    };
    tag.framesAt_ = field(framesFlag, 4);
    tag.bytesAt_ = field(bytesFlag, 4);
    tag.seekTableAt_ = field(seekTableFlag, seekTableLength);
    (void)field(qualityFlag, 4);
    if (next > frame.size()) return std::nullopt;
    if (encoderNameAt(next)) {
        tag.lameAt_ = next;
        tag.lameChecksumValid_ =
            mp3Checksum(frame.first(next + lameChecksumAt)) == readBigEndian16(&frame[next + lameChecksumAt]);
    }
    return tag;
}

std::optional<std::uint32_t> Mp3InfoTag::statedFrames() const {
    if (!framesAt_ || silent_) return std::nullopt;
    return readBigEndian32(&frame_[*framesAt_]);
}

bool Mp3InfoTag::musicChecksumMatches(std::uint16_t musicChecksum) const {
    return lameAt_ && readBigEndian16(&frame_[*lameAt_ + lameMusicChecksumAt]) == musicChecksum;
}

std::vector<std::uint8_t> Mp3InfoTag::silent() const {
    std::vector<std::uint8_t> frame = frame_;
    writeBigEndian32(&frame[flagsAt_], 0);
    if (lameAt_ && lameChecksumValid_)
        writeBigEndian16(&frame[*lameAt_ + lameChecksumAt],
                         mp3Checksum(std::span(frame).first(*lameAt_ + lameChecksumAt)));
    return frame;
}

std::vector<std::uint8_t> Mp3InfoTag::withTotals(std::uint32_t audioFrames, std::uint32_t streamBytes,
                                                 std::optional<std::uint16_t> musicChecksum) const {
    std::vector<std::uint8_t> frame = frame_;
    writeBigEndian32(&frame[flagsAt_], flags_);
    if (seekTableAt_ && framesAt_ && bytesAt_) {
        // The old table maps the old part; what follows it was written at one bit rate, so it is a line.
        const double oldFrames = readBigEndian32(&frame_[*framesAt_]);
        const double oldBytes = readBigEndian32(&frame_[*bytesAt_]);
        const std::uint8_t* oldTable = &frame_[*seekTableAt_];
        auto oldByteAt = [&](double share) {
            const double point = share * seekTableLength;
            const auto below = std::min<std::size_t>(static_cast<std::size_t>(point), seekTableLength - 1);
            const double low = oldTable[below];
            const double high = below + 1 < seekTableLength ? oldTable[below + 1] : 256.0;
            return (low + (high - low) * (point - static_cast<double>(below))) / 256.0 * oldBytes;
        };
        for (std::size_t entry = 0; entry < seekTableLength; ++entry) {
            const double frameAt = static_cast<double>(entry) / seekTableLength * audioFrames;
            double byteAt = 0;
            if (oldFrames > 0 && frameAt <= oldFrames)
                byteAt = oldByteAt(frameAt / oldFrames);
            else if (audioFrames > oldFrames)
                byteAt =
                    oldBytes + (frameAt - oldFrames) / (audioFrames - oldFrames) * (streamBytes - oldBytes);
            const double scaled = streamBytes > 0 ? byteAt / streamBytes * 256.0 : 0;
            frame[*seekTableAt_ + entry] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
        }
    }
    if (framesAt_) writeBigEndian32(&frame[*framesAt_], audioFrames);
    if (bytesAt_) writeBigEndian32(&frame[*bytesAt_], streamBytes);
    if (lameAt_) {
        const std::size_t lame = *lameAt_;
        // Twelve bits of delay, then twelve of padding.
        frame[lame + lameDelaysAt + 1] &= 0xF0;
        frame[lame + lameDelaysAt + 2] = 0;
        writeBigEndian32(&frame[lame + lameMusicLengthAt], streamBytes);
        if (musicChecksum) writeBigEndian16(&frame[lame + lameMusicChecksumAt], *musicChecksum);
        if (lameChecksumValid_)
            writeBigEndian16(&frame[lame + lameChecksumAt],
                             mp3Checksum(std::span(frame).first(lame + lameChecksumAt)));
    }
    return frame;
}
