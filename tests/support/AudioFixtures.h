#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rate most audio tests record at: the recorder's first-launch rate.
inline constexpr int testSampleRate = 16000;

// Small audio fixtures made with the ffmpeg command line, so our readers are checked against files they
// did not write. The signal is an expression of t (seconds), full scale 1, e.g. "0.1*sgn(sin(2*PI*440*t))".
// The test fails when ffmpeg does.
void makeAudioFile(const std::string& path, const std::string& signal, double seconds, int sampleRate = 16000,
                   int channels = 1, const std::string& codecOptions = "");

// Damages an MP4/m4a file's media data the way a bad disk or transfer would: every stride-th byte of its
// "mdat" box is inverted, while the boxes that describe the file stay whole. The test fails when the file
// has no such box.
void flipMediaDataBytes(const std::string& path, std::size_t stride);

// A square wave at the amplitude (full scale 1), as an ffmpeg expression.
std::string squareWave(double amplitude, double frequency = 440);

// Where each packet of a file's first audio stream starts and how long it lasts (in the stream's time base),
// as ffprobe finds them.
struct ProbedPacket {
    std::int64_t position;
    std::int64_t duration;
};
std::vector<ProbedPacket> probedPackets(const std::string& path);

// Standard output of a shell command; the test fails when it does not exit with 0.
std::string commandOutput(const std::string& command);
