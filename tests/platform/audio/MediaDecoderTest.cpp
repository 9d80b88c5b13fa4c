#include "platform/audio/MediaDecoder.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// Makes a fixture with the ffmpeg command line, so our decoder is checked against files it did not write.
void makeTone(const std::string& path, double seconds, int sampleRate, int channels,
              const std::string& codecOptions = "") {
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"sine=frequency=440:sample_rate=" +
                                std::to_string(sampleRate) + ":duration=" + std::to_string(seconds) +
                                "\" -ac " + std::to_string(channels) + " " + codecOptions + " \"" + path +
                                "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Every sample to the end, channels interleaved.
std::vector<std::int16_t> decodeSamples(MediaDecoder& decoder) {
    const auto channels = static_cast<std::size_t>(decoder.format().channels);
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> block(1024 * channels);
    while (true) {
        auto read = decoder.read(block.data(), 1024);
        EXPECT_TRUE(read) << read.error().localizedDescription;
        if (!read || *read == 0) return samples;
        samples.insert(samples.end(), block.begin(), block.begin() + static_cast<long>(*read * channels));
    }
}

std::size_t decodeAll(MediaDecoder& decoder) {
    return decodeSamples(decoder).size() / static_cast<std::size_t>(decoder.format().channels);
}

void joinFiles(const std::string& joined, const std::string& first, const std::string& second) {
    std::ofstream output(joined, std::ios::binary | std::ios::trunc);
    output << std::ifstream(first, std::ios::binary).rdbuf()
           << std::ifstream(second, std::ios::binary).rdbuf();
}

// The level in dB below full scale of the first channel over the frames from..to.
double levelOfFirstChannel(const std::vector<std::int16_t>& samples, int channels, double fromSeconds,
                           double toSeconds, int sampleRate) {
    double sum = 0;
    std::size_t count = 0;
    for (auto frame = static_cast<std::size_t>(fromSeconds * sampleRate);
         frame < static_cast<std::size_t>(toSeconds * sampleRate); ++frame, ++count) {
        const double sample = samples.at(frame * static_cast<std::size_t>(channels)) / 32768.0;
        sum += sample * sample;
    }
    return 10 * std::log10(sum / static_cast<double>(count));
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
    joinFiles(folder.file("joined.mp3"), folder.file("one.mp3"), folder.file("two.mp3"));
    auto duration = MediaDecoder::measureDuration(folder.file("joined.mp3"));
    ASSERT_TRUE(duration);
    EXPECT_NEAR(*duration, 5.0, 0.2);
    auto decoder = MediaDecoder::open(folder.file("joined.mp3"));
    ASSERT_TRUE(decoder);
    EXPECT_NEAR(static_cast<double>(decodeAll(**decoder)) / 16000.0, 5.0, 0.2);
}

// A recording continued with other settings can hold a two-channel stream followed by a one-channel one,
// or a stream at another rate; every frame is converted to the format of the first stream, even when a
// longer later stream is what FFmpeg's probe sees.
TEST(MediaDecoderTest, Mp3StreamsOfDifferentFormatsDecodeWholeInTheFirstStreamsFormat) {
    TemporaryFolder folder;
    makeTone(folder.file("stereo.mp3"), 2.0, 16000, 2, "-b:a 64k -write_xing 0");
    makeTone(folder.file("mono.mp3"), 2.0, 16000, 1, "-b:a 64k -write_xing 0");
    makeTone(folder.file("low.mp3"), 2.0, 8000, 1, "-b:a 16k -write_xing 0");
    makeTone(folder.file("short.mp3"), 0.3, 16000, 2, "-b:a 64k -write_xing 0");
    makeTone(folder.file("long-low.mp3"), 5.0, 8000, 1, "-b:a 8k -write_xing 0");
    struct Case {
        const char *first, *second;
        int channels;
        double seconds;
    };
    const Case cases[] = {{"stereo.mp3", "mono.mp3", 2, 4.0},
                          {"mono.mp3", "stereo.mp3", 1, 4.0},
                          {"mono.mp3", "low.mp3", 1, 4.0},
                          {"short.mp3", "long-low.mp3", 2, 5.45}};
    for (const Case& test : cases) {
        joinFiles(folder.file("joined.mp3"), folder.file(test.first), folder.file(test.second));
        auto decoder = MediaDecoder::open(folder.file("joined.mp3"));
        ASSERT_TRUE(decoder) << test.first;
        EXPECT_EQ((*decoder)->format().sampleRate, 16000) << test.first << " then " << test.second;
        EXPECT_EQ((*decoder)->format().channels, test.channels) << test.first << " then " << test.second;
        EXPECT_NEAR(static_cast<double>(decodeAll(**decoder)) / 16000.0, test.seconds, 0.2)
            << test.first << " then " << test.second;
    }
}

// The same tone recorded in one channel and in two reaches the reader at the same level.
TEST(MediaDecoderTest, StreamsOfEveryChannelCountDecodeAtTheSameLevel) {
    TemporaryFolder folder;
    // Both channels carry the tone at full strength (ffmpeg's own mono-to-stereo would lower them).
    const std::string tone = "0.5*sin(2*PI*440*t)";
    makeAudioFile(folder.file("stereo.mp3"), tone + "|" + tone, 2.0, 16000, 2, "-b:a 128k -write_xing 0");
    makeAudioFile(folder.file("mono.mp3"), tone, 2.0, 16000, 1, "-b:a 64k -write_xing 0");
    const std::pair<const char*, const char*> orders[] = {{"stereo.mp3", "mono.mp3"},
                                                          {"mono.mp3", "stereo.mp3"}};
    for (const auto& [first, second] : orders) {
        joinFiles(folder.file("joined.mp3"), folder.file(first), folder.file(second));
        auto decoder = MediaDecoder::open(folder.file("joined.mp3"));
        ASSERT_TRUE(decoder) << first;
        const int channels = (*decoder)->format().channels;
        const auto samples = decodeSamples(**decoder);
        // The middle of each stream, away from the codec's ramps.
        EXPECT_NEAR(levelOfFirstChannel(samples, channels, 0.5, 1.5, 16000),
                    levelOfFirstChannel(samples, channels, 2.5, 3.5, 16000), 0.3)
            << first << " then " << second;
    }
}

// After a seek, reading continues at the very sample a reader from the start would have reached there:
// the same samples (within what a lossy decoder's state changes), never earlier or later ones. The signal
// is a rising tone, so a shift of even a few samples shows.
TEST(MediaDecoderTest, SeekContinuesAtTheSampleOfThatTime) {
    TemporaryFolder folder;
    const std::string chirp = "0.5*sin(2*PI*(200+150*t)*t)";
    // Streams as the recorder writes them: no tag before the second one.
    makeAudioFile(folder.file("one.mp3"), chirp, 2.0, 16000, 1, "-b:a 64k -write_xing 0 -id3v2_version 0");
    makeAudioFile(folder.file("two.mp3"), chirp, 2.0, 16000, 1, "-b:a 128k -write_xing 0 -id3v2_version 0");
    joinFiles(folder.file("continued.mp3"), folder.file("one.mp3"), folder.file("two.mp3"));
    makeAudioFile(folder.file("chirp.wav"), chirp, 4.0);
    makeAudioFile(folder.file("chirp.mp3"), chirp, 4.0, 16000, 1, "-b:a 64k -write_xing 0");
    makeAudioFile(folder.file("chirp.m4a"), chirp, 4.0, 16000, 1, "-c:a aac -b:a 64k");
    makeAudioFile(folder.file("chirp-stereo.m4a"), chirp + "|" + chirp, 4.0, 44100, 2, "-c:a aac -b:a 128k");
    struct Case {
        const char* name;
        // Of one sample from what a reader from the start gets; a shift of one sample makes thousands.
        int largestDifference;
    };
    const Case cases[] = {{"chirp.wav", 0},
                          {"chirp.mp3", 0},
                          {"chirp.m4a", 64},
                          {"chirp-stereo.m4a", 64},
                          {"continued.mp3", 0}};
    for (const Case& test : cases) {
        auto whole = MediaDecoder::open(folder.file(test.name));
        ASSERT_TRUE(whole) << test.name;
        const int rate = (*whole)->format().sampleRate;
        const auto channels = static_cast<std::size_t>((*whole)->format().channels);
        const auto reference = decodeSamples(**whole);
        auto decoder = MediaDecoder::open(folder.file(test.name));
        ASSERT_TRUE(decoder) << test.name;
        // Forward, back, to the start, to a second stream, after the end.
        for (const double seconds : {1.234, 0.5, 0.0, 2.75, 3.5, 1.0}) {
            ASSERT_TRUE((*decoder)->seek(seconds)) << test.name << " at " << seconds;
            std::vector<std::int16_t> block(2000 * channels);
            auto read = (*decoder)->read(block.data(), 2000);
            ASSERT_TRUE(read && *read == 2000) << test.name << " at " << seconds;
            const auto first = static_cast<std::size_t>(std::llround(seconds * rate)) * channels;
            int largest = 0;
            for (std::size_t index = 0; index < block.size(); ++index)
                largest = std::max(largest, std::abs(block[index] - reference.at(first + index)));
            EXPECT_LE(largest, test.largestDifference) << test.name << " at " << seconds;
            if (seconds == 3.5) decodeAll(**decoder); // to the end, then seek again
        }
        ASSERT_TRUE((*decoder)->seek(10.0));
        std::vector<std::int16_t> block(64 * channels);
        auto read = (*decoder)->read(block.data(), 64);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, 0u) << test.name << " past the end";
    }
}

