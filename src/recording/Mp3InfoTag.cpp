#include "recording/Mp3InfoTag.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {
using HeaderFields = Mp3InfoTag::Fields;
using FrameBytes = std::vector<std::uint8_t>;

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

// -- Xing and Info --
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

// Xing's seek table: 100 byte positions (in 256ths of the stream) from 0, never falling, that reach
// somewhere.
bool looksLikeSeekTable(std::span<const std::uint8_t> frame, std::size_t at) {
    if (at + seekTableLength > frame.size() || frame[at] != 0) return false;
    const auto table = frame.subspan(at, seekTableLength);
    return std::is_sorted(table.begin(), table.end()) && table.back() > 0;
}

bool readXing(const Mp3FrameHeader& header, std::span<const std::uint8_t> frame, HeaderFields& fields) {
    // LAME and FFmpeg put the tag right after the side information even when the frame carries a checksum
    // (the checksum's two bytes are not reckoned); a writer that reckons them puts it two bytes further.
    auto tagAt = [&](std::size_t at) {
        return frame.size() >= at + 8 &&
               (std::memcmp(&frame[at], "Xing", 4) == 0 || std::memcmp(&frame[at], "Info", 4) == 0);
    };
    std::size_t at = Mp3FrameHeader::size + header.sideInformationLength();
    if (!tagAt(at) && !(header.hasChecksum && tagAt(at + 2))) return false;
    if (!tagAt(at)) at += 2;
    fields.markAt = at;
    std::uint32_t flags = readBigEndian32(&frame[at + 4]);
    // The extension names its encoder in printable letters ("LAME3.100", "Lavc60.31").
    auto encoderNameAt = [&](std::size_t place) {
        return place + lameLength <= frame.size() &&
               std::all_of(&frame[place], &frame[place + 4],
                           [](std::uint8_t letter) { return std::isalnum(letter); });
    };
    if (flags == 0) {
        // Stating nothing (left silent by a recording cut short, or written so): the header is made to state
        // counts again at the next finish. With the extension, where it stands shows which fields it had;
        // without, the counts go where a Xing header keeps them, with the seek table when one is still there.
        const auto lengthOf = [](std::uint32_t written) {
            return ((written & framesFlag) ? 4 : 0) + ((written & bytesFlag) ? 4 : 0) +
                   ((written & seekTableFlag) ? seekTableLength : 0) + ((written & qualityFlag) ? 4 : 0);
        };
        constexpr std::uint32_t withTable = framesFlag | bytesFlag | seekTableFlag;
        for (const std::uint32_t written : {withTable | qualityFlag, withTable,
                                            framesFlag | bytesFlag | qualityFlag, framesFlag | bytesFlag}) {
            if (encoderNameAt(at + 8 + lengthOf(written))) {
                flags = written;
                break;
            }
        }
        if (flags == 0 && !encoderNameAt(at + 8) &&
            at + 8 + lengthOf(framesFlag | bytesFlag) <= frame.size()) {
            flags = looksLikeSeekTable(frame, at + 8 + lengthOf(framesFlag | bytesFlag))
                        ? withTable
                        : framesFlag | bytesFlag;
        }
        fields.silent = flags != 0;
    }
    fields.flags = flags;
    std::size_t next = at + 8;
    auto field = [&](std::uint32_t flag, std::size_t length) -> std::optional<std::size_t> {
        if (!(flags & flag)) return std::nullopt;
        const std::size_t place = next;
        next += length;
        return place;
    };
    fields.framesAt = field(framesFlag, 4);
    fields.bytesAt = field(bytesFlag, 4);
    fields.seekTableAt = field(seekTableFlag, seekTableLength);
    (void)field(qualityFlag, 4);
    if (next > frame.size()) return false;
    if (encoderNameAt(next)) {
        fields.lameAt = next;
        fields.lameChecksumValid =
            mp3Checksum(frame.first(next + lameChecksumAt)) == readBigEndian16(&frame[next + lameChecksumAt]);
    }
    return true;
}

std::optional<std::uint32_t> xingStatedFrames(const HeaderFields& fields, const FrameBytes& frame) {
    if (!fields.framesAt || fields.silent) return std::nullopt;
    return readBigEndian32(&frame[*fields.framesAt]);
}

void rewriteLameChecksum(const HeaderFields& fields, FrameBytes& frame) {
    if (fields.lameAt && fields.lameChecksumValid)
        writeBigEndian16(&frame[*fields.lameAt + lameChecksumAt],
                         mp3Checksum(std::span(frame).first(*fields.lameAt + lameChecksumAt)));
}

