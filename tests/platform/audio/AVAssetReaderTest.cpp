/*
 * Tests the asset reader by decoding generated audio files to 16-bit samples and checking their
 * count, duration, content and refusals. readAsset is the shared path: it makes a reader for an
 * asset, adds one linear PCM output for its single audio track, optionally sets a time range,
 * starts reading, appends each sample buffer's bytes until none is left and then reports the final
 * status. assetWithLoadedDuration and loadedDuration pump the main run loop until the asynchronous
 * duration load calls back, and reading a range past the start depends on that load. Parameterised
 * suites repeat the length checks over several containers and the part checks over several MP3
 * encodings.
 */
#include "platform/audio/AVAssetReader.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Samples are interleaved when a file has more than one channel, which is why the part test
// divides their count by its channels.
struct ReadResult {
    std::vector<std::int16_t> samples;
    // Only set after the read loop ends, or set to failed by the early returns in readAsset.
    AVAssetReaderStatus status;
};

// Reads the asset, or the part of it in the range; a reader that does not start gives status failed.
ReadResult readAsset(const std::shared_ptr<AVURLAsset>& asset, std::optional<CMTimeRange> range = {}) {
    // Unreadable or missing files give an empty result here, so the early return keeps the later
    // dereferences of the reader from running.
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    EXPECT_TRUE(reader);
    if (!reader) return {{}, AVAssetReaderStatus::failed};
    // tracks.at(0) below throws std::out_of_range if no audio track was found, so the count check
    // comes first to name the failure.
    const auto tracks = asset->tracksWithMediaType(AVMediaTypeAudio);
    EXPECT_EQ(tracks.size(), 1u);
    // The output must be added before startReading, since the refusal test shows an output added
    // after the start is refused; default settings are read back as 16-bit integers.
    EXPECT_TRUE((*reader)->addOutput(
        std::make_shared<AVAssetReaderTrackOutput>(tracks.at(0), AVLinearPCMOutputSettings{})));
    (*reader)->timeRange = range;
    // A start that fails gives no samples and the reader's own status, which the range test
    // expects to be failed.
    if (!(*reader)->startReading()) return {{}, (*reader)->status()};
    ReadResult result;
    // The loop ends when copyNextSampleBuffer returns nothing.
    while (auto buffer = (*reader)->copyNextSampleBuffer()) {
        // Bytes halved give 16-bit samples over all channels, e.g. a 2048-byte buffer adds 1024
        // samples; an odd last byte would be dropped.
        const std::size_t count = buffer->dataBuffer.size() / 2;
        const std::size_t start = result.samples.size();
        // Grows the vector first so memcpy can append at the old end.
        result.samples.resize(start + count);
        std::memcpy(result.samples.data() + start, buffer->dataBuffer.data(), count * 2);
    }
    result.status = (*reader)->status();
    return result;
}

ReadResult readAll(const std::string& path) {
    return readAsset(AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(path)));
}

// The callback writes a local flag through a reference, so runUntil must see it set before this
// returns; the limit passed is 10.
std::shared_ptr<AVURLAsset> assetWithLoadedDuration(const std::string& path) {
    auto asset = AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(path));
    std::atomic<bool> loaded{false};
    asset->loadValuesAsynchronouslyForKeys({"duration"}, [&] { loaded = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return loaded.load(); }, 10));
    return asset;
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
    // Lossless containers get a millisecond; lossy ones allow for the extra frames their encoders
    // add.
    double tolerance; // seconds of encoder priming and padding
};

// Lets googletest print a case as its extension instead of raw bytes.
void PrintTo(const ContainerCase& container, std::ostream* out) {
    *out << container.extension;
}

class AVAssetReaderContainerTest : public testing::TestWithParam<ContainerCase> {};

TEST_P(AVAssetReaderContainerTest, DecodesToTheExpectedLengthAndReportsItsDuration) {
    const ContainerCase& container = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file(std::string("tone.") + container.extension);
    // Two seconds at 16000 Hz in one channel, so 32000 decoded samples give exactly 2.0 seconds
    // below.
    makeAudioFile(path, squareWave(0.5), 2.0, 16000, 1, container.codecOptions);

    const ReadResult result = readAll(path);
    EXPECT_EQ(result.status, AVAssetReaderStatus::completed);
    EXPECT_NEAR(static_cast<double>(result.samples.size()) / 16000.0, 2.0, container.tolerance);
    EXPECT_NEAR(loadedDuration(path), 2.0, container.tolerance);
}

