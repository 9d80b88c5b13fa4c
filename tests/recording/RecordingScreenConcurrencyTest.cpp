#include "recording/FileSizeLimit.h"
#include "recording/Mp3Probe.h"
#include "recording/RecordingScreenTestSupport.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSessionNotifications.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "shared/SettingsKeys.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/http/TextPattern.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// How far the ruler moves between two of its 0.1 s ticks on a phone.
constexpr double oneTick = 10;

std::int64_t recordingCount() {
    return NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::recordingCount);
}

int linesContaining(const ConsoleCapture& console, const std::string& text) {
    int count = 0;
    for (const auto& line : console.lines())
        count += line.find(text) != std::string::npos;
    return count;
}

int regularFilesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

std::vector<std::string> actionTitles(const UIAlertController& alert) {
    std::vector<std::string> titles;
    for (const auto& action : alert.actions())
        titles.push_back(action->title);
    return titles;
}

// The screen drives the capture thread and the encoder: these run again under ThreadSanitizer.
class RecordingScreenConcurrencyTest : public RecordingScreenTest {};

// An MP3 recording made by the ffmpeg command line, one channel at 16 kHz.
std::string makeRecording(const std::string& path, double seconds) {
    makeAudioFile(path, "0.3*sin(2*PI*330*t)", seconds, testSampleRate, 1, "-c:a libmp3lame -b:a 64k");
    return path;
}

TEST_F(RecordingScreenConcurrencyTest, OpeningStartsRecordingAtOnceIntoAFileNamedAfterNow) {
    open();
    EXPECT_EQ(recording->recordingState, RecordingState::recording);
    const std::string name = text("recording.fileNameLabel");
    EXPECT_TRUE(TextPattern(R"(\d\d_\d\d_\d{4}_\d\d_\d\d_\d\d\.mp3)").matches(name)) << name;
    // Unlisted until its first frame: nothing empty is ever listed under the name.
    EXPECT_EQ(regularFilesIn(documents()), 0);
    EXPECT_EQ(recording->recordButton->currentImage()->name(), "record_pause");
    EXPECT_EQ(text("recording.pauseLabel"), "Pause");
    EXPECT_EQ(recording->recordButton->accessibilityLabel, "Pause");
    EXPECT_EQ(recording->stopButton->accessibilityLabel, "Stop recording");
    EXPECT_TRUE(recording->stopButton->enabled);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:00");

    record(1);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:01");
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::filesystem::is_regular_file(documents() + "/" + name); }, 30));
    record(1);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:02");
}

TEST_F(RecordingScreenConcurrencyTest, PauseContinueAndSaveMakeOneFileOfTwoStreams) {
    open();
    const std::string path = documents() + "/" + text("recording.fileNameLabel");
    record(2);
    ASSERT_TRUE(tapEndingCapture("recording.recordButton"));
    EXPECT_EQ(recording->recordingState, RecordingState::paused);
    EXPECT_EQ(recording->recordButton->currentImage()->name(), "rec_normal");
    EXPECT_EQ(text("recording.pauseLabel"), "Record");
    EXPECT_TRUE(recording->stopButton->enabled);

    // Paused, the clock stands and nothing is captured.
    time.advance(3);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:02");
    ASSERT_TRUE(tapResuming());
    EXPECT_EQ(recording->recordingState, RecordingState::recording);
    record(1);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:03");

    ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
    EXPECT_EQ(recording->lblStatus->text, "MP3 Recording Saved");
    EXPECT_NE(topScreen(), recording);
    EXPECT_EQ(reloads->count, 1);
    EXPECT_EQ(recordingCount(), 1);
    EXPECT_TRUE(console.contains("fileName: " + lastPathComponent(path)));

    EXPECT_EQ(tone.framesHandedOut(), 3u * testSampleRate);
    const auto decoded = decodeWithFFmpeg(path);
    const std::size_t expected =
        decodedLengthOfStream(2 * testSampleRate) + decodedLengthOfStream(testSampleRate);
    EXPECT_NEAR(static_cast<double>(decoded.monoFrames.size()), static_cast<double>(expected),
                2.0 * mpegFrame);
}

