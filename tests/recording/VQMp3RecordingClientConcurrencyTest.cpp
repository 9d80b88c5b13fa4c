#include "recording/Mp3Probe.h"
#include "recording/SyncedFiles.h"
#include "recording/TestCaptureSources.h"
#include "recording/VQMp3RecordingClient.h"
#include "recording/VQQuorvaneWrapper.h"

#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <filesystem>
#include <numeric>

namespace {

constexpr int rate = 16000;
// LAME's encoder delay and the frame length of MPEG-2 layer III, in samples. Without the info frame a
// decoder cannot trim them, so a stream decodes to the captured frames, then the delay, then padding.
constexpr std::size_t encoderDelay = 576;
constexpr std::size_t frameLength = 576;

AudioCaptureSourceFactory endlessFastTone() {
    return [](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(
            new ToneCaptureSource(440, sampleRate, CapturePace::asFastAsPossible));
    };
}

class VQMp3RecordingClientConcurrencyTest : public DataFolderTest {
  protected:
    void TearDown() override { client.stop(); }

    // Records a tone of exactly `frames` frames as one segment.
    void recordTone(std::uint64_t frames) {
        auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
        useInput(finiteToneFactory(frames, produced));
        client.start();
        // The source wakes nothing, so the wait polls; it ends within one poll of the source's end.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return produced->load() == frames; }, 30));
        client.pause();
    }

    VQMp3RecordingClient client;
};

TEST_F(VQMp3RecordingClientConcurrencyTest, AToneRecordingDecodesToTheSameLengthAndPitchAt16kHz) {
    const std::string path = documents() + "/tone.mp3";
    client.setCurrentMp3File(path);
    recordTone(3 * rate);
    EXPECT_FALSE(client.lastError());

    const auto decoded = decodeWithFFmpeg(path);
    EXPECT_EQ(decoded.sampleRate, rate);
    const std::size_t captured = 3 * rate;
    ASSERT_GE(decoded.monoFrames.size(), captured + encoderDelay);
    EXPECT_LT(decoded.monoFrames.size() - captured - encoderDelay, 2 * frameLength);
    // The middle two seconds, away from the stream's ramp in and out.
    const std::vector<std::int16_t> middle(decoded.monoFrames.begin() + rate / 2,
                                           decoded.monoFrames.begin() + rate * 5 / 2);
    EXPECT_NEAR(frequencyOf(middle, rate), 440, 1);
}

TEST_F(VQMp3RecordingClientConcurrencyTest, ContinuingAppendsASecondStreamAtTheBitRateOfItsOwnStart) {
    const std::string path = documents() + "/continued.mp3";
    client.setCurrentMp3File(path);
    NSUserDefaults::standardUserDefaults().setInteger(64, "AudioBitRate");
    recordTone(rate);
    const auto firstStream = fileBytes(path);
    ASSERT_FALSE(firstStream.empty());

    NSUserDefaults::standardUserDefaults().setInteger(128, "AudioBitRate");
    recordTone(rate / 2);
    const auto both = fileBytes(path);
    ASSERT_GT(both.size(), firstStream.size());
    EXPECT_TRUE(std::equal(firstStream.begin(), firstStream.end(), both.begin()));

    const auto bitRates = frameBitRates(path);
    const std::size_t firstFrames = firstStream.size() / 288; // 64 kbit/s frames at 16 kHz are 288 bytes
    ASSERT_GT(bitRates.size(), firstFrames);
    EXPECT_TRUE(
        std::all_of(bitRates.begin(), bitRates.begin() + firstFrames, [](int rate) { return rate == 64; }));
    EXPECT_TRUE(
        std::all_of(bitRates.begin() + firstFrames, bitRates.end(), [](int rate) { return rate == 128; }));
    const auto decoded = decodeWithFFmpeg(path);
    EXPECT_GE(decoded.monoFrames.size(), 3 * rate / 2 + 2 * encoderDelay);
}

TEST_F(VQMp3RecordingClientConcurrencyTest, StopWhileCapturingLeavesACompleteDecodableFile) {
    const std::string path = documents() + "/stopped.mp3";
    client.setCurrentMp3File(path);
    useInput(endlessFastTone());
    client.start();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 30));
    client.stop();
    EXPECT_FALSE(client.lastError());
    EXPECT_EQ(client.recorder().recordQueue()->count(), 0u);

    // Every byte belongs to a whole frame, and the frames decode.
    const auto bitRates = frameBitRates(path);
    const double frameBytes = std::accumulate(bitRates.begin(), bitRates.end(), 0.0,
                                              [](double sum, int bitRate) { return sum + bitRate * 4.5; });
    EXPECT_EQ(frameBytes, static_cast<double>(std::filesystem::file_size(path)));
    EXPECT_FALSE(decodeWithFFmpeg(path).monoFrames.empty());
}