FrameBytes silentXing(const HeaderFields& fields, FrameBytes frame) {
    writeBigEndian32(&frame[fields.markAt + 4], 0);
    rewriteLameChecksum(fields, frame);
    return frame;
}

FrameBytes xingWithTotals(const HeaderFields& fields, FrameBytes frame, std::uint32_t audioFrames,
                          std::uint32_t streamBytes, std::optional<std::uint16_t> musicChecksum) {
    const FrameBytes old = frame;
    writeBigEndian32(&frame[fields.markAt + 4], fields.flags);
    if (fields.seekTableAt && fields.framesAt && fields.bytesAt) {
        // The old table maps the old part; what follows it was written at one bit rate, so it is a line.
        const double oldFrames = readBigEndian32(&old[*fields.framesAt]);
        const double oldBytes = readBigEndian32(&old[*fields.bytesAt]);
        const std::uint8_t* oldTable = &old[*fields.seekTableAt];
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
            frame[*fields.seekTableAt + entry] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
        }
    }
    if (fields.framesAt) writeBigEndian32(&frame[*fields.framesAt], audioFrames);
    if (fields.bytesAt) writeBigEndian32(&frame[*fields.bytesAt], streamBytes);
    if (fields.lameAt) {
        const std::size_t lame = *fields.lameAt;
        // Twelve bits of delay, then twelve of padding.
        frame[lame + lameDelaysAt + 1] &= 0xF0;
        frame[lame + lameDelaysAt + 2] = 0;
        writeBigEndian32(&frame[lame + lameMusicLengthAt], streamBytes);
        if (musicChecksum) writeBigEndian16(&frame[lame + lameMusicChecksumAt], *musicChecksum);
        rewriteLameChecksum(fields, frame);
    }
    return frame;
}

// -- VBRI: 32 bytes after the frame header whatever the channels, then: version (2 bytes), delay (2),
// quality (2), the stream's bytes (4) and frames (4), both with this frame; then its seek table: the number
// of entries (2), their scale (2), the bytes of each entry (2) and the frames each spans (2), then the
// entries, each the bytes of its span divided by the scale.
constexpr std::size_t vbriAt = Mp3FrameHeader::size + 32;
constexpr std::size_t vbriBytesAt = 10;
constexpr std::size_t vbriFramesAt = 14;
constexpr std::size_t vbriEntriesAt = 18;
constexpr std::size_t vbriScaleAt = 20;
constexpr std::size_t vbriEntryBytesAt = 22;
constexpr std::size_t vbriSpanAt = 24;
constexpr std::size_t vbriTableAt = 26;

bool readVbri(const Mp3FrameHeader& header, std::span<const std::uint8_t> frame, HeaderFields& fields) {
    if (frame.size() < vbriAt + vbriTableAt || std::memcmp(&frame[vbriAt], "VBRI", 4) != 0) return false;
    fields.markAt = vbriAt;
    fields.silentXingAt = Mp3FrameHeader::size + header.sideInformationLength();
    fields.end = vbriAt + vbriTableAt;
    const std::size_t entries = readBigEndian16(&frame[vbriAt + vbriEntriesAt]);
    const std::size_t entryBytes = readBigEndian16(&frame[vbriAt + vbriEntryBytesAt]);
    if (entryBytes >= 1 && entryBytes <= 4 && fields.end + entries * entryBytes <= frame.size()) {
        fields.seekTableAt = fields.end;
        fields.end += entries * entryBytes;
    }
    return true;
}

std::optional<std::uint32_t> vbriStatedFrames(const HeaderFields& fields, const FrameBytes& frame) {
    const std::uint32_t frames = readBigEndian32(&frame[fields.markAt + vbriFramesAt]);
    if (frames == 0) return std::nullopt;
    return frames - 1;
}

FrameBytes silentVbri(const HeaderFields& fields, FrameBytes frame) {
    // Nothing of it is left to be read; an Xing header that states nothing stands where decoders look first.
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(std::min(fields.silentXingAt, fields.markAt)),
              frame.begin() + static_cast<std::ptrdiff_t>(fields.end), 0);
    std::memcpy(&frame[fields.silentXingAt], "Xing", 4);
    return frame;
}

