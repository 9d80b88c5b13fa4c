#pragma once

#include "support/AudioFixtures.h" // commandOutput

#include <cstdint>
#include <string>
#include <vector>

// Looks at MP3 files with FFmpeg (its library and ffprobe), never with our own reader.

struct DecodedAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> monoFrames;
};

// The whole file decoded and mixed down to one channel at its own rate; the test fails when it cannot.
DecodedAudio decodeWithFFmpeg(const std::string& path);

// The bit rate (kbit/s) of every MP3 frame of a 16 kHz file, from the frame sizes ffprobe reports.
std::vector<int> frameBitRates(const std::string& path);

// Rising zero crossings per second of one channel (a tone's frequency).
double frequencyOf(const std::vector<std::int16_t>& frames, int sampleRate);

std::vector<std::uint8_t> fileBytes(const std::string& path);
