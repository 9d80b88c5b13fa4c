/*
 * Tests the way from the home screen into the recording screen: microphone permission that is
 * granted, undetermined or denied, a new recording, "Continue Rec" on an MP3, and recordings that
 * cannot start. The fixture registers the recording scene once per process and makes each test
 * record from a tone driven by the manual clock. Its teardown ends the tone, stops the shared
 * recording client and clears the permission asker, so nothing carries over into the next test.
 */
#include "library/HomeScreenTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionPrompt.h"
#include "recording/RecordingScene.h"
#include "recording/RecordingVC.h"
#include "recording/TestCaptureSources.h"
#include "recording/VQMp3RecordingClient.h"
#include "shared/SettingsKeys.h"
#include "support/AudioFixtures.h"
#include "support/ManualTime.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The record button and "Continue Rec" open the recording screen, which records a tone that follows
// the manual clock.
class HomeRecordingRoadTest : public HomeScreenTest {
  protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        // A function-local static runs its initializer once per process, so the scene is
        // registered once however many tests run.
        static const bool registered = [] {
            registerRecordingScene();
            return true;
        }();
        (void)registered;
        // Every test records from this tone unless it swaps the input, as the refusal test does
        // with a missing input.
        useInput(tone.factory());
    }
    void TearDown() override {
        tone.endWhenCaughtUp();
        VQMp3RecordingClient::sharedClient().stop();
        PermissionPrompt::setAsker({});
    }
    std::shared_ptr<RecordingVC> recordingScreen() const {
        return std::dynamic_pointer_cast<RecordingVC>(navigation->topViewController());
    }
    // The asker records each question and answers at once with `allowed`, so the flow goes on
    // without a real prompt.
    void answerPermissionWith(bool allowed) {
        PermissionPrompt::setAsker(
            [this, allowed](const std::string& question, PermissionPrompt::Answer answer) {
                questions.push_back(question);
                answer(allowed);
            });
    }

    ManualTime time;
    ClockedTone tone;
    std::vector<std::string> questions;
};

TEST_F(HomeRecordingRoadTest, WithTheMicrophoneAllowedTheRecordButtonOpensANewRecording) {
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::granted);
    show();
    ASSERT_TRUE(driver.tap("home.recordButton"));
    auto recording = recordingScreen();
    ASSERT_TRUE(recording);
    EXPECT_FALSE(recording->isContRecord);
    // The home screen is the recording screen's delegate, which is how a save makes it reload its
    // list.
    EXPECT_EQ(recording->delegate.lock(), std::dynamic_pointer_cast<ReloadData>(home));
    EXPECT_EQ(recording->recordingState, RecordingState::recording);

    // A save makes the home screen read the documents folder again.
    time.advance(1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return tone.caughtUp(); }, 10));
    tone.endWhenCaughtUp();
    ASSERT_TRUE(driver.tap("recording.stopButton"));
    EXPECT_EQ(navigation->topViewController(), home);
    // The only row is the new recording's file name without its extension.
    EXPECT_EQ(titlesOfSection(), (std::vector<std::string>{stringByDeletingPathExtension(
                                     lastPathComponent(recording->fileToRecord))}));
}

TEST_F(HomeRecordingRoadTest, AnUndeterminedPermissionIsAskedForAndTheAnswerDecides) {
    // Both answers are tried in turn; the permission and the recorded questions are reset and the
    // screen is shown again for each pass. Exactly one question is asked each time.
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::undetermined);
        questions.clear();
        answerPermissionWith(allowed);
        show();
        ASSERT_TRUE(driver.tap("home.recordButton"));
        EXPECT_EQ(questions.size(), 1u);
        if (allowed) {
            EXPECT_TRUE(recordingScreen());
        } else {
            EXPECT_FALSE(recordingScreen());
            ASSERT_TRUE(driver.alert());
            EXPECT_EQ(driver.alert()->alertTitle, "Microphone Access Needed");
        }
    }
}

