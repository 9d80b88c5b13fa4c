#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/ToneCaptureSource.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::int16_t> tone(std::size_t frames) {
    ToneCaptureSource source(440, testSampleRate, CapturePace::asFastAsPossible);
    std::vector<std::int16_t> samples(frames);
    (void)source.read(samples.data(), frames); // a tone always reads
    return samples;
}

// What ffprobe calls the file's audio codec, and how many frames the ffmpeg command line decodes from it.
std::string codecOf(const std::string& path) {
    auto name = commandOutput(
        "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + path + "'");
    return name.substr(0, name.find_first_of("\r\n"));
}

std::size_t decodedFrames(const std::string& path) {
    return std::stoul(commandOutput("ffmpeg -nostdin -v error -i '" + path + "' -f s16le -ac 1 - | wc -c")) /
           2;
}

TEST(AudioFileWriterTest, TheNameChoosesFormatAndCodecAndEveryFrameIsWritten) {
    TemporaryFolder folder;
    const auto samples = tone(testSampleRate);
    struct Case {
        std::string name;
        std::string codec;
        // Frames a codec adds in front (priming) and to fill its last frame, at most.
        std::size_t codecAdds;
    };
    for (const auto& entry :
         {Case{"take.wav", "pcm_s16le", 0}, Case{"take.caf", "pcm_s16be", 0}, Case{"take.aac", "aac", 2048},
          Case{"take.m4a", "aac", 2048}, Case{"take.mp4", "aac", 2048}, Case{"take.mp3", "mp3", 2 * 1152}}) {
        SCOPED_TRACE(entry.name);
        const std::string path = folder.file(entry.name);
        auto writer = AudioFileWriter::create(path, testSampleRate);
        ASSERT_TRUE(writer) << writer.error().localizedDescription;
        // Odd block sizes, as capture buffers come.
        for (std::size_t at = 0, block = 333; at < samples.size();
             at += block, block = block == 333 ? 1601 : 333) {
            const std::size_t count = std::min(block, samples.size() - at);
            ASSERT_TRUE((*writer)->write(std::span(samples.data() + at, count)));
        }
        ASSERT_TRUE((*writer)->finish());
        EXPECT_EQ(codecOf(path), entry.codec);
        const std::size_t decoded = decodedFrames(path);
        EXPECT_GE(decoded, samples.size());
        EXPECT_LE(decoded, samples.size() + entry.codecAdds);
    }
}

TEST(AudioFileWriterTest, PCMKeepsTheSamplesExactly) {
    TemporaryFolder folder;
    const auto samples = tone(1000);
    auto writer = AudioFileWriter::create(folder.file("exact.wav"), testSampleRate);
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->write(samples));
    ASSERT_TRUE((*writer)->finish());
    const std::string raw = commandOutput("ffmpeg -nostdin -v error -i '" + folder.file("exact.wav") +
                                          "' -f s16le - | od -An -tx1 -v | tr -d ' \\n'");
    std::string expected;
    char hex[8];
    for (std::int16_t sample : samples) {
        const auto bits = static_cast<std::uint16_t>(sample);
        std::snprintf(hex, sizeof hex, "%02x%02x", bits & 0xff, bits >> 8);
        expected += hex;
    }
    EXPECT_EQ(raw, expected);
}

TEST(AudioFileWriterTest, ANameWithoutAKnownFormatOrAFolderThatIsMissingIsRefused) {
    TemporaryFolder folder;
    for (const std::string& path :
         {folder.file("take.xyz"), folder.file("take"), folder.file("missing/take.wav")}) {
        auto writer = AudioFileWriter::create(path, testSampleRate);
        ASSERT_FALSE(writer) << path;
        EXPECT_NE(writer.error().localizedDescription.find(path), std::string::npos)
            << writer.error().localizedDescription;
    }
}

} // namespace