TEST_F(RecordingScreenConcurrencyTest, SavingWithICloudSyncPutsACopyIntoTheICloudContainer) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    open();
    const std::string name = text("recording.fileNameLabel");
    record(1);
    ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
    // The kit saves on its own thread and answers on the main queue; the screen closes a turn later.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return reloads->count == 1 && topScreen() != recording; }, 10));
    const std::string copy = TestDataFolderEnvironment::home() + "/iCloud/" + name;
    EXPECT_EQ(fileBytes(copy), fileBytes(documents() + "/" + name));
    EXPECT_EQ(recordingCount(), 1);
    EXPECT_NE(topScreen(), recording);
}

// The saves around each of the third, tenth, twenty-fifth and fiftieth: each a test of its own, as each
// records and saves once (slow under ThreadSanitizer), so that each has the whole limit of one.
class RecordingScreenStoreReviewConcurrencyTest : public RecordingScreenTest,
                                                  public testing::WithParamInterface<std::int64_t> {};

TEST_P(RecordingScreenStoreReviewConcurrencyTest,
       TheStoreReviewIsAskedForAtTheThirdTenthTwentyFifthAndFiftiethSave) {
    const std::int64_t before = GetParam();
    NSUserDefaults::standardUserDefaults().setInteger(before, SettingsKey::recordingCount);
    open();
    record(0.5);
    ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
    const bool asked = linesContaining(console, "Store review requested") > 0;
    EXPECT_EQ(asked, before == 2 || before == 9 || before == 24 || before == 49)
        << "save number " << before + 1;
    EXPECT_EQ(recordingCount(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(AroundEachAsking, RecordingScreenStoreReviewConcurrencyTest,
                         testing::Values(1, 2, 3, 8, 9, 10, 23, 24, 49, 50),
                         [](const testing::TestParamInfo<std::int64_t>& info) {
                             return "Save" + std::to_string(info.param + 1);
                         });

TEST_F(RecordingScreenConcurrencyTest, BackPausesAndOffersSaveCancelOrDismiss) {
    open();
    record(1);
    tone.endWhenCaughtUp();
    ASSERT_TRUE(driver.back());
    tone.keepGoing();
    EXPECT_EQ(recording->recordingState, RecordingState::paused);
    EXPECT_FALSE(driver.alert());
    time.advance(0.05);
    driver.settle();
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Continue Recording");
    EXPECT_FALSE(alert->message);
    EXPECT_EQ(actionTitles(*alert), (std::vector<std::string>{"Save", "Cancel Recording", "Dismiss Alert"}));

    ASSERT_TRUE(driver.tapAlertButton("Dismiss Alert"));
    EXPECT_EQ(topScreen(), recording);
    EXPECT_EQ(recording->recordingState, RecordingState::paused);
    EXPECT_EQ(text("recording.pauseLabel"), "Record");

    ASSERT_TRUE(backAndAnswer("Save"));
    EXPECT_NE(topScreen(), recording);
    EXPECT_EQ(recordingCount(), 1);
    EXPECT_EQ(reloads->count, 1);
}

TEST_F(RecordingScreenConcurrencyTest, CancellingANewRecordingRemovesOnlyTheFileItMade) {
    const std::string other = makeRecording(documents() + "/other.mp3", 0.5);
    const auto otherBytes = fileBytes(other);
    open();
    const std::string path = documents() + "/" + text("recording.fileNameLabel");
    record(1);
    ASSERT_TRUE(backAndAnswer("Cancel Recording"));
    EXPECT_EQ(recording->recordingState, RecordingState::stopped);
    EXPECT_NE(topScreen(), recording);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(fileBytes(other), otherBytes);
    EXPECT_EQ(recordingCount(), 0);
    EXPECT_EQ(reloads->count, 0);
}

TEST_F(RecordingScreenConcurrencyTest, CancellingAContinuedRecordingRestoresItsBytesExactly) {
    const std::string path = makeRecording(documents() + "/earlier.mp3", 1.5);
    const auto earlier = fileBytes(path);
    open(path);
    record(1);
    ASSERT_TRUE(tapEndingCapture("recording.recordButton"));
    ASSERT_GT(fileBytes(path).size(), earlier.size());
    ASSERT_TRUE(tapResuming());
    record(1);
    ASSERT_TRUE(backAndAnswer("Cancel Recording"));
    EXPECT_NE(topScreen(), recording);
    EXPECT_EQ(fileBytes(path), earlier);
}

TEST_F(RecordingScreenConcurrencyTest, ContinuingCountsOnFromTheRecordingsLengthAndAppendsToIt) {
    const std::string path = makeRecording(documents() + "/talk.mp3", 65.3);
    const std::size_t earlierFrames = decodeWithFFmpeg(path).monoFrames.size();
    open(path);
    EXPECT_EQ(text("recording.fileNameLabel"), "talk.mp3");
    ASSERT_FALSE(recording->timeRulerView->labelLayers.empty());
    EXPECT_EQ(recording->timeRulerView->labelLayers.front()->string, "01:06");
    record(1);
    EXPECT_EQ(text("recording.timeLabel"), "00:01:06");
    ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
    EXPECT_NEAR(static_cast<double>(decodeWithFFmpeg(path).monoFrames.size()),
                static_cast<double>(earlierFrames + decodedLengthOfStream(testSampleRate)), 2.0 * mpegFrame);
}

TEST_F(RecordingScreenConcurrencyTest, TheRulerScrollsWithTheRecordingAndIsDrawnFiveSecondsAhead) {
    open();
    record(3);
    const auto& ruler = *recording->timeRulerView;
    EXPECT_EQ(ruler.lastRenderedSecond, 8);
    ASSERT_EQ(ruler.labelLayers.size(), 9u);
    EXPECT_EQ(ruler.labelLayers[3]->string, "00:03");
    EXPECT_EQ(ruler.pixelsPerSecond, 100);
    // The recorded time sits in the middle of the strip, as of the last 0.1 s tick.
    EXPECT_NEAR(recording->rulerScrollView->contentOffset().x,
                3 * 100 - recording->rulerScrollView->frame().width() / 2, oneTick);
}

// A second pause (the back button or the stop button while paused) keeps the time of the first.
TEST_F(RecordingScreenConcurrencyTest, PausingTwiceDoesNotMoveTheRulerAhead) {
    open();
    record(4);
    ASSERT_TRUE(tapEndingCapture("recording.recordButton"));
    time.advance(10);
    ASSERT_TRUE(backAndAnswer("Dismiss Alert"));
    EXPECT_NEAR(recording->elapsedTime, 4, 1e-6);
    ASSERT_TRUE(tapResuming());
    record(1);
    EXPECT_NEAR(recording->rulerScrollView->contentOffset().x,
                5 * 100 - recording->rulerScrollView->frame().width() / 2, oneTick);
}

// Leaving the screen while recording (another screen taking the window, say) puts every captured frame
// into the file before capture ends: here ten seconds of sound captured in one burst, most of it still
// waiting for the encoder when the screen goes.
TEST_F(RecordingScreenConcurrencyTest, LeavingTheScreenWhileRecordingKeepsWhatWasCaptured) {
    open();
    const std::string path = documents() + "/" + text("recording.fileNameLabel");
    tone.holdBack();
    time.advance(10);
    tone.release();
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return tone.caughtUp(); }, 10));
    tone.endWhenCaughtUp();
    navigation->popViewControllerAnimated(false);
    driver.settle();
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    EXPECT_EQ(tone.framesHandedOut(), 10u * testSampleRate);
    EXPECT_NEAR(static_cast<double>(decodeWithFFmpeg(path).monoFrames.size()),
                static_cast<double>(decodedLengthOfStream(10 * testSampleRate)), 2.0 * mpegFrame);
}