TEST_F(HomeRecordingRoadTest, ADeniedPermissionShowsTheAlertThatOffersTheSettings) {
    // With a denied permission, no asker is set, and the alert that appears offers a way to the
    // Settings.
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::denied);
    show();
    ASSERT_TRUE(driver.tap("home.recordButton"));
    EXPECT_FALSE(recordingScreen());
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Microphone Access Needed");
    EXPECT_TRUE(alert->actionTitled("Open Settings"));
}

TEST_F(HomeRecordingRoadTest, ContinueRecOpensTheScreenContinuingAnMp3Recording) {
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::granted);
    // A real MP3 of a sine tone; the upper-case ".MP3" extension is still accepted.
    makeAudioFile(local("Talk.MP3"), "0.3*sin(2*PI*330*t)", 1, 16000, 1, "-c:a libmp3lame -f mp3");
    show();
    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Continue Rec"));
    auto recording = recordingScreen();
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->isContRecord);
    // Both the continued file and the target file are the existing recording, so the new audio is
    // added to it.
    EXPECT_EQ(recording->contFileName, local("Talk.MP3"));
    EXPECT_EQ(recording->fileToRecord, local("Talk.MP3"));
    // Shown at once; recording begins once the file has been read.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return recording->recordingState == RecordingState::recording; }, 30));
}

// Without an input, or on a file that cannot safely be continued, nothing is recorded: the recording screen
// does not open, the alert says why, and the documents folder is as it was.
TEST_F(HomeRecordingRoadTest, ARecordingThatCannotStartOpensNoScreenAndSaysWhy) {
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::granted);
    // The file has an .mp3 name but its content is text, so it passes the name check and fails
    // only once it is read.
    writeTextFile(local("notes.mp3"), "notes, not sound");
    show();

    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Continue Rec"));
    // The file is read off the main thread; the refusal closes the screen and says why.
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return driver.alert() != nullptr; }, 30));
    driver.settle();
    EXPECT_FALSE(recordingScreen());
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Error");
    EXPECT_EQ(alert->message, "The recording could not start: \"notes.mp3\" cannot be continued: it does not "
                              "begin with MP3 audio");
    ASSERT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
    // The refused file is left with its text unchanged.
    EXPECT_EQ(readTextFile(local("notes.mp3")), "notes, not sound");

    // An input that cannot be opened makes even a new recording fail to start.
    useInput(missingInputFactory());
    ASSERT_TRUE(driver.tap("home.recordButton"));
    EXPECT_FALSE(recordingScreen());
    alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Error");
    EXPECT_EQ(alert->message->rfind("The recording could not start: ", 0), 0u) << *alert->message;
    ASSERT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "the new recording's file went again";
    EXPECT_EQ(titlesOfSection(), (std::vector<std::string>{"notes"}));
}

// Only an MP3 file takes a further MP3 stream that players read on; anything else is refused before the
// recording screen opens.
TEST_F(HomeRecordingRoadTest, ContinueRecOnAnythingButARegularMp3FileShowsAnError) {
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::granted);
    // One row has the wrong extension and the other is a folder with an .mp3 name; both rows are
    // tried, so the check does not depend on which of them sorts first.
    writeTextFile(local("notes.m4a"), "x");
    std::filesystem::create_directory(local("Talks.mp3"));
    show();
    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    for (const auto* identifier : {"home.cell.more.0.0", "home.cell.more.0.1"}) {
        ASSERT_TRUE(driver.tap(identifier));
        ASSERT_TRUE(driver.chooseMenuItem("Continue Rec"));
        auto alert = driver.alert();
        ASSERT_TRUE(alert) << identifier;
        EXPECT_EQ(alert->alertTitle, "Error");
        EXPECT_EQ(alert->message, NSLocalizedString("OnlyMp3CanBeContinued"));
        EXPECT_FALSE(recordingScreen());
        // The refusal comes before the recording screen opens, so the continue flag is never set.
        EXPECT_FALSE(home->isContRec);
        ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Ok")));
    }
}

} // namespace
