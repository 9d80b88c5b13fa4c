#pragma once

#include "platform/audio/Mp3FrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A header that an encoder puts into the first frame of a stream to state the stream's counts: the "Xing"
// or "Info" header (with the LAME extension behind it when there is one: encoder delay and end padding,
// checksums of the music and of the header itself) and the "VBRI" header of the Fraunhofer encoders. Each
// states the stream's frames and bytes and a seek table. A stream that goes on after it makes those
// statements wrong; withTotals() rewrites them for the longer stream.
//
// Every kind is one row of a table in Mp3InfoTag.cpp (how it is found, made silent and made to state new
// totals), and everything that writes such a header goes through this class, so each kind is kept true
// (or silent) at every point where a recording reaches the disk.
//
// While a stream grows, the header is kept silent() (it states nothing, rather than the old counts), and
// withTotals() restores what it states once the new frames are all there. A VBRI header has no silent form
// of its own: it is silenced as an Xing header that states nothing, which decoders and checkers read first.
// find() recognises an Xing header that states nothing (left silent by a recording that was cut short, a
// silenced VBRI header among them) and gives it back its fields, so withTotals() makes it state the stream
// again whatever an earlier run left: those the LAME extension shows it had, and without the extension the
// frames and bytes (with the seek table when one is still there).
//
// Protocol: find() in the bytes of a stream's first frame; then silent() and withTotals() as often as the
// stream grows, each time with the whole stream's frames and bytes and the checksum of its music. No I/O.
class Mp3InfoTag {
  public:
    enum class Kind { xing, vbri };

    // Where the header's fields lie in the frame (for the table of kinds).
    struct Fields {
        std::size_t markAt = 0;
        // Xing: its flags, and whether it was found silent (the fields are there, but state nothing).
        std::uint32_t flags = 0;
        bool silent = false;
        std::optional<std::size_t> framesAt;
        std::optional<std::size_t> bytesAt;
        std::optional<std::size_t> seekTableAt;
        std::optional<std::size_t> lameAt;
        bool lameChecksumValid = false;
        // VBRI: where its seek table ends, and where a silent Xing header goes instead of it.
        std::size_t end = 0;
        std::size_t silentXingAt = 0;
    };

    static std::optional<Mp3InfoTag> find(const Mp3FrameHeader& header, std::span<const std::uint8_t> frame);

    Kind kind() const { return kind_; }
    // Frames after this one, as the header states them (none when it does not, or is silent).
    std::optional<std::uint32_t> statedFrames() const;

    // What an Xing/Info header with a LAME extension whose own checksum holds states of its stream: frames
    // after this one, bytes from this frame's start, the checksum of the music, the encoder's delay and end
    // padding in samples, and whether it is marked "Info" (one bit rate) rather than "Xing". None for any
    // other header, or one that is silent.
    struct LameCounts {
        std::uint32_t frames = 0;
        std::uint32_t bytes = 0;
        std::uint16_t musicChecksum = 0;
        int delay = 0;
        int padding = 0;
        bool constantBitRate = false;
    };
    std::optional<LameCounts> lameCounts() const;

    // The frame's bytes stating a stream of audioFrames frames after this one and of streamBytes bytes
    // from this frame's start, whose music (every frame after this one) has the checksum musicChecksum.
    // The end padding becomes 0: the padding the header spoke of now lies inside the stream.
    std::vector<std::uint8_t> withTotals(std::uint32_t audioFrames, std::uint32_t streamBytes,
                                         std::optional<std::uint16_t> musicChecksum) const;

    // The frame's bytes with a header that states no field: players count the frames themselves.
    std::vector<std::uint8_t> silent() const;

    const std::vector<std::uint8_t>& original() const { return frame_; }

  private:
    Kind kind_ = Kind::xing;
    std::vector<std::uint8_t> frame_;
    Fields fields_;
};

// CRC-16 as MP3 encoders reckon their checksums (polynomial 0x8005, reflected, starting at 0); pass the
// result back in to go on over further bytes.
std::uint16_t mp3Checksum(std::span<const std::uint8_t> bytes, std::uint16_t checksum = 0);