// A one-channel stream read as two channels stays at full level after a seek (the conversion keeps its
// own channel matrix when it starts over).
TEST(MediaDecoderTest, SeekKeepsTheLevelOfAOneChannelStreamReadAsTwo) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("mono.wav"), "0.5*sin(2*PI*440*t)", 2.0);
    auto decoder = MediaDecoder::open(folder.file("mono.wav"), {0, 2});
    ASSERT_TRUE(decoder);
    ASSERT_TRUE((*decoder)->seek(1.0));
    const auto samples = decodeSamples(**decoder);
    EXPECT_NEAR(levelOfFirstChannel(samples, 2, 0.1, 0.9, 16000), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
}

// Damaged packets are skipped wherever the decoder reports them, as FFmpeg's command line skips them, with
// one console line for the file.
TEST(MediaDecoderTest, DamagedPacketsAreSkippedWithOneLineForTheFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("damaged.m4a");
    makeTone(path, 3.0, 16000, 1, "-c:a aac -b:a 64k");
    flipMediaDataBytes(path, 700);
    const std::string command = "ffmpeg -nostdin -v quiet -i '" + path + "' -f s16le -";
    const std::size_t commandLineFrames = commandOutput(command).size() / 2;
    ASSERT_GT(commandLineFrames, 16000u);

    ConsoleCapture console;
    auto decoder = MediaDecoder::open(path);
    ASSERT_TRUE(decoder) << decoder.error().localizedDescription;
    EXPECT_EQ(decodeAll(**decoder), commandLineFrames);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains(path));
}

