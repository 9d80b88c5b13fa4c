/*
 * Fixture helpers that drive the recording screen through the screen driver on the manual clock.
 * SetUp feeds the screen from the clocked tone, and each helper then waits on the main run loop
 * until the screen's state settles. Taps that end capture are wrapped in endWhenCaughtUp and
 * keepGoing on the tone, so the frames handed out match the time advanced exactly.
 */
#include "recording/RecordingScreenTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboard.h"
#include "recording/RecordingScene.h"
#include "recording/VQMp3RecordingClient.h"

void RecordingScreenTest::SetUp() {
    DataFolderTest::SetUp();
    // The static initialiser runs once per process, so the scene is registered only once however
    // many tests run.
    static const bool registered = [] {
        registerRecordingScene();
        return true;
    }();
    (void)registered;
    useInput(tone.factory());
    navigation = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
    driver.show(navigation);
}

void RecordingScreenTest::TearDown() {
    // Whatever the test left running ends before the screens go.
    tone.endWhenCaughtUp();
    VQMp3RecordingClient::sharedClient().stop();
}

std::shared_ptr<RecordingVC> RecordingScreenTest::load(const std::optional<std::string>& continuing) {
    recording = std::dynamic_pointer_cast<RecordingVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("RecordingVC"));
    // These are set before loadViewIfNeeded, which begins reading a continued file.
    recording->isContRecord = continuing.has_value();
    recording->contFileName = continuing.value_or("");
    // A weak pointer, so the fixture's reloads member keeps the counter alive.
    recording->delegate = std::weak_ptr<ReloadData>(reloads);
    recording->loadViewIfNeeded();
    return recording;
}

std::shared_ptr<RecordingVC> RecordingScreenTest::open(const std::optional<std::string>& continuing) {
    load(continuing);
    navigation->pushViewController(recording, true);
    driver.settle();
    // Leaving idle covers both a start and a refusal; EXPECT rather than ASSERT lets failure cases
    // go on to inspect the alert.
    EXPECT_TRUE(
        RunLoop::main().runUntil([this] { return recording->recordingState != RecordingState::idle; }, 30));
    driver.settle();
    return recording;
}

testing::AssertionResult RecordingScreenTest::tapResuming() {
    auto tapped = driver.tap("recording.recordButton");
    if (!tapped) return tapped;
    if (!RunLoop::main().runUntil([this] { return recording->recordingState == RecordingState::recording; },
                                  30))
        return testing::AssertionFailure() << "recording did not begin again";
    driver.settle();
    return testing::AssertionSuccess();
}

void RecordingScreenTest::record(double seconds) {
    time.advance(seconds);
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return tone.caughtUp(); }, 10));
}

testing::AssertionResult RecordingScreenTest::tapEndingCapture(const std::string& key) {
    tone.endWhenCaughtUp();
    auto tapped = driver.tap(key);
    tone.keepGoing();
    return tapped;
}

testing::AssertionResult RecordingScreenTest::backAndAnswer(const std::string& button) {
    tone.endWhenCaughtUp();
    auto tapped = driver.back();
    tone.keepGoing();
    if (!tapped) return tapped;
    // The alert shows only after 0.05 s, so the clock must move before it can be answered.
    time.advance(0.05);
    driver.settle();
    return driver.tapAlertButton(button);
}

std::string RecordingScreenTest::text(const std::string& identifier) const {
    auto label = driver.find<UILabel>(identifier);
    // A placeholder instead of an empty string makes a missing label show in the failure message.
    return label ? label->text : "(no " + identifier + ")";
}

std::shared_ptr<UIViewController> RecordingScreenTest::topScreen() const {
    return navigation->topViewController();
}

std::size_t decodedLengthOfStream(std::size_t capturedFrames) {
    // This is ceil((n + 576) / 576), the captured frames plus one frame of encoder delay, rounded
    // up; for n = 16000 it is 17151 / 576 = 29.
    const std::size_t framesWithDelay = (capturedFrames + mpegFrame + mpegFrame - 1) / mpegFrame;
    // One more frame for the flush: (29 + 1) * 576 = 17280 decoded frames.
    return (framesWithDelay + 1) * mpegFrame;
}
