/*
 * Reads the four bytes that begin a layer III frame into its version, rates, channel mode, flag
 * bits and byte length, turning away any header that fails the sync check or holds a reserved or
 * unusable field. parse() is the only place a header is built. bitRateAtLeast() reads the same
 * bit-rate tables, and sideInformationLength() reads the version and channel mode that parse()
 * filled in.
 */
#include "platform/audio/Mp3FrameHeader.h"

#include <array>

namespace {
constexpr std::array<int, 15> mpeg1BitRates{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> mpeg2BitRates{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int, 3> mpeg1SampleRates{44100, 48000, 32000};
} // namespace

std::optional<Mp3FrameHeader> Mp3FrameHeader::parse(const std::uint8_t* bytes) {
    // The sync check: all eight bits of the first byte and the top three bits of the second must
    // be set.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (bytes[1] >> 3) & 0x3;
    const int layerBits = (bytes[1] >> 1) & 0x3;
    const int bitRateIndex = bytes[2] >> 4;
    const int sampleRateIndex = (bytes[2] >> 2) & 0x3;
    // Version 01 is reserved; layer 01 is layer III.
    if (versionBits == 1 || layerBits != 1 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return std::nullopt;

    Mp3FrameHeader header;
    header.version = versionBits == 3 ? Version::mpeg1 : versionBits == 2 ? Version::mpeg2 : Version::mpeg25;
    const bool mpeg1 = header.version == Version::mpeg1;
    header.bitRate = (mpeg1 ? mpeg1BitRates : mpeg2BitRates)[static_cast<std::size_t>(bitRateIndex)];
    // The MPEG-2 and MPEG-2.5 rates are the MPEG-1 rates halved and quartered, so rate index 0
    // gives 44100, 22050 or 11025.
    const int divisor = mpeg1 ? 1 : header.version == Version::mpeg2 ? 2 : 4;
    header.sampleRate = mpeg1SampleRates[static_cast<std::size_t>(sampleRateIndex)] / divisor;
    header.hasChecksum = (bytes[1] & 0x1) == 0;
    header.channelMode = static_cast<ChannelMode>(bytes[3] >> 6);
    header.copyright = (bytes[3] & 0x08) != 0;
    header.original = (bytes[3] & 0x04) != 0;
    header.emphasis = bytes[3] & 0x03;
    const int padding = (bytes[2] >> 1) & 0x1;
    const int samplesPerFrame = mpeg1 ? 1152 : 576;
    // Dividing samplesPerFrame by 8 first gives 144 for MPEG-1 and 72 otherwise. For example,
    // MPEG-1 at 128 kbit/s and 44100 Hz gives 144 * 128 * 1000 / 44100 = 417 after integer
    // division, and 418 with padding.
    header.frameLength =
        static_cast<std::size_t>(samplesPerFrame / 8 * header.bitRate * 1000 / header.sampleRate + padding);
    return header;
}

int Mp3FrameHeader::bitRateAtLeast(Version version, double kbitPerSecond) {
    const auto& table = version == Version::mpeg1 ? mpeg1BitRates : mpeg2BitRates;
    // The loop starts at index 1, so the zero entry at index 0 is never returned.
    for (std::size_t index = 1; index < table.size(); ++index)
        if (table[index] >= kbitPerSecond) return table[index];
    return table.back();
}

std::size_t Mp3FrameHeader::sideInformationLength() const {
    const bool mono = channelMode == ChannelMode::mono;
    if (version == Version::mpeg1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}