// The map gives, every few packets, where a packet starts and when, and the length of them all, as ffprobe
// finds the packets: for a recording's frames laid end to end (read from their headers past the start the
// demuxer checks) as for files that hold anything else.
TEST(MediaDecoderTest, PacketMapsFollowThePacketsFfprobeFinds) {
    TemporaryFolder folder;
    const std::string plain = "-write_xing 0 -id3v2_version 0";
    // From 4 MB on, a recording's frame headers are read; smaller files are read by the demuxer alone.
    makeTone(folder.file("stereo.mp3"), 210.0, 16000, 2, "-b:a 160k " + plain);
    makeTone(folder.file("128k.mp3"), 120.0, 16000, 2, "-b:a 128k " + plain);
    makeTone(folder.file("22k.mp3"), 30.0, 22050, 2, "-b:a 160k " + plain);
    makeTone(folder.file("tagged.mp3"), 2.0, 16000, 1, "-b:a 32k");
    const std::string whole = readTextFile(folder.file("stereo.mp3"));
    // The ID3v2.4 tag ffmpeg writes (its encoder's name, then padding), before the same frames rather than
    // before frames encoded again.
    const std::string encoderFrame = std::string("TSSE\0\0\0\x0f\0\0\x03Lavf59.27.100\0", 25);
    writeTextFile(folder.file("id3v2.mp3"),
                  std::string("ID3\x04\0\0\0\0\0\x23", 10) + encoderFrame + std::string(10, '\0') + whole);
    joinFiles(folder.file("bitrates.mp3"), folder.file("stereo.mp3"), folder.file("128k.mp3"));
    joinFiles(folder.file("rates.mp3"), folder.file("stereo.mp3"), folder.file("22k.mp3"));
    joinFiles(folder.file("tag-between.mp3"), folder.file("stereo.mp3"), folder.file("id3v2.mp3"));
    writeTextFile(folder.file("cut.mp3"), whole.substr(0, whole.size() - 100));
    writeTextFile(folder.file("id3v1.mp3"), whole + "TAG" + std::string(125, ' '));

    for (const char* name : {"stereo.mp3", "bitrates.mp3", "id3v2.mp3", "rates.mp3", "tagged.mp3",
                             "id3v1.mp3", "tag-between.mp3", "cut.mp3"}) {
        const auto packets = probedPackets(folder.file(name));
        auto map = MediaDecoder::mapPackets(folder.file(name));
        if (!map || packets.empty()) {
            ADD_FAILURE() << name;
            continue;
        }
        // When each packet starts, by where it starts.
        std::map<std::int64_t, std::int64_t> tickAt;
        std::int64_t tick = 0;
        for (const ProbedPacket& packet : packets) {
            tickAt.emplace(packet.position, tick);
            tick += packet.duration;
        }
        EXPECT_EQ(map->totalTicks, tick) << name;
        EXPECT_GE(map->entries.size(), packets.size() / 16) << name;
        EXPECT_TRUE(!map->entries.empty() && map->entries.front().bytePosition == packets.front().position)
            << name;
        std::size_t astray = 0;
        for (const MediaPacketMap::Entry& entry : map->entries) {
            const auto probed = tickAt.find(entry.bytePosition);
            if (probed == tickAt.end() || probed->second != entry.tick) ++astray;
        }
        EXPECT_EQ(astray, 0u) << name << ": entries not at a packet's start and time";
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