// No sound card, or a file that cannot be written: nothing counts, nothing is left, and the alert says why
// with the recording's name, not the folders it lies in.
TEST_F(RecordingScreenConcurrencyTest, ARecordingThatCannotStartSaysWhyAndLeavesNothing) {
    struct Case {
        std::string name;
        std::function<std::optional<std::string>()> prepare;
        std::string reason;
        // Refused once shown (a continued file is read first): the screen goes with the alert.
        bool closes;
    };
    const Case cases[] = {
        {"no input",
         [] {
             useInput(missingInputFactory());
             return std::nullopt;
         },
         "The recording could not start: ", false},
        {"a file in a folder that is not there",
         [this] { return std::optional(documents() + "/missing-folder/take.mp3"); },
         "The recording could not start: Cannot open take.mp3 for writing: No such file or directory", true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        open(item.prepare());
        EXPECT_EQ(recording->recordingState, RecordingState::stopped);
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle, "Error");
        ASSERT_TRUE(alert->message);
        EXPECT_EQ(alert->message->rfind(item.reason, 0), 0u) << *alert->message;
        EXPECT_EQ(alert->message->find(documents()), std::string::npos) << *alert->message;
        EXPECT_EQ(regularFilesIn(documents()), 0);
        EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
        ASSERT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
        EXPECT_EQ(topScreen() != recording, item.closes);
        EXPECT_EQ(recordingCount(), 0);
        if (item.closes) continue;
        time.advance(2);
        driver.settle();
        EXPECT_EQ(text("recording.timeLabel"), "00:00:00");
        navigation->popViewControllerAnimated(false);
        driver.settle();
    }
}