// The seek table for the longer stream: the old table maps the old part, the new part was written at one
// bit rate, so it is a line. The entries keep their number and size; each spans more frames, and the scale
// grows when an entry would not fit.
void rewriteVbriTable(const HeaderFields& fields, const FrameBytes& old, FrameBytes& frame, double frames,
                      double bytes) {
    const std::uint8_t* vbri = &old[fields.markAt];
    const std::size_t entries = readBigEndian16(vbri + vbriEntriesAt);
    const std::size_t entryBytes = readBigEndian16(vbri + vbriEntryBytesAt);
    if (!fields.seekTableAt || entries == 0) return;
    const double oldFrames = readBigEndian32(vbri + vbriFramesAt);
    const double oldBytes = readBigEndian32(vbri + vbriBytesAt);
    const double oldSpan = std::max<std::uint16_t>(1, readBigEndian16(vbri + vbriSpanAt));
    double scale = std::max<std::uint16_t>(1, readBigEndian16(vbri + vbriScaleAt));
    std::vector<double> oldStarts{0};
    for (std::size_t entry = 0; entry < entries; ++entry) {
        std::uint32_t value = 0;
        for (std::size_t byte = 0; byte < entryBytes; ++byte)
            value = value << 8 | old[*fields.seekTableAt + entry * entryBytes + byte];
        oldStarts.push_back(oldStarts.back() + value * scale);
    }
    const double tableFrames = entries * oldSpan;
    auto byteAt = [&](double frame) {
        if (frame > oldFrames && frames > oldFrames)
            return oldBytes + (frame - oldFrames) / (frames - oldFrames) * (bytes - oldBytes);
        if (frame >= tableFrames)
            return oldFrames > tableFrames
                       ? oldStarts.back() +
                             (frame - tableFrames) / (oldFrames - tableFrames) * (oldBytes - oldStarts.back())
                       : oldStarts.back();
        const double point = frame / oldSpan;
        const auto below = static_cast<std::size_t>(point);
        return oldStarts[below] +
               (oldStarts[below + 1] - oldStarts[below]) * (point - static_cast<double>(below));
    };
    const double span = std::ceil(frames / static_cast<double>(entries));
    std::vector<double> lengths;
    for (std::size_t entry = 0; entry < entries; ++entry)
        lengths.push_back(std::max(0.0, byteAt(std::min(frames, (entry + 1) * span)) -
                                            byteAt(std::min(frames, entry * span))));
    const double largestEntry = std::pow(256.0, static_cast<double>(entryBytes)) - 1;
    while (*std::max_element(lengths.begin(), lengths.end()) / scale > largestEntry && scale < 32768)
        scale *= 2;
    if (span > 65535 || *std::max_element(lengths.begin(), lengths.end()) / scale > largestEntry) {
        // Too long for the table: it maps nothing.
        writeBigEndian16(&frame[fields.markAt + vbriEntriesAt], 0);
        std::fill(frame.begin() + static_cast<std::ptrdiff_t>(*fields.seekTableAt),
                  frame.begin() + static_cast<std::ptrdiff_t>(fields.end), 0);
        return;
    }
    writeBigEndian16(&frame[fields.markAt + vbriScaleAt], static_cast<std::uint16_t>(scale));
    writeBigEndian16(&frame[fields.markAt + vbriSpanAt], static_cast<std::uint16_t>(span));
    // Rounded where the spans start, so the entries add up to the stream.
    double start = 0;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const double end = start + lengths[entry];
        auto value = static_cast<std::uint32_t>(std::llround(end / scale) - std::llround(start / scale));
        for (std::size_t byte = entryBytes; byte-- > 0; value >>= 8)
            frame[*fields.seekTableAt + entry * entryBytes + byte] = static_cast<std::uint8_t>(value);
        start = end;
    }
}

FrameBytes vbriWithTotals(const HeaderFields& fields, FrameBytes frame, std::uint32_t audioFrames,
                          std::uint32_t streamBytes, std::optional<std::uint16_t>) {
    const FrameBytes old = frame;
    // Its frames count this one too.
    const std::uint32_t frames = audioFrames == UINT32_MAX ? audioFrames : audioFrames + 1;
    rewriteVbriTable(fields, old, frame, frames, streamBytes);
    writeBigEndian32(&frame[fields.markAt + vbriBytesAt], streamBytes);
    writeBigEndian32(&frame[fields.markAt + vbriFramesAt], frames);
    return frame;
}