// The name generator turns each case's extension into its test name.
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
    // Two channels, 0.5 s at 16000 Hz: 16000 interleaved samples, which is 32000 bytes of s16le
    // from ffmpeg.
    makeAudioFile(path, "0.3*sin(2*PI*300*t)|0.6*sin(2*PI*500*t)", 0.5, 16000, 2);
    const ReadResult ours = readAll(path);
    const std::string theirs =
        commandOutput("ffmpeg -nostdin -loglevel error -i \"" + path + "\" -f s16le -");
    // Two bytes per sample; equal sizes are asserted so the memcmp below reads inside both
    // buffers.
    ASSERT_EQ(ours.samples.size() * 2, theirs.size());
    EXPECT_EQ(std::memcmp(ours.samples.data(), theirs.data(), theirs.size()), 0);
}

TEST(AVAssetReaderTest, AContinuedRecordingDecodesWholeAndItsDurationCountsEveryStream) {
    TemporaryFolder folder;
    // -write_xing 0 leaves out the Xing header, so nothing in the first stream gives a length for
    // the whole joined file.
    makeAudioFile(folder.file("one.mp3"), squareWave(0.5), 2.0, 16000, 1, "-b:a 32k -write_xing 0");
    makeAudioFile(folder.file("two.mp3"), squareWave(0.5), 3.0, 16000, 1, "-b:a 32k -write_xing 0");
    {
        std::ofstream joined(folder.file("joined.mp3"), std::ios::binary);
        joined << std::ifstream(folder.file("one.mp3"), std::ios::binary).rdbuf()
               << std::ifstream(folder.file("two.mp3"), std::ios::binary).rdbuf();
    }
    // 2 s plus 3 s of streams must decode to about 5 s, within 0.2 s for each stream's added
    // frames.
    EXPECT_NEAR(static_cast<double>(readAll(folder.file("joined.mp3")).samples.size()) / 16000.0, 5.0, 0.2);
    EXPECT_NEAR(loadedDuration(folder.file("joined.mp3")), 5.0, 0.2);
}

struct PartCase {
    const char* name;
    int sampleRate;
    int channels;
    const char* codecOptions;
};

void PrintTo(const PartCase& test, std::ostream* out) {
    *out << test.name;
}

class AVAssetReaderPartTest : public testing::TestWithParam<PartCase> {};

// A reading that starts part-way through an MP3 file (its decoder primed a few frames early) gives, sample
// for sample, what the whole reading gives from there on: inside a frame, on a frame boundary, near the
// end, up to a limit or to the end.
TEST_P(AVAssetReaderPartTest, APartGivesTheSamplesOfTheWholeReadingFromItsStart) {
    const PartCase& test = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("speech.mp3");
    // Twelve seconds, so the starts below, the last 700 frames before the end included, all fall
    // inside the file.
    makeAudioFile(path, "0.6*sin(2*PI*220*t)*abs(sin(3*t))+0.05*sin(2*PI*3100*t)", 12.0, test.sampleRate,
                  test.channels, test.codecOptions);
    const auto asset = assetWithLoadedDuration(path);
    // The reference reading over the same asset whose duration is already loaded.
    const std::vector<std::int16_t> whole = readAsset(asset).samples;
    const auto channels = static_cast<std::size_t>(test.channels);
    const std::size_t wholeFrames = whole.size() / channels;
    // Guards the start 5 s plus 7 frames in, and keeps wholeFrames - 700 positive.
    ASSERT_GT(wholeFrames, 11u * static_cast<std::size_t>(test.sampleRate));
    for (const std::size_t start : {std::size_t{1}, std::size_t{575}, std::size_t{1152}, std::size_t{40000},
                                    std::size_t{5} * test.sampleRate + 7, wholeFrames - 700}) {
        // Each start is read once for 1000 frames and once for a length that reaches past the end.
        for (const std::size_t frames : {std::size_t{1000}, wholeFrames}) {
            const CMTimeRange range{CMTime{static_cast<std::int64_t>(start), test.sampleRate},
                                    CMTime{static_cast<std::int64_t>(frames), test.sampleRate}};
            const ReadResult part = readAsset(asset, range);
            ASSERT_EQ(part.status, AVAssetReaderStatus::completed) << start;
            // The part is cut at the end of the file: from wholeFrames - 700 for 1000 frames, 700
            // frames are expected, times channels in samples.
            const std::size_t expected = std::min(frames, wholeFrames - start) * channels;
            ASSERT_EQ(part.samples.size(), expected) << "from frame " << start;
            // The whole reading is compared from the start frame times channels, since samples are
            // interleaved.
            EXPECT_TRUE(std::equal(part.samples.begin(), part.samples.end(),
                                   whole.begin() + static_cast<std::ptrdiff_t>(start * channels)))
                << "from frame " << start;
        }
    }
}

