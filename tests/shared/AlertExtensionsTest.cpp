/*
 * Tests the alert and permission helpers through a ScreenDriver, which shows the home controller,
 * settles the main queue, types into fields and taps alert buttons. The tests cover two-button
 * confirm alerts, one-button and text-field prompts, and the microphone-denied alert with its
 * Settings button. They also check that a permission answer given on another thread is delivered
 * on the main queue, and that the advertiser tracking flag follows the authorization status. Some
 * tests replace the PermissionPrompt asker with a lambda that captures their locals, so TearDown
 * clears it afterwards.
 */
#include "shared/AlertExtensions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/AppEventsSettings.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/uikit/UIApplication.h"
#include "shared/PermissionExtensions.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

class AlertExtensionsTest : public DataFolderTest {
  protected:
    // The asker is cleared so that a later test never calls a lambda holding a finished test's
    // locals.
    void TearDown() override { PermissionPrompt::setAsker({}); }
    ScreenDriver driver;
    std::shared_ptr<UIViewController> home = std::make_shared<UIViewController>();
};

struct ButtonCase {
    const char* button;
    bool answer;
};

TEST_F(AlertExtensionsTest, TwoButtonAlertAnswersOnceOnTheMainThreadAfterTheCallerReturns) {
    // OK must answer true and Cancel false, each in its own pass with a fresh alert.
    for (const auto& [button, answer] : {ButtonCase{"OK", true}, ButtonCase{"Cancel", false}}) {
        SCOPED_TRACE(button);
        driver.show(home);
        std::vector<bool> answers;
        bool onMainThread = false;
        // The completion records every answer and the thread it ran on, so the test can prove
        // there was exactly one call and that it ran on the main thread.
        simpleAlertWithActionWithTitle(home, "Sign out", "Sign out of Box?", "OK", "Cancel",
                                       [&](bool confirmed) {
                                           answers.push_back(confirmed);
                                           onMainThread = RunLoop::main().isMainThread();
                                       });
        EXPECT_FALSE(driver.alert()) << "the alert comes on a later turn of the main queue";
        driver.settle();
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(*driver.alert()->alertTitle, "Sign out");
        EXPECT_EQ(driver.alert()->actions().size(), 2u);
        ASSERT_TRUE(driver.tapAlertButton(button));
        EXPECT_EQ(answers, std::vector<bool>{answer});
        EXPECT_TRUE(onMainThread);
        EXPECT_FALSE(driver.alert()) << "the alert closes itself";
    }
}

TEST_F(AlertExtensionsTest, AbsentOrEmptyCancelTitleGivesOneButtonAndAbsentCompletionOnlyCloses) {
    // An absent cancel title and an empty one must both give a single button, and a null
    // completion only closes the alert.
    driver.show(home);
    for (const std::optional<std::string>& cancel :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        simpleAlertWithActionWithTitle(home, "Done", "Saved", "OK", cancel, nullptr);
        driver.settle();
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alert()->actions().size(), 1u);
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        EXPECT_FALSE(driver.alert());
    }
}

TEST_F(AlertExtensionsTest, TextPromptWithoutCancelAlwaysHandsOverTheTextEvenWhenEmpty) {
    driver.show(home);
    std::vector<std::string> texts;
    // With no cancel button, OK on an untouched field hands over the empty string.
    showAlertWithTextFieldWithTitle(home, "New Folder", "Name it", "Folder name", false,
                                    [&](const std::string& text) { texts.push_back(text); });
    driver.settle();
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->actions().size(), 1u);
    // Capture starts before the first OK tap, so the final check covers everything printed from
    // that tap through the Cancel.
    ConsoleCapture console;
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(texts, std::vector<std::string>{""});

    showAlertWithTextFieldWithTitle(home, "New Folder", "Name it", "Folder name", true,
                                    [&](const std::string& text) { texts.push_back(text); });
    driver.settle();
    // The typed text is discarded because Cancel is tapped instead of OK.
    ASSERT_TRUE(driver.type("Folder name", "Interviews"));
    ASSERT_TRUE(driver.tapAlertButton("Cancel"));
    EXPECT_EQ(texts.size(), 1u) << "Cancel hands nothing over";
    EXPECT_TRUE(console.contains("User entered: "));
}

