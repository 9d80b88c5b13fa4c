#pragma once

#include <cstdint>

// The format id of linear PCM ('lpcm').
inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;
// Format flags of linear PCM: signed integer samples, packed without gaps.
inline constexpr std::uint32_t audioFormatFlagIsSignedInteger = 4;
inline constexpr std::uint32_t audioFormatFlagIsPacked = 8;

// How a stream of audio is laid out: the capture format handed to an audio queue.
struct AudioStreamBasicDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;
};
