#pragma once

#include "platform/audio/Mp3FrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The "Xing" or "Info" header that an encoder puts into the first frame of a stream, with the LAME
// extension behind it when there is one: it states the stream's frames and bytes, a seek table, the
// encoder delay and end padding, and checksums of the music and of the header itself. A stream that goes on
// after it makes those statements wrong; withTotals() rewrites them for the longer stream.
//
// While a stream grows, the header is kept silent() (it states nothing, rather than the old counts), and
// withTotals() restores what it states once the new frames are all there. find() recognises a header left
// silent by a recording that was cut short, where the LAME extension shows which fields it had.
//
// Protocol: find() in the bytes of a stream's first frame; then silent() and withTotals() as often as the
// stream grows, each time with the whole stream's frames and bytes and with the bytes added since find().
// No I/O.
class Mp3InfoTag {
  public:
    static std::optional<Mp3InfoTag> find(const Mp3FrameHeader& header, std::span<const std::uint8_t> frame);

    // Frames after this one, as the header states them (none when it does not, or is silent).
    std::optional<std::uint32_t> statedFrames() const;
    // Whether the stated checksum of the music matches these bytes (every frame after this one).
    bool musicChecksumMatches(std::uint16_t musicChecksum) const;

    // The frame's bytes stating a stream of audioFrames frames after this one and of streamBytes bytes
    // from this frame's start, whose music after the original now has the checksum musicChecksum. The end
    // padding becomes 0: the padding the header spoke of now lies inside the stream.
    std::vector<std::uint8_t> withTotals(std::uint32_t audioFrames, std::uint32_t streamBytes,
                                         std::optional<std::uint16_t> musicChecksum) const;

    // The frame's bytes with a header that states no field: players count the frames themselves.
    std::vector<std::uint8_t> silent() const;

    const std::vector<std::uint8_t>& original() const { return frame_; }

  private:
    std::vector<std::uint8_t> frame_;
    std::size_t flagsAt_ = 0;
    std::uint32_t flags_ = 0;
    // Found silent: the fields are there, but state nothing.
    bool silent_ = false;
    std::optional<std::size_t> framesAt_;
    std::optional<std::size_t> bytesAt_;
    std::optional<std::size_t> seekTableAt_;
    std::optional<std::size_t> lameAt_;
    bool lameChecksumValid_ = false;
};

// CRC-16 as MP3 encoders reckon their checksums (polynomial 0x8005, reflected, starting at 0); pass the
// result back in to go on over further bytes.
std::uint16_t mp3Checksum(std::span<const std::uint8_t> bytes, std::uint16_t checksum = 0);
