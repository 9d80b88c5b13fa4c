#include "platform/audio/MediaDecoder.h"
#include "support/TemporaryFolder.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Makes a fixture with the ffmpeg command line, so our decoder is checked against files it did not write.
void makeTone(const std::string& path, double seconds, int sampleRate, int channels, const std::string& codecOptions = "") {
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"sine=frequency=440:sample_rate=" +
                                std::to_string(sampleRate) + ":duration=" + std::to_string(seconds) + "\" -ac " +
                                std::to_string(channels) + " " + codecOptions + " \"" + path + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::size_t decodeAll(MediaDecoder& decoder) {
    std::vector<std::int16_t> block(1024 * static_cast<std::size_t>(decoder.format().channels));
    std::size_t frames = 0;
    while (true) {
        auto read = decoder.read(block.data(), 1024);
        EXPECT_TRUE(read) << read.error().localizedDescription;
        if (!read || *read == 0) return frames;
        frames += *read;
    }
}

TEST(MediaDecoderTest, ConvertsToTheAskedFormatInBlocks) {
    TemporaryFolder folder;
    makeTone(folder.file("tone.wav"), 2.0, 44100, 2);
    auto decoder = MediaDecoder::open(folder.file("tone.wav"), {16000, 1});
    ASSERT_TRUE(decoder) << decoder.error().localizedDescription;
    EXPECT_EQ((*decoder)->format().sampleRate, 16000);
    EXPECT_EQ((*decoder)->format().channels, 1);
    EXPECT_NEAR(static_cast<double>(decodeAll(**decoder)), 32000.0, 32);

    auto native = MediaDecoder::open(folder.file("tone.wav"));
    ASSERT_TRUE(native);
    EXPECT_EQ((*native)->format().sampleRate, 44100);
    EXPECT_EQ((*native)->format().channels, 2);
}

TEST(MediaDecoderTest, ConcatenatedMp3StreamsDecodeAndMeasureWhole) {
    TemporaryFolder folder;
    makeTone(folder.file("one.mp3"), 2.0, 16000, 1, "-b:a 64k -write_xing 0");
    makeTone(folder.file("two.mp3"), 3.0, 16000, 1, "-b:a 128k -write_xing 0");
    {
        std::ofstream joined(folder.file("joined.mp3"), std::ios::binary);
        joined << std::ifstream(folder.file("one.mp3"), std::ios::binary).rdbuf()
               << std::ifstream(folder.file("two.mp3"), std::ios::binary).rdbuf();
    }
    auto duration = MediaDecoder::measureDuration(folder.file("joined.mp3"));
    ASSERT_TRUE(duration);
    EXPECT_NEAR(*duration, 5.0, 0.2);
    auto decoder = MediaDecoder::open(folder.file("joined.mp3"));
    ASSERT_TRUE(decoder);
    EXPECT_NEAR(static_cast<double>(decodeAll(**decoder)) / 16000.0, 5.0, 0.2);
}

// A recording continued with other settings can hold a two-channel stream followed by a one-channel one,
// or a stream at a lower rate (LAME lowers it for a low bit rate); every frame is converted to the format
// of the first stream.
TEST(MediaDecoderTest, Mp3StreamsOfDifferentFormatsDecodeWhole) {
    TemporaryFolder folder;
    makeTone(folder.file("stereo.mp3"), 2.0, 16000, 2, "-b:a 64k -write_xing 0");
    makeTone(folder.file("mono.mp3"), 2.0, 16000, 1, "-b:a 64k -write_xing 0");
    makeTone(folder.file("low.mp3"), 2.0, 8000, 1, "-b:a 16k -write_xing 0");
    const std::pair<const char*, const char*> cases[] = {
        {"stereo.mp3", "mono.mp3"}, {"mono.mp3", "stereo.mp3"}, {"mono.mp3", "low.mp3"}};
    for (const auto& [first, second] : cases) {
        {
            std::ofstream joined(folder.file("joined.mp3"), std::ios::binary | std::ios::trunc);
            joined << std::ifstream(folder.file(first), std::ios::binary).rdbuf()
                   << std::ifstream(folder.file(second), std::ios::binary).rdbuf();
        }
        auto decoder = MediaDecoder::open(folder.file("joined.mp3"));
        ASSERT_TRUE(decoder) << first;
        EXPECT_EQ((*decoder)->format().sampleRate, 16000);
        EXPECT_NEAR(static_cast<double>(decodeAll(**decoder)) / 16000.0, 4.0, 0.2) << first << " then " << second;
    }
}

TEST(MediaDecoderTest, MissingEmptyAndGarbageFilesAreErrors) {
    TemporaryFolder folder;
    writeTextFile(folder.file("empty.mp3"), "");
    writeTextFile(folder.file("garbage.m4a"), std::string(4096, '\x5a'));
    for (const std::string name : {"missing.mp3", "empty.mp3", "garbage.m4a"}) {
        EXPECT_FALSE(MediaDecoder::open(folder.file(name))) << name;
        EXPECT_FALSE(MediaDecoder::measureDuration(folder.file(name))) << name;
    }
}

} // namespace