// A disk that fills while recording: the screen stops recording at once and says so; what was written up to
// then stays, ends on a whole frame, and is saved by the stop button.
TEST_F(RecordingScreenConcurrencyTest, AWriteThatFailsStopsTheRecordingAtOnceAndKeepsWhatWasWritten) {
    useInput([](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(
            new ToneCaptureSource(440, sampleRate, CapturePace::asFastAsPossible));
    });
    std::string path;
    {
        FileSizeLimit diskFull(20000);
        open();
        path = documents() + "/" + text("recording.fileNameLabel");
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver.alert() != nullptr; }, 30));
    }
    EXPECT_EQ(recording->recordingState, RecordingState::paused);
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    auto alert = driver.alert();
    EXPECT_EQ(alert->alertTitle, "Error");
    EXPECT_EQ(alert->message, "The recording stopped: Cannot write " + lastPathComponent(path) +
                                  ": File too large. What was recorded up to then is kept.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(driver.tap("recording.stopButton"));
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(recordingCount(), 1);
    EXPECT_NE(topScreen(), recording);
    EXPECT_LE(std::filesystem::file_size(path), 20000u);
    EXPECT_EQ(mp3ValidatorComplaints(path), "");
}

TEST_F(RecordingScreenConcurrencyTest, AnInputThatEndsPausesTheScreenWithTheReason) {
    useInput(finiteToneFactory(testSampleRate / 2, std::make_shared<std::atomic<std::uint64_t>>(0)));
    open();
    ASSERT_TRUE(
        RunLoop::main().runUntil([this] { return recording->recordingState == RecordingState::paused; }, 10));
    EXPECT_FALSE(recording->lblStatus->hidden);
    EXPECT_EQ(text("recording.statusLabel"), "Recording paused: The input has ended");
    EXPECT_EQ(text("recording.pauseLabel"), "Record");
    time.advance(3);
    driver.settle();
    EXPECT_EQ(text("recording.timeLabel"), "00:00:00") << "the clock stopped with the input";
}