TEST_F(VQMp3RecordingClientConcurrencyTest, AnUnwritablePathSetsTheErrorAndPauseStillReturns) {
    client.setCurrentMp3File("/nonexistent-folder/recording.mp3");
    recordTone(rate / 2);
    ASSERT_TRUE(client.lastError());
    EXPECT_NE(client.lastError()->localizedDescription.find("/nonexistent-folder/recording.mp3"),
              std::string::npos);

    client.setCurrentMp3File(documents() + "/good.mp3");
    recordTone(rate / 2);
    EXPECT_FALSE(client.lastError());
}

// Recording into a folder that cannot be written is reported while it runs, not at the next pause.
TEST_F(VQMp3RecordingClientConcurrencyTest, TheFirstErrorIsPublishedOnTheMainQueueAsItHappens) {
    ConsoleCapture console;
    std::vector<std::string> published;
    bool publishedOnMainThread = false;
    client.onError = [&](const Error& error) {
        published.push_back(error.localizedDescription);
        publishedOnMainThread = RunLoop::main().isMainThread();
    };
    client.setCurrentMp3File("/nonexistent-folder/recording.mp3");
    useInput(endlessFastTone());
    client.start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return client.lastError().has_value(); }, 5));
    EXPECT_TRUE(client.recorder().isRecording());
    EXPECT_NE(client.lastError()->localizedDescription.find("/nonexistent-folder/recording.mp3"),
              std::string::npos);
    client.pause();
    RunLoop::main().runPending();
    EXPECT_EQ(published, std::vector<std::string>{client.lastError()->localizedDescription});
    EXPECT_TRUE(publishedOnMainThread);
}

// A power loss after a pause or a stop loses nothing that was recorded: the whole file is on the disk
// before they return.
TEST_F(VQMp3RecordingClientConcurrencyTest, PauseAndStopPutTheWholeFileOnTheDiskBeforeTheyReturn) {
    enum class Ending { pause, stop };
    for (Ending ending : {Ending::pause, Ending::stop}) {
        const std::string path = documents() + (ending == Ending::pause ? "/paused.mp3" : "/stopped.mp3");
        client.setCurrentMp3File(path);
        useInput(endlessFastTone());
        client.start();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 30));
        forgetSyncedFiles();
        if (ending == Ending::pause)
            client.pause();
        else
            client.stop();
        const auto syncs = syncsOf(path);
        ASSERT_EQ(syncs.size(), 1u) << path;
        EXPECT_EQ(syncs[0].size, std::filesystem::file_size(path));
    }
}

TEST_F(VQMp3RecordingClientConcurrencyTest, PauseOrStopWhileIdleChangesNothing) {
    const std::string path = documents() + "/idle.mp3";
    client.setCurrentMp3File(path);
    client.pause();
    client.stop();
    EXPECT_FALSE(std::filesystem::exists(path));
    recordTone(rate / 4);
    const auto recorded = fileBytes(path);
    client.pause();
    client.stop();
    EXPECT_EQ(fileBytes(path), recorded);
}

TEST_F(VQMp3RecordingClientConcurrencyTest, HundredStartPauseCyclesMakeOneDecodableFile) {
    const std::string path = documents() + "/cycles.mp3";
    client.setCurrentMp3File(path);
    useInput(endlessFastTone());
    std::uintmax_t size = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        client.start();
        client.pause();
        ASSERT_FALSE(client.lastError());
        // Each segment adds one whole stream, at least LAME's flush.
        const auto grown = std::filesystem::file_size(path);
        EXPECT_GT(grown, size) << "cycle " << cycle;
        size = grown;
    }
    EXPECT_FALSE(decodeWithFFmpeg(path).monoFrames.empty());
}

TEST_F(VQMp3RecordingClientConcurrencyTest, TheLevelFacadeReadsTheFloorWhileTheSharedClientIsIdle) {
    EXPECT_EQ(VQQuorvaneWrapper::shared().getAveragePower(), -160.0f);
}

} // namespace
