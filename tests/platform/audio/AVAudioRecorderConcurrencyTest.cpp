/*
 * Tests the recorder with its input replaced by CountedTone, a 440 Hz source read as fast as
 * possible that adds each read to a shared atomic count. useTone installs the source factory on
 * the shared AudioSession; tests wait on the main run loop until enough frames were read, then
 * pause or stop and run pending run-loop work, since delegate calls are checked only after that.
 * Recorded files are measured by decoding them with ffmpeg and counting bytes. The cases cover
 * recording to a file, resuming after a pause, metering, paths that cannot be made, a failed write
 * and deleting.
 */
#include "platform/audio/AVAudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A tone at half of full scale, as fast as it is read, ending after the frames given (none: never).
class CountedTone final : public AudioCaptureSource {
  public:
    // frames empty means the tone never ends; read is shared with the fixture, which waits on it.
    CountedTone(int sampleRate, std::optional<std::size_t> frames,
                std::shared_ptr<std::atomic<std::size_t>> read)
        : tone_(440, sampleRate, CapturePace::asFastAsPossible), left_(frames), read_(std::move(read)) {}
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
        // With a limit, reads stop at what remains; once it reaches zero a read returns zero
        // frames.
        const std::size_t count = left_ ? std::min(maxFrames, *left_) : maxFrames;
        if (count == 0) return std::size_t{0};
        (void)tone_.read(frames, count); // a tone always reads
        // Only a limited tone counts down.
        if (left_) *left_ -= count;
        *read_ += count;
        // An empty task on the main run loop after each read gives a wait there something to run
        // after the count changes.
        RunLoop::main().post([] {});
        return count;
    }

  private:
    ToneCaptureSource tone_;
    std::optional<std::size_t> left_;
    std::shared_ptr<std::atomic<std::size_t>> read_;
};

class Listener : public AVAudioRecorderDelegate {
  public:
    // onMainThread stays true only if every finish call ran on the main thread.
    void audioRecorderDidFinishRecording(AVAudioRecorder&, bool successfully) override {
        finished.push_back(successfully);
        onMainThread = onMainThread && RunLoop::main().isMainThread();
    }
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, std::optional<Error> error) override {
        // An error with no value is recorded as an empty string, so each call still adds one
        // entry.
        errors.push_back(error ? error->localizedDescription : "");
    }
    std::vector<bool> finished;
    std::vector<std::string> errors;
    bool onMainThread = true;
};

class AVAudioRecorderConcurrencyTest : public testing::Test {
  protected:
    void useTone(std::optional<std::size_t> frames) {
        AudioSession::sharedInstance().setInputSourceFactory(
            [frames, read = framesRead](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
                return std::unique_ptr<AudioCaptureSource>(new CountedTone(sampleRate, frames, read));
            });
    }
    std::shared_ptr<AVAudioRecorder> recorderFor(const std::string& name) {
        auto recorder = AVAudioRecorder::initWithURL(URL::fileURLWithPath(folder.file(name)));
        recorder->delegate = listener;
        return recorder;
    }
    // Returns false if the count does not reach frames within the limit of 10 given to runUntil.
    bool waitForFrames(std::size_t frames) {
        return RunLoop::main().runUntil([&] { return framesRead->load() >= frames; }, 10);
    }
    // ffmpeg decodes to one channel of 16-bit samples and wc -c counts bytes, so halving gives
    // frames, e.g. 16000 bytes are 8000 frames.
    std::size_t decodedFrames(const std::string& name) {
        return std::stoul(commandOutput("ffmpeg -nostdin -v error -i '" + folder.file(name) +
                                        "' -f s16le -ac 1 - | wc -c")) /
               2;
    }