// The headers that state a stream's counts, in the order decoders and checkers look for them.
struct CountStatingHeader {
    Mp3InfoTag::Kind kind;
    bool (*read)(const Mp3FrameHeader& header, std::span<const std::uint8_t> frame, HeaderFields& fields);
    std::optional<std::uint32_t> (*statedFrames)(const HeaderFields& fields, const FrameBytes& frame);
    FrameBytes (*silent)(const HeaderFields& fields, FrameBytes frame);
    FrameBytes (*withTotals)(const HeaderFields& fields, FrameBytes frame, std::uint32_t audioFrames,
                             std::uint32_t streamBytes, std::optional<std::uint16_t> musicChecksum);
};
constexpr CountStatingHeader countStatingHeaders[] = {
    {Mp3InfoTag::Kind::xing, readXing, xingStatedFrames, silentXing, xingWithTotals},
    {Mp3InfoTag::Kind::vbri, readVbri, vbriStatedFrames, silentVbri, vbriWithTotals},
};
const CountStatingHeader& rowOf(Mp3InfoTag::Kind kind) {
    return *std::find_if(std::begin(countStatingHeaders), std::end(countStatingHeaders),
                         [kind](const CountStatingHeader& row) { return row.kind == kind; });
}
} // namespace

std::uint16_t mp3Checksum(std::span<const std::uint8_t> bytes, std::uint16_t checksum) {
    // Eight bytes a step through tables (the checksum of a byte followed by 0 to 7 zero bytes): the music
    // of an hour is checked in some milliseconds rather than a second, bit by bit.
    static const auto tables = [] {
        std::array<std::array<std::uint16_t, 256>, 8> made{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            auto value = static_cast<std::uint16_t>(byte);
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001)
                                    : static_cast<std::uint16_t>(value >> 1);
            made[0][byte] = value;
        }
        for (std::size_t step = 1; step < made.size(); ++step)
            for (unsigned byte = 0; byte < 256; ++byte)
                made[step][byte] = static_cast<std::uint16_t>((made[step - 1][byte] >> 8) ^
                                                              made[0][made[step - 1][byte] & 0xFF]);
        return made;
    }();
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        const auto first = static_cast<std::uint16_t>(checksum ^ (at[0] | (at[1] << 8)));
        checksum = static_cast<std::uint16_t>(tables[7][first & 0xFF] ^ tables[6][first >> 8] ^
                                              tables[5][at[2]] ^ tables[4][at[3]] ^ tables[3][at[4]] ^
                                              tables[2][at[5]] ^ tables[1][at[6]] ^ tables[0][at[7]]);
    }
    for (; left > 0; --left, ++at)
        checksum = static_cast<std::uint16_t>((checksum >> 8) ^ tables[0][(checksum ^ *at) & 0xFF]);
    return checksum;
}

std::optional<Mp3InfoTag> Mp3InfoTag::find(const Mp3FrameHeader& header,
                                           std::span<const std::uint8_t> frame) {
    for (const auto& row : countStatingHeaders) {
        Fields fields;
        if (!row.read(header, frame, fields)) continue;
        Mp3InfoTag tag;
        tag.kind_ = row.kind;
        tag.frame_.assign(frame.begin(), frame.end());
        tag.fields_ = fields;
        return tag;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Mp3InfoTag::statedFrames() const {
    return rowOf(kind_).statedFrames(fields_, frame_);
}

std::optional<Mp3InfoTag::LameCounts> Mp3InfoTag::lameCounts() const {
    const Fields& fields = fields_;
    if (kind_ != Kind::xing || fields.silent || !fields.framesAt || !fields.bytesAt || !fields.lameAt ||
        !fields.lameChecksumValid)
        return std::nullopt;
    const std::uint8_t* lame = &frame_[*fields.lameAt];
    LameCounts counts;
    counts.frames = readBigEndian32(&frame_[*fields.framesAt]);
    counts.bytes = readBigEndian32(&frame_[*fields.bytesAt]);
    counts.musicChecksum = readBigEndian16(lame + lameMusicChecksumAt);
    counts.delay = lame[lameDelaysAt] << 4 | lame[lameDelaysAt + 1] >> 4;
    counts.padding = (lame[lameDelaysAt + 1] & 0x0F) << 8 | lame[lameDelaysAt + 2];
    counts.constantBitRate = std::memcmp(&frame_[fields.markAt], "Info", 4) == 0;
    return counts;
}

std::vector<std::uint8_t> Mp3InfoTag::silent() const {
    return rowOf(kind_).silent(fields_, frame_);
}

std::vector<std::uint8_t> Mp3InfoTag::withTotals(std::uint32_t audioFrames, std::uint32_t streamBytes,
                                                 std::optional<std::uint16_t> musicChecksum) const {
    return rowOf(kind_).withTotals(fields_, frame_, audioFrames, streamBytes, musicChecksum);
}
