#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The four bytes that begin an MPEG audio layer III frame, read into what a continuation needs: the sample
// rate, the channels, the bit rate and where the frame ends. Free-format frames (no bit-rate index) and the
// other layers read as none: a stream of them cannot be continued by a layer III encoder.
struct Mp3FrameHeader {
    enum class Version { mpeg1, mpeg2, mpeg25 };
    enum class ChannelMode { stereo, jointStereo, dualChannel, mono };

    Version version = Version::mpeg1;
    int bitRate = 0; // kbit/s
    int sampleRate = 0;
    ChannelMode channelMode = ChannelMode::stereo;
    bool hasChecksum = false;
    // The copyright and original-or-copy bits, and the emphasis (0 none, 1 50/15 ms, 3 CCITT J.17).
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    std::size_t frameLength = 0; // bytes, header included

    static constexpr std::size_t size = 4;
    static std::optional<Mp3FrameHeader> parse(const std::uint8_t* bytes);

    int channelCount() const { return channelMode == ChannelMode::mono ? 1 : 2; }
    // The lowest bit rate of the version's table at or above kbit/s (its highest when none is).
    static int bitRateAtLeast(Version version, double kbitPerSecond);
    // Bytes of the side information after the header (and its checksum).
    std::size_t sideInformationLength() const;
};
