#pragma once

#include "support/AudioFixtures.h" // commandOutput

#include <cstdint>
#include <string>
#include <vector>

// Looks at MP3 files with independent tools (FFmpeg's library and ffprobe, the lame command line, mp3val
// and mp3check), never with our own reader.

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

// What mp3val and mp3check find wrong with the file, one line each; empty when nothing. mp3val's note that
// a file has no tags at all is no fault; a trailing ID3v1 tag is allowed. With BitRates::vary, frames of
// different bit rates (a VBR file) are no fault either.
enum class BitRates { constant, vary };
std::string mp3ValidatorComplaints(const std::string& path, BitRates bitRates = BitRates::constant);
// The tags FFmpeg's reader (ffprobe's) finds in each file at its format's level, "key : value" a line, read
// by one process for them all; a file it cannot read has none.
std::vector<std::string> formatTagsOf(const std::vector<std::string>& paths);
// The duration ffprobe states for the file, in seconds.
double ffprobeDuration(const std::string& path);
// How many seconds of sound `lame --decode` makes of the file, at the rate and channels of its first frame.
double lameDecodedSeconds(const std::string& path);
// The stream's rate and channels as ffprobe reads them.
struct StreamFormat {
    int sampleRate = 0;
    int channels = 0;
};
StreamFormat ffprobeFormat(const std::string& path);