// An input that ends before its first sample, or a disk full before the first frame: the recording never
// started, the alert says why and nothing is left (a continued file stays byte for byte as it was).
TEST_F(RecordingScreenConcurrencyTest, EndingOrFailingBeforeTheFirstFrameMeansTheRecordingCouldNotStart) {
    const auto endlessTone = [](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(
            new ToneCaptureSource(440, sampleRate, CapturePace::asFastAsPossible));
    };
    const std::string continued = makeRecording(documents() + "/earlier.mp3", 2);
    const auto earlier = fileBytes(continued);
    struct Case {
        std::string name;
        AudioCaptureSourceFactory input;
        rlim_t fileSizeLimit;
        std::optional<std::string> continuing;
        std::string reason;
    };
    const Case cases[] = {
        {"an input that ends at its first read",
         finiteToneFactory(0, std::make_shared<std::atomic<std::uint64_t>>(0)), RLIM_INFINITY, std::nullopt,
         "The recording could not start: The input has ended"},
        {"a disk full before the first frame", endlessTone, 100, std::nullopt,
         "The recording could not start: Cannot write "},
        {"a continuation whose input ends at its first read",
         finiteToneFactory(0, std::make_shared<std::atomic<std::uint64_t>>(0)), RLIM_INFINITY, continued,
         "The recording could not start: The input has ended"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        useInput(item.input);
        {
            std::optional<FileSizeLimit> diskFull;
            if (item.fileSizeLimit != RLIM_INFINITY) diskFull.emplace(item.fileSizeLimit);
            open(item.continuing);
            ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver.alert() != nullptr; }, 30));
        }
        EXPECT_EQ(recording->recordingState, RecordingState::stopped);
        auto alert = driver.alert();
        EXPECT_EQ(alert->alertTitle, "Error");
        ASSERT_TRUE(alert->message);
        EXPECT_EQ(alert->message->rfind(item.reason, 0), 0u) << *alert->message;
        EXPECT_EQ(regularFilesIn(documents()), 1) << "only the earlier recording";
        EXPECT_EQ(fileBytes(continued), earlier);
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        EXPECT_EQ(recordingCount(), 0);
        navigation->popViewControllerAnimated(false);
        driver.settle();
    }
}

// Stop before any sound: the stop is the user's own, so the screen closes as after a save, with nothing
// kept: a new recording leaves no file, a continuation keeps its file as it was; nothing is counted.
TEST_F(RecordingScreenConcurrencyTest, StopBeforeTheFirstFrameClosesTheScreenKeepingNothing) {
    const std::string continued = makeRecording(documents() + "/earlier.mp3", 2);
    const auto earlier = fileBytes(continued);
    for (const auto& continuing : {std::optional<std::string>(), std::optional(continued)}) {
        SCOPED_TRACE(continuing.value_or("a new recording"));
        open(continuing);
        ASSERT_EQ(recording->recordingState, RecordingState::recording);
        ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
        EXPECT_NE(topScreen(), recording);
        EXPECT_EQ(driver.alert(), nullptr);
        EXPECT_EQ(fileBytes(continued), earlier);
        EXPECT_EQ(regularFilesIn(documents()), 1);
        EXPECT_EQ(recordingCount(), 0);
        EXPECT_EQ(reloads->count, 0);
    }
}

// A continued file is read off the main thread: the screen is there at once, idle, and records once the
// file has been read, counting on from its length.
TEST_F(RecordingScreenConcurrencyTest, AContinuationShowsTheScreenAtOnceAndRecordsOnceItsFileIsRead) {
    const std::string path = makeRecording(documents() + "/talk.mp3", 65.3);
    load(path);
    EXPECT_EQ(recording->recordingState, RecordingState::idle);
    EXPECT_FALSE(recording->stopButton->enabled);
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    navigation->pushViewController(recording, true);
    ASSERT_TRUE(driver.tap("recording.recordButton"));
    ASSERT_TRUE(
        RunLoop::main().runUntil([this] { return recording->recordingState != RecordingState::idle; }, 30));
    EXPECT_EQ(recording->recordingState, RecordingState::recording)
        << "the tap while reading started nothing more";
    EXPECT_TRUE(recording->stopButton->enabled);
    driver.settle();
    EXPECT_EQ(text("recording.timeLabel"), "00:01:05");
}