// Cases mix rates, channels, bitrates, variable rate and a present or absent encoder tag.
INSTANTIATE_TEST_SUITE_P(Mp3Files, AVAssetReaderPartTest,
                         testing::Values(PartCase{"stereo16k160kWithEncoderTag", 16000, 2, "-b:a 160k"},
                                         PartCase{"mono16k32kWithoutTag", 16000, 1, "-b:a 32k -write_xing 0"},
                                         PartCase{"stereo44k128kVariableRate", 44100, 2, "-q:a 4"},
                                         PartCase{"mono8k8kLongReservoir", 8000, 1, "-b:a 8k"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A range from 0.5 s (8000 of 16000) is refused for WAV, for an MP3 that changes from mono to
// stereo, and for an MP3 whose duration was not loaded; a WAV range from zero still reads.
TEST(AVAssetReaderTest, APartPastTheStartNeedsAnMp3InOneFormatAndItsLoadedDuration) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 1.0);
    makeAudioFile(folder.file("tone.mp3"), squareWave(0.5), 1.0);
    makeAudioFile(folder.file("mono.mp3"), squareWave(0.5), 1.0, 16000, 1, "-write_xing 0");
    makeAudioFile(folder.file("stereo.mp3"), squareWave(0.5), 1.0, 16000, 2, "-write_xing 0");
    {
        std::ofstream joined(folder.file("changing.mp3"), std::ios::binary);
        joined << std::ifstream(folder.file("mono.mp3"), std::ios::binary).rdbuf()
               << std::ifstream(folder.file("stereo.mp3"), std::ios::binary).rdbuf();
    }
    const CMTimeRange fromTheMiddle{CMTime{8000, 16000}, CMTime{100, 16000}};
    for (const char* name : {"tone.wav", "changing.mp3"})
        EXPECT_EQ(readAsset(assetWithLoadedDuration(folder.file(name)), fromTheMiddle).status,
                  AVAssetReaderStatus::failed)
            << name;
    // This asset never loads its duration, unlike those in the loop above.
    EXPECT_EQ(
        readAsset(AVURLAsset::URLAssetWithURL(URL::fileURLWithPath(folder.file("tone.mp3"))), fromTheMiddle)
            .status,
        AVAssetReaderStatus::failed);
    const ReadResult fromTheStart = readAsset(assetWithLoadedDuration(folder.file("tone.wav")),
                                              CMTimeRange{CMTime{0, 16000}, CMTime{100, 16000}});
    EXPECT_EQ(fromTheStart.status, AVAssetReaderStatus::completed);
    // 100 samples for 100 frames, from one channel.
    EXPECT_EQ(fromTheStart.samples.size(), 100u);
}

TEST(AVAssetReaderTest, UnreadableFilesGiveNoReaderAndNoTrack) {
    TemporaryFolder folder;
    // Creates the file with no bytes.
    std::ofstream(folder.file("empty.mp3")).close();
    std::ofstream(folder.file("text.wav")) << "this is not audio at all";
    // A missing file, an empty one and text under an audio name must each give no track and no
    // reader.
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
    // The reader is taken without a check, since the WAV made just above is expected to open.
    auto reader = std::move(*AVAssetReader::assetReaderWithAsset(asset));
    const AVAssetTrack track = asset->tracksWithMediaType(AVMediaTypeAudio).at(0);
    // Float output is refused before any output exists, so the default output after it is still
    // accepted.
    EXPECT_FALSE(reader->addOutput(
        std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{.isFloat = true})));
    EXPECT_TRUE(
        reader->addOutput(std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{})));
    EXPECT_TRUE(reader->startReading());
    // Outputs are refused once reading has started.
    EXPECT_FALSE(
        reader->addOutput(std::make_shared<AVAssetReaderTrackOutput>(track, AVLinearPCMOutputSettings{})));
}

} // namespace