// The road the home screen takes before it opens the recording screen.
void microphoneRoad(const std::shared_ptr<UIViewController>& home, bool& opened) {
    // A granted permission opens at once and a denied one shows the alert. An undetermined
    // permission asks first, then routes the answer through requestMicrophoneAccessResult before
    // deciding.
    switch (MicrophonePermission::recordPermission()) {
    case AVAudioSessionRecordPermission::granted:
        opened = true;
        break;
    case AVAudioSessionRecordPermission::undetermined:
        // opened is captured by reference, so it must outlive the callback; the tests keep it
        // alive through settle.
        MicrophonePermission::requestRecordPermission([home, &opened](bool granted) {
            requestMicrophoneAccessResult(granted, [home, &opened](bool allowed) {
                if (allowed)
                    opened = true;
                else
                    showMicrophoneDeniedAlert(home);
            });
        });
        break;
    default:
        showMicrophoneDeniedAlert(home);
        break;
    }
}

TEST_F(AlertExtensionsTest, MicrophoneRefusedShowsTheDeniedAlertWhoseSettingsButtonOpensTheSettings) {
    driver.show(home);
    int questions = 0;
    // Counts the questions and refuses each one, so the test can prove that the second road asks
    // nobody.
    PermissionPrompt::setAsker([&](const std::string&, PermissionPrompt::Answer answer) {
        ++questions;
        answer(false);
    });
    bool opened = false;
    microphoneRoad(home, opened);
    driver.settle();
    EXPECT_FALSE(opened);
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(*driver.alert()->alertTitle, "Microphone Access Needed");
    EXPECT_EQ(*driver.alert()->message, "Please enable microphone access in Settings to record audio.");
    ASSERT_EQ(driver.alert()->actions().size(), 2u);
    EXPECT_EQ(driver.alert()->actions()[0]->title, "Cancel");
    // Cancel is the first action and uses the cancel style; Open Settings must open the settings
    // URL exactly once.
    EXPECT_EQ(driver.alert()->actions()[0]->style, UIAlertActionStyle::cancel);
    ASSERT_TRUE(driver.tapAlertButton("Open Settings"));
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs()[0].absoluteString(),
              UIApplicationOpenSettingsURLString);

    // The answer is kept: the next road asks nobody and goes straight to the alert.
    EXPECT_EQ(MicrophonePermission::recordPermission(), AVAudioSessionRecordPermission::denied);
    microphoneRoad(home, opened);
    driver.settle();
    // A single question after two roads shows that the second road relied on the stored denial.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(driver.alert());
}

TEST_F(AlertExtensionsTest, SettingsThatCannotBeOpenedOnlyCloseTheAlert) {
    driver.show(home);
    // Only https can be opened here, so the settings URL is refused and the tap only dismisses the
    // alert.
    UIApplication::sharedApplication().setOpenableSchemes({"https"});
    showMicrophoneDeniedAlert(home);
    // No settle is needed here, because the tap succeeds right after the helper is called.
    ASSERT_TRUE(driver.tapAlertButton("Open Settings"));
    EXPECT_FALSE(driver.alert());
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}

TEST(PermissionAnswerConcurrencyTest, AnswerFromAnotherThreadArrivesOnTheMainQueue) {
    bool onMain = false;
    int calls = 0;
    std::thread audioThread([&] {
        requestMicrophoneAccessResult(true, [&](bool granted) {
            onMain = RunLoop::main().isMainThread();
            // A false answer would add 100, so a total of 1 proves exactly one call, carrying
            // true.
            calls += granted ? 1 : 100;
        });
    });
    // The thread is joined before the main loop runs, so the callback can only run while runUntil
    // pumps the main loop.
    audioThread.join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, 5));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
}

TEST_F(AlertExtensionsTest, TrackingFlagFollowsOnlyTheAuthorizedStatus) {
    for (const auto& [status, enabled] :
         std::vector<std::pair<unsigned, bool>>{{3, true}, {2, false}, {1, false}, {0, false}}) {
        // The flag starts at the opposite value so that each case proves a change.
        AppEventsSettings::sharedSettings().setAdvertiserTrackingEnabled(!enabled);
        applyTrackingAuthorization(status);
        // runPending lets any work queued on the main loop finish before the flag is read.
        RunLoop::main().runPending();
        EXPECT_EQ(AppEventsSettings::sharedSettings().isAdvertiserTrackingEnabled(), enabled) << status;
    }
}

} // namespace