// Another program puts a file of its own at the continued file's name after it was read and before
// recording begins: nothing is recorded into that file, and it is left byte for byte.
TEST_F(RecordingScreenConcurrencyTest, AContinuationRecordsIntoNoFilePutAtItsNameAfterItWasRead) {
    const std::string path = makeRecording(documents() + "/earlier.mp3", 1.5);
    const std::string other = makeRecording(documents() + "/other.mp3", 1);
    load(path);
    // Read and backed up; recording begins once the main thread hears of it.
    DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(30));
    std::filesystem::rename(other, path);
    const auto otherBytes = fileBytes(path);
    navigation->pushViewController(recording, true);
    driver.settle();
    ASSERT_TRUE(
        RunLoop::main().runUntil([this] { return recording->recordingState != RecordingState::idle; }, 30));
    // A recording that began would have put its frames into the other file by now.
    if (recording->recordingState == RecordingState::recording) record(1);
    EXPECT_EQ(recording->recordingState, RecordingState::stopped);
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->message);
    EXPECT_EQ(*alert->message,
              "The recording could not start: earlier.mp3 was replaced by another file while "
              "it was being recorded; that file is left as it is");
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    EXPECT_EQ(fileBytes(path), otherBytes);
}

// Leaving before a continuation began: nothing starts later, and the file stays byte for byte.
TEST_F(RecordingScreenConcurrencyTest, LeavingBeforeAContinuationBeganLeavesItsFileAsItWas) {
    const std::string path = makeRecording(documents() + "/earlier.mp3", 3);
    // A cut-off frame at its end, which a continuation cuts away before it appends.
    std::ofstream(path, std::ios::app | std::ios::binary) << std::string("\xff\xf3\x64\xc4torn", 8);
    const auto earlier = fileBytes(path);
    load(path);
    recording->viewWillDisappear(false);
    EXPECT_EQ(recording->recordingState, RecordingState::stopped);
    DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(30));
    driver.settle();
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().isStarting());
    EXPECT_EQ(fileBytes(path), earlier);
}

// Four short stretches of 0.35 s: the clock shows the 1.4 s recorded, not the 0 whole seconds of each
// stretch. (Every resume starts a stream of its own, slow under ThreadSanitizer; the view model's test
// takes ten stretches on the manual clock alone.)
TEST_F(RecordingScreenConcurrencyTest, TheClockShowsTheTimeRecordedAcrossShortPauses) {
    open();
    for (int stretch = 0; stretch < 4; ++stretch) {
        if (stretch > 0) {
            ASSERT_TRUE(tapResuming());
        }
        record(0.35);
        ASSERT_TRUE(tapEndingCapture("recording.recordButton"));
        time.advance(1);
    }
    EXPECT_EQ(text("recording.timeLabel"), "00:00:01");
    ASSERT_TRUE(tapEndingCapture("recording.stopButton"));
    EXPECT_EQ(tone.framesHandedOut(), 4u * 5600u);
}

TEST_F(RecordingScreenConcurrencyTest, AnInterruptionPausesCaptureAndTheMeterWhileTheScreenGoesOn) {
    open();
    record(1);
    tone.endWhenCaughtUp();
    NSNotificationCenter::defaultCenter().postNotificationName(
        AVAudioSessionInterruptionNotification, &AudioSession::sharedInstance(),
        {{AVAudioSessionInterruptionTypeKey, static_cast<unsigned>(AudioSessionInterruptionType::began)}});
    tone.keepGoing();
    EXPECT_FALSE(VQMp3RecordingClient::sharedClient().recorder().isRecording());
    EXPECT_FALSE(recording->mp3WaveMeterTimer);
    time.advance(1);
    EXPECT_EQ(text("recording.timeLabel"), "00:00:02");
    EXPECT_EQ(text("recording.pauseLabel"), "Pause");
    ASSERT_TRUE(driver.tap("recording.recordButton"));
    EXPECT_EQ(recording->recordingState, RecordingState::paused);
    EXPECT_EQ(text("recording.pauseLabel"), "Record");
}

// A steady tone stays at its running peak, and the live view is handed the meter's value as it is (0.98:
// a short line), not one minus it.
TEST_F(RecordingScreenConcurrencyTest, TheLiveWaveformIsFedTheMeterValue) {
    open();
    record(0.5);
    const auto samples = recording->waveformView->samples();
    ASSERT_GE(samples.size(), 50u);
    for (float sample : samples)
        EXPECT_NEAR(sample, 0.98f, 1e-4);
}

} // namespace
