/*
 * Helpers that inspect MP3 and other audio files for the tests, either by running outside tools
 * through commandOutput and parsing their text, or by decoding through MediaDecoder. Each helper
 * stands alone and keeps no shared state: it takes a path and returns samples, counts, bytes, tag
 * text or complaint text for the tests to compare.
 */
#include "recording/Mp3Probe.h"

#include "platform/audio/MediaDecoder.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

// Opens the file twice. The first open only supplies the native rate and channel count. The second
// asks for one channel and is read 4096 frames at a time until a read yields zero or fails, so a
// failing read still keeps what came before it.
DecodedAudio decodeWithFFmpeg(const std::string& path) {
    DecodedAudio decoded;
    auto source = MediaDecoder::open(path);
    EXPECT_TRUE(source) << path << ": " << source.error().localizedDescription;
    if (!source) return decoded;
    decoded.sampleRate = (*source)->format().sampleRate;
    decoded.channels = (*source)->format().channels;
    auto mono = MediaDecoder::open(path, PCMFormat{0, 1});
    std::int16_t block[4096];
    while (true) {
        auto read = (*mono)->read(block, 4096);
        EXPECT_TRUE(read) << path << ": " << read.error().localizedDescription;
        if (!read || *read == 0) break;
        decoded.monoFrames.insert(decoded.monoFrames.end(), block, block + *read);
    }
    return decoded;
}

std::vector<int> frameBitRates(const std::string& path) {
    std::istringstream sizes(
        commandOutput("ffprobe -v error -show_entries packet=size -of csv=p=0 '" + path + "'"));
    std::vector<int> bitRates;
    // An MPEG-2 layer III frame at 16 kHz holds 576 samples: size = bit rate × 1000 / 8 × 576 / 16,000.
    for (int size = 0; sizes >> size;)
        bitRates.push_back(static_cast<int>(size / 4.5));
    return bitRates;
}

// A crossing counts only once the signal has gone below −1000 and then above +1000. A 440 Hz tone
// over 16000 frames at 16000 Hz gives 440. Empty input returns 0 instead of dividing by zero.
double frequencyOf(const std::vector<std::int16_t>& frames, int sampleRate) {
    // With a margin, coding noise around zero does not count as extra crossings.
    constexpr int margin = 1000;
    int crossings = 0;
    bool below = false;
    for (std::int16_t frame : frames) {
        if (frame < -margin) below = true;
        if (below && frame > margin) {
            ++crossings;
            below = false;
        }
    }
    return frames.empty() ? 0
                          : crossings * static_cast<double>(sampleRate) / static_cast<double>(frames.size());
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// With BitRates::vary, mp3check ignores bit-rate switches. The trailing echo means a nonzero exit
// always leaves text, even when mp3check printed nothing.
std::string mp3ValidatorComplaints(const std::string& path, BitRates bitRates) {
    std::string complaints;
    std::istringstream validated(commandOutput("mp3val '" + path + "' 2>&1"));
    for (std::string line; std::getline(validated, line);) {
        if (line.rfind("WARNING", 0) == 0 && line.find("No supported tags in the file") == std::string::npos)
            complaints += line + "\n";
    }
    // Exits with 0 only when it found nothing; its report names what.
    complaints += commandOutput(std::string("mp3check --error-check --ign-tag128 ") +
                                (bitRates == BitRates::vary ? "--ign-bitrate-sw " : "") + "'" + path +
                                "' 2>&1 || echo mp3check failed");
    return complaints;
}

std::vector<std::string> formatTagsOf(const std::vector<std::string>& paths) {
    std::string command = "ffmpeg -hide_banner -nostdin";
    for (const auto& path : paths)
        command += " -i '" + path + "'";
    // It describes each input ("Input #N"), then fails for want of an output.
    std::istringstream described(commandOutput(command + " 2>&1 || true"));
    std::vector<std::string> tags(paths.size());
    std::string* input = nullptr;
    bool inTags = false;
    for (std::string line; std::getline(described, line);) {
        std::size_t number = 0;
        // An "Input #N," line selects that file's slot. An N beyond the paths ends any open tag
        // block instead.
        if (std::sscanf(line.c_str(), "Input #%zu,", &number) == 1 && number < tags.size()) {
            input = &tags[number];
            inTags = false;
        } else if (line == "  Metadata:") {
            inTags = input != nullptr;
        } else if (inTags && line.rfind("    ", 0) == 0) {
            *input += line.substr(4) + "\n";
        } else {
            inTags = false;
        }
    }
    return tags;
}

// std::stod throws when ffprobe prints no number.
double ffprobeDuration(const std::string& path) {
    return std::stod(
        commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'"));
}

StreamFormat ffprobeFormat(const std::string& path) {
    std::istringstream fields(commandOutput(
        "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0 '" +
        path + "'"));
    StreamFormat format;
    char comma = 0;
    // The output looks like "44100,1", and the char swallows the comma.
    fields >> format.sampleRate >> comma >> format.channels;
    return format;
}

double lameDecodedSeconds(const std::string& path) {
    const StreamFormat format = ffprobeFormat(path);
    // -t makes lame write raw 16-bit samples with no WAV header, so bytes / 2 / channels / rate
    // gives seconds. For example, 176400 bytes of stereo at 44100 Hz is 1 s. An unread format
    // gives 0.
    const double bytes = std::stod(commandOutput("lame --quiet --decode -t '" + path + "' - | wc -c"));
    return format.sampleRate > 0 && format.channels > 0 ? bytes / 2 / format.channels / format.sampleRate : 0;
}