    TemporaryFolder folder;
    std::shared_ptr<std::atomic<std::size_t>> framesRead = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(AVAudioRecorderConcurrencyTest, RecordsTheInputIntoTheFileAndTellsTheDelegateWhenStopped) {
    // The input ends after half a second of frames, so the file holds exactly that much.
    useTone(testSampleRate / 2);
    auto recorder = recorderFor("take.wav");
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(recorder->isRecording());
    ASSERT_TRUE(waitForFrames(testSampleRate / 2));
    // The input hands over its last buffer by the time the recorder pauses.
    recorder->pause();
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 0.5);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // stop sets the position back to zero.
    EXPECT_EQ(recorder->currentTime(), 0);
    // The finish is reported only once pending run-loop work runs.
    EXPECT_TRUE(listener->finished.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(listener->finished, std::vector<bool>{true});
    EXPECT_TRUE(listener->onMainThread);
    EXPECT_EQ(decodedFrames("take.wav"), static_cast<std::size_t>(testSampleRate / 2));
}

TEST_F(AVAudioRecorderConcurrencyTest, RecordingAgainAfterAPauseContinuesTheFile) {
    useTone(std::nullopt);
    auto recorder = recorderFor("take.m4a");
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(waitForFrames(testSampleRate / 4));
    recorder->pause();
    const double first = recorder->currentTime();
    // Frames read so far, so the second wait asks for a quarter second more than this.
    const std::size_t readAtPause = framesRead->load();
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(waitForFrames(readAtPause + testSampleRate / 4));
    recorder->pause();
    const double both = recorder->currentTime();
    EXPECT_GT(both, first);
    recorder->stop();
    RunLoop::main().runPending();
    EXPECT_EQ(listener->finished, std::vector<bool>{true});
    const auto decoded = static_cast<double>(decodedFrames("take.m4a"));
    // The file must hold at least the recorded time in frames, with up to 2048 frames more
    // allowed.
    EXPECT_GE(decoded, both * testSampleRate);
    EXPECT_LE(decoded, both * testSampleRate + 2048);
}

TEST_F(AVAudioRecorderConcurrencyTest, MetersReadTheLastBufferInDecibelsWhileEnabled) {
    useTone(std::nullopt);
    auto recorder = recorderFor("take.wav");
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(waitForFrames(testSampleRate / 4));
    recorder->updateMeters();
    // With metering off, power reads as silentPower.
    EXPECT_EQ(recorder->averagePowerForChannel(0), AVAudioRecorder::silentPower);
    recorder->meteringEnabled = true;
    recorder->updateMeters();
    // A sine at half of full scale: its mean magnitude is 1/π of full scale, its peak one half.
    EXPECT_NEAR(recorder->averagePowerForChannel(0), 20 * std::log10(1 / M_PI), 0.1);
    EXPECT_NEAR(recorder->peakPowerForChannel(0), 20 * std::log10(0.5), 0.1);
    // A mono input has no channel 1, which reads as silentPower.
    EXPECT_EQ(recorder->averagePowerForChannel(1), AVAudioRecorder::silentPower);
    recorder->stop();
}

TEST_F(AVAudioRecorderConcurrencyTest, AFileThatCannotBeMadeIsRefusedWithAConsoleLine) {
    ConsoleCapture console;
    useTone(std::nullopt);
    // The folder missing has not been made, so the file cannot be created.
    auto recorder = recorderFor("missing/take.wav");
    EXPECT_FALSE(recorder->prepareToRecord());
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->isRecording());
    // The console line names the path that was refused.
    EXPECT_TRUE(console.contains(folder.file("missing/take.wav")));
}

TEST_F(AVAudioRecorderConcurrencyTest, AFailedWriteIsToldOnceAndTheRecordingDoesNotFinishSuccessfully) {
    ConsoleCapture console;
    // Writes through the link to /dev/full fail, which makes the encode error happen.
    std::filesystem::create_symlink("/dev/full", folder.file("full.wav"));
    useTone(std::nullopt);
    auto recorder = recorderFor("full.wav");
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !listener->errors.empty(); }, 10));
    recorder->stop();
    RunLoop::main().runPending();
    EXPECT_EQ(listener->errors.size(), 1u);
    // One error report, and the recording finishes unsuccessfully.
    EXPECT_EQ(listener->finished, std::vector<bool>{false});
}

TEST_F(AVAudioRecorderConcurrencyTest, DeletingRemovesAStoppedRecordingsFile) {
    // A tenth of a second of input, which ends on its own.
    useTone(testSampleRate / 10);
    auto recorder = recorderFor("take.wav");
    ASSERT_TRUE(recorder->record());
    // Deleting is refused while recording.
    EXPECT_FALSE(recorder->deleteRecording());
    recorder->stop();
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(folder.file("take.wav")));
}

} // namespace
