#include "platform/audio/AVAssetReader.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

struct ReadResult {
    std::vector<std::int16_t> samples;
    AVAssetReaderStatus status;
};

ReadResult readAll(const std::string& path) {
    auto asset = AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(path));
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    EXPECT_TRUE(reader);
    if (!reader) return {{}, AVAssetReaderStatus::failed};
    const auto tracks = asset->tracksWithMediaType(AVMediaTypeAudio);
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_TRUE((*reader)->addOutput(
        std::make_shared<AVAssetReaderTrackOutput>(tracks.at(0), AVLinearPCMOutputSettings{})));
    EXPECT_TRUE((*reader)->startReading());
    ReadResult result;
    while (auto buffer = (*reader)->copyNextSampleBuffer()) {
        const std::size_t count = buffer->dataBuffer.size() / 2;
        const std::size_t start = result.samples.size();
        result.samples.resize(start + count);
        std::memcpy(result.samples.data() + start, buffer->dataBuffer.data(), count * 2);
    }
    result.status = (*reader)->status();
    return result;
}

double loadedDuration(const std::string& path) {
    auto asset =
        AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(path), {.preferPreciseDurationAndTiming = true});
    std::atomic<bool> loaded{false};
    asset->loadValuesAsynchronouslyForKeys({"duration"}, [&] { loaded = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return loaded.load(); }, 10));
    EXPECT_EQ(asset->statusOfValueForKey("duration"), AVKeyValueStatus::loaded);
    return asset->duration().seconds();
}

struct ContainerCase {
    const char* extension;
    const char* codecOptions;
    double tolerance; // seconds of encoder priming and padding
};

void PrintTo(const ContainerCase& container, std::ostream* out) { *out << container.extension; }

class AVAssetReaderContainerTest : public testing::TestWithParam<ContainerCase> {};

TEST_P(AVAssetReaderContainerTest, DecodesToTheExpectedLengthAndReportsItsDuration) {
    const ContainerCase& container = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file(std::string("tone.") + container.extension);
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, container.codecOptions);

    const ReadResult result = readAll(path);
    EXPECT_EQ(result.status, AVAssetReaderStatus::completed);
    EXPECT_NEAR(static_cast<double>(result.samples.size()) / 16000.0, 2.0, container.tolerance);
    EXPECT_NEAR(loadedDuration(path), 2.0, container.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Containers, AVAssetReaderContainerTest,
                         testing::Values(ContainerCase{"wav", "", 0.001}, ContainerCase{"caf", "", 0.001},
                                         ContainerCase{"mp3", "-b:a 64k", 0.15},
                                         ContainerCase{"m4a", "-c:a aac", 0.15},
                                         ContainerCase{"mp4", "-c:a aac", 0.15},
                                         ContainerCase{"aac", "-c:a aac", 0.2}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST(AVAssetReaderTest, DeliversTheSamplesAnIndependentDecoderSees) {
    TemporaryFolder folder;
    const std::string path = folder.file("stereo.wav");
    makeAudioFile(path, "0.3*sin(2*PI*300*t)|0.6*sin(2*PI*500*t)", 0.5, 16000, 2);
    const ReadResult ours = readAll(path);
    const std::string theirs =
        commandOutput("ffmpeg -nostdin -loglevel error -i \"" + path + "\" -f s16le -");
    ASSERT_EQ(ours.samples.size() * 2, theirs.size());
    EXPECT_EQ(std::memcmp(ours.samples.data(), theirs.data(), theirs.size()), 0);
}

TEST(AVAssetReaderTest, AContinuedRecordingDecodesWholeAndItsDurationCountsEveryStream) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("one.mp3"), squareWave(0.5), 2.0, 16000, 1, "-b:a 32k -write_xing 0");
    makeAudioFile(folder.file("two.mp3"), squareWave(0.5), 3.0, 16000, 1, "-b:a 32k -write_xing 0");
    {
        std::ofstream joined(folder.file("joined.mp3"), std::ios::binary);
        joined << std::ifstream(folder.file("one.mp3"), std::ios::binary).rdbuf()
               << std::ifstream(folder.file("two.mp3"), std::ios::binary).rdbuf();
    }
    EXPECT_NEAR(static_cast<double>(readAll(folder.file("joined.mp3")).samples.size()) / 16000.0, 5.0, 0.2);
    EXPECT_NEAR(loadedDuration(folder.file("joined.mp3")), 5.0, 0.2);
}

TEST(AVAssetReaderTest, UnreadableFilesGiveNoReaderAndNoTrack) {
    TemporaryFolder folder;
    std::ofstream(folder.file("empty.mp3")).close();
    std::ofstream(folder.file("text.wav")) << "this is not audio at all";
    for (const char* name : {"missing.wav", "empty.mp3", "text.wav"}) {
        auto asset = AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(folder.file(name)));
        EXPECT_TRUE(asset->tracksWithMediaType(AVMediaTypeAudio).empty()) << name;
        EXPECT_FALSE(AVAssetReader::assetReaderWithAsset(asset)) << name;
    }
}

TEST(AVAssetReaderTest, RefusesSettingsItCannotProduceAndOutputsAfterStarting) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 0.2);
    auto asset = AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(folder.file("tone.wav")));
    auto reader = std::move(*AVAssetReader::assetReaderWithAsset(asset));
    const AVAssetTrack track = asset->tracksWithMediaType(AVMediaTypeAudio).at(0);
    EXPECT_FALSE(reader->addOutput(
        std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{.isFloat = true})));
    EXPECT_TRUE(
        reader->addOutput(std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{})));
    EXPECT_TRUE(reader->startReading());
    EXPECT_FALSE(
        reader->addOutput(std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{})));
}

} // namespace
