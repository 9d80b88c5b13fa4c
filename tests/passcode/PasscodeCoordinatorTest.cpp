#include "passcode/PasscodeTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/security/PasswordHash.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "recording/FileSizeLimit.h"
#include "shared/SettingsKeys.h"
#include "support/ConsoleCapture.h"
#include "support/RefusedKeychain.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// A screen that starts flows, as the settings screen does, and writes down what it heard.
struct FlowScreen {
    std::vector<bool> heard;
};

std::string protectionSetting() {
    return NSUserDefaults::standardUserDefaults()
        .stringForKey(SettingsKey::passcodeProtectionEnabled)
        .value_or("(none)");
}

PasscodeCompletion completionFor(const std::shared_ptr<FlowScreen>& screen) {
    return PasscodeCompletion(screen,
                              std::function<void(FlowScreen&, bool)>([](FlowScreen& receiver, bool success) {
                                  receiver.heard.push_back(success);
                              }));
}

TEST_F(PasscodeTest, GoingToTheBackgroundRaisesTheLockAboveEverythingAndOnlyTheRightCodeLetsGo) {
    protectWith("2580");
    auto alert =
        UIAlertController::alertControllerWithTitle("Upload", "Uploading...", UIAlertControllerStyle::alert);
    mainScreen->presentViewController(alert, false);
    auto older =
        std::make_shared<UIAlertView>("Error", "Server is not Reachable",
                                      std::weak_ptr<UIAlertViewDelegate>(), "OK", std::vector<std::string>{});
    older->show();
    driver->settle();

    UIApplication::sharedApplication().enterBackground();
    driver->settle();
    auto lock = lockScreen();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->passcodeType, PasscodeType::lock);
    EXPECT_EQ(UIApplication::sharedApplication().windows().back(), coordinator->passcodeWindow());
    EXPECT_EQ(coordinator->passcodeWindow()->windowLevel, UIWindowLevelAlert + 1);
    EXPECT_NE(UIApplication::sharedApplication().keyWindow(), coordinator->passcodeWindow())
        << "never made key";
    const std::string screen = driver->screenText();
    EXPECT_EQ(screen.find("alert \"Upload\""), std::string::npos) << "the lock covers the screen's alert\n"
                                                                  << screen;
    EXPECT_NE(screen.find("-- window level 2001 (passcode.window) --\n== Passcode ==\n"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Server is not Reachable"), std::string::npos) << "the lock covers the older alert";
    EXPECT_EQ(instruction(), "Enter Passcode");
    EXPECT_EQ(cancelOrDelete(), "") << "the lock offers no way out";

    UIApplication::sharedApplication().enterForeground();
    driver->settle();
    EXPECT_EQ(lockScreen(), lock) << "coming back shows the same lock, not a second one";

    enter("1111");
    EXPECT_TRUE(shook());
    EXPECT_EQ(lockScreen(), lock);
    EXPECT_EQ(instruction(), "Enter Passcode");
    EXPECT_EQ(lock->passcodeEntryViewsContainerView->accessibilityLabel, "0 of 4 digits entered");

    enter("2580");
    EXPECT_FALSE(lockScreen());
    EXPECT_FALSE(coordinator->passcodePresented());
    EXPECT_EQ(driver->alert(), alert) << "the screen below is as it was";
}

TEST_F(PasscodeTest, ALaunchShowsTheLockOnlyWithProtectionOn) {
    coordinator->activatePasscodeProtection();
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidFinishLaunchingNotification);
    EXPECT_FALSE(lockScreen()) << "protection off: nothing observed";

    protectWith("1234");
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidFinishLaunchingNotification);
    ASSERT_TRUE(lockScreen());
    EXPECT_EQ(lockScreen()->passcodeType, PasscodeType::lock);
}

TEST_F(PasscodeTest, ProtectionOnWithNoUsablePasscodeStoredStillLocksAndSaysWhy) {
    const std::string hugeRounds = [] {
        std::string record = *PasswordHash::makeRecord("1234");
        const auto first = record.find('$') + 1;
        return record.replace(first, record.find('$', first) - first, "10000000");
    }();
    // A hand-edited or damaged keychain: a passcode nobody could type counts as none, and only the user's
    // own settings flow turns protection off.
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>("1234"), std::optional<std::string>(""),
          std::optional<std::string>("pbkdf2-sha256$garbage"), std::optional(hugeRounds)}) {
        if (stored) {
            ASSERT_TRUE(Keychain::shared().setString(*stored, "PasscodeKey"));
        }
        NSUserDefaults::standardUserDefaults().setString("YES", SettingsKey::passcodeProtectionEnabled);
        coordinator->activatePasscodeProtection();
        EXPECT_EQ(protectionSetting(), "YES") << stored.value_or("(none)");
        UIApplication::sharedApplication().enterBackground();
        ASSERT_TRUE(lockScreen()) << stored.value_or("(none)");
        ASSERT_TRUE(lockScreen()->lblNotice);
        EXPECT_EQ(lockScreen()->lblNotice->text,
                  "The passcode cannot be checked: no usable passcode is stored in " +
                      Keychain::shared().filePath() + ".");
        enter("1234");
        EXPECT_TRUE(lockScreen()) << "no entry passes it";
        coordinator->dismissLockScreen();
        UIApplication::sharedApplication().enterForeground();
        coordinator->dismissLockScreen();
    }
}

TEST_F(PasscodeTest, AStoredDurationOutOfRangeCountsAsNone) {
    protectWith("1234");
    for (const char* stored : {"9223372036854775807", "-9223372036854775808", "-5", "527041", "1e3", "x"}) {
        ASSERT_TRUE(Keychain::shared().setString(stored, "PasscodeInactivityDuration"));
        EXPECT_EQ(coordinator->getPasscodeInactivityDurationInMinutes(), 0) << stored;
        coordinator->stopTrackingInactivity();
        time.advance(120);
        coordinator->startTrackingInactivity(); // the end lies before the start
        EXPECT_TRUE(coordinator->shouldLock()) << stored;
    }
    ASSERT_TRUE(Keychain::shared().setString("527040", "PasscodeInactivityDuration"));
    EXPECT_EQ(coordinator->getPasscodeInactivityDurationInMinutes(), 527040) << "a year is kept";
}

TEST_F(PasscodeTest, ANewPasscodeTheKeychainRefusesIsSaidAndProtectionStaysOff) {
    refuseKeychainSaves();

    auto settings = std::make_shared<FlowScreen>();
    coordinator->setupNewPasscodeWithCompletion(completionFor(settings));
    driver->settle();
    ConsoleCapture console;
    enter("2468");
    enter("2468");
    auto alert = driver->alert();
    ASSERT_TRUE(alert) << driver->screenText();
    EXPECT_EQ(alert->alertTitle, "Passcode Not Saved");
    EXPECT_TRUE(settings->heard.empty()) << "the flow waits for the alert";
    EXPECT_TRUE(console.contains("The passcode could not be stored in the keychain"));
    ASSERT_TRUE(driver->tapAlertButton("OK"));
    EXPECT_EQ(settings->heard, std::vector<bool>{false});
    EXPECT_FALSE(lockScreen());
    EXPECT_EQ(protectionSetting(), "(none)");
    EXPECT_FALSE(coordinator->isPasscodeCorrect("2468")) << "not even in memory for the rest of the run";
}

TEST_F(PasscodeTest, SetUpAsksTwiceStoresAHashAndTurnsProtectionOn) {
    auto settings = std::make_shared<FlowScreen>();
    coordinator->setupNewPasscodeWithCompletion(completionFor(settings));
    driver->settle();
    EXPECT_EQ(instruction(), "Enter your new Passcode");
    EXPECT_EQ(cancelOrDelete(), "Cancel");

    enter("1234");
    EXPECT_EQ(instruction(), "Re-enter your new Passcode");
    enter("1235");
    EXPECT_TRUE(shook());
    EXPECT_EQ(instruction(), "Enter your new Passcode") << "the first entry is forgotten";
    enter("1235");
    enter("1235");

    EXPECT_EQ(settings->heard, std::vector<bool>{true});
    EXPECT_FALSE(lockScreen());
    EXPECT_EQ(protectionSetting(), "YES");
    const auto stored = Keychain::shared().stringForAccount("PasscodeKey");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("1235"), std::string::npos) << "never the digits";
    EXPECT_TRUE(coordinator->isPasscodeCorrect("1235"));
    EXPECT_FALSE(coordinator->isPasscodeCorrect("1234"));
    EXPECT_EQ(coordinator->getPasscodeInactivityDurationInMinutes(), 0);

    UIApplication::sharedApplication().enterBackground();
    EXPECT_TRUE(lockScreen()) << "protection is on and observed";
    UIApplication::sharedApplication().enterForeground();
}

TEST_F(PasscodeTest, CancellingASetUpLeavesProtectionOffAndThePasscodeAsItWas) {
    auto settings = std::make_shared<FlowScreen>();
    coordinator->setupNewPasscodeWithCompletion(completionFor(settings));
    driver->settle();
    enter("1234");
    EXPECT_EQ(cancelOrDelete(), "Cancel");
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_EQ(settings->heard, std::vector<bool>{false});
    EXPECT_FALSE(lockScreen());
    EXPECT_EQ(protectionSetting(), "(none)");
    EXPECT_FALSE(Keychain::shared().stringForAccount("PasscodeKey"));
}

TEST_F(PasscodeTest, AChangeAsksForTheOldPasscodeFirstAndStoresNothingUntilTheEnd) {
    protectWith("1111");
    auto settings = std::make_shared<FlowScreen>();
    coordinator->changePasscodeWithCompletion(completionFor(settings));
    driver->settle();
    EXPECT_EQ(instruction(), "Enter your old Passcode");

    enter("2222");
    EXPECT_TRUE(shook());
    EXPECT_EQ(instruction(), "Enter your old Passcode");
    enter("1111");
    EXPECT_EQ(instruction(), "Enter your new Passcode");
    EXPECT_TRUE(coordinator->isPasscodeCorrect("1111")) << "nothing stored yet";
    enter("3333");
    enter("3333");

    EXPECT_EQ(settings->heard, std::vector<bool>{true});
    EXPECT_TRUE(coordinator->isPasscodeCorrect("3333"));
    EXPECT_FALSE(coordinator->isPasscodeCorrect("1111"));
    EXPECT_EQ(protectionSetting(), "YES");
}

TEST_F(PasscodeTest, DisablingVerifiesFirstAndACancelKeepsProtectionOn) {
    protectWith("4321");
    auto settings = std::make_shared<FlowScreen>();
    coordinator->disablePasscodeProtectionWithCompletion(completionFor(settings));
    driver->settle();
    EXPECT_EQ(lockScreen()->passcodeType, PasscodeType::verify);
    EXPECT_EQ(cancelOrDelete(), "Cancel");
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_EQ(settings->heard, std::vector<bool>{false});
    EXPECT_EQ(protectionSetting(), "YES");

    coordinator->disablePasscodeProtectionWithCompletion(completionFor(settings));
    driver->settle();
    enter("4321");
    EXPECT_EQ(settings->heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(protectionSetting(), "NO");
    UIApplication::sharedApplication().enterBackground();
    EXPECT_FALSE(lockScreen()) << "nothing observed any more";
    UIApplication::sharedApplication().enterForeground();
}

TEST_F(PasscodeTest, ACompletionWhoseScreenIsGoneIsNotCalledButTheFlowStillEnds) {
    protectWith("4321");
    bool called = false;
    auto settings = std::make_shared<FlowScreen>();
    coordinator->disablePasscodeProtectionWithCompletion(PasscodeCompletion(
        settings, std::function<void(FlowScreen&, bool)>([&called](FlowScreen&, bool) { called = true; })));
    driver->settle();
    settings.reset();
    enter("4321");
    EXPECT_FALSE(called);
    EXPECT_EQ(protectionSetting(), "NO");
    EXPECT_FALSE(lockScreen());
}

TEST_F(PasscodeTest, TheBackgroundReplacesAFlowWithTheLockAndASetUpCompletionWaitsForACancel) {
    protectWith("1111");
    auto settings = std::make_shared<FlowScreen>();
    coordinator->changePasscodeWithCompletion(completionFor(settings));
    driver->settle();
    UIApplication::sharedApplication().enterBackground();
    driver->settle();
    EXPECT_EQ(lockScreen()->passcodeType, PasscodeType::lock);
    UIApplication::sharedApplication().enterForeground();
    enter("1111");
    EXPECT_FALSE(lockScreen());
    EXPECT_TRUE(settings->heard.empty());

    coordinator->disablePasscodeProtectionWithCompletion({});
    driver->settle();
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_EQ(settings->heard, std::vector<bool>{false}) << "the next Cancel of any flow reaches it";
}

TEST_F(PasscodeTest, ShouldLockFollowsTheInactivityOnTheClock) {
    struct Case {
        std::int64_t duration;
        double minutesAway; // from the start of the inactivity to its end; negative: the end came first
        bool protection;
        bool presented;
        bool locks;
    };
    const Case cases[] = {
        {5, 10, true, false, true},   {5, 3, true, false, false},    {5, 5, true, false, true},
        {5, -2, true, false, true},   {5, -0.5, true, false, false}, {0, 0.5, true, false, true},
        {0, -0.5, true, false, true}, {5, 10, true, true, false},    {0, 10, false, false, false},
    };
    for (const auto& item : cases) {
        NSUserDefaults::standardUserDefaults().setString(item.protection ? "YES" : "NO",
                                                         SettingsKey::passcodeProtectionEnabled);
        coordinator->setPasscodeInactivityDurationInMinutes(item.duration);
        if (item.minutesAway >= 0) {
            coordinator->startTrackingInactivity();
            time.advance(item.minutesAway * 60);
            coordinator->stopTrackingInactivity();
        } else {
            coordinator->stopTrackingInactivity();
            time.advance(-item.minutesAway * 60);
            coordinator->startTrackingInactivity();
        }
        if (item.presented) coordinator->presentLockScreenWithPasscodeType(PasscodeType::verify);
        EXPECT_EQ(coordinator->shouldLock(), item.locks)
            << "D " << item.duration << ", " << item.minutesAway << " min, presented " << item.presented;
        coordinator->dismissLockScreen();
    }
}

TEST_F(PasscodeTest, WithADurationTheLockWaitsForThatLongAway) {
    protectWith("1234");
    coordinator->setPasscodeInactivityDurationInMinutes(5);
    coordinator->stopTrackingInactivity();
    UIApplication::sharedApplication().enterBackground();
    EXPECT_FALSE(lockScreen()) << "just back from the last return";
    time.advance(4 * 60);
    UIApplication::sharedApplication().enterForeground();
    EXPECT_FALSE(lockScreen()) << "four minutes away";

    UIApplication::sharedApplication().enterBackground();
    time.advance(6 * 60);
    UIApplication::sharedApplication().enterForeground();
    EXPECT_TRUE(lockScreen()) << "six minutes away";
}

} // namespace

namespace file_size_limit {

// Under a file-size limit (as on a full disk) a change, a turn-off and a first set of the passcode are each
// told and change nothing: after the background the code that opens the lock is the one on disk.
TEST_F(PasscodeTest, WhatCannotBeSavedIsToldAndTheCodeOnDiskOpens) {
    protectWith("2580");
    const std::string keychainFile = Keychain::shared().filePath();
    const std::string onDisk = readTextFile(keychainFile);
    const auto backgroundAndForeground = [] {
        UIApplication::sharedApplication().enterBackground();
        UIApplication::sharedApplication().enterForeground();
    };
    // The alert that says the change was not saved, answered.
    const auto told = [this](const std::string& title, const std::string& button) {
        auto alert = driver->alert();
        if (!alert) return testing::AssertionFailure() << "no alert\n" << driver->screenText();
        if (alert->alertTitle != title)
            return testing::AssertionFailure() << "the alert " << alert->alertTitle.value_or("(none)");
        return driver->tapAlertButton(button);
    };
    {
        FileSizeLimit limit(16);
        coordinator->changePasscodeWithCompletion({});
        driver->settle();
        enter("2580");
        enter("1111");
        enter("1111");
        ASSERT_TRUE(told("Passcode Not Saved", "OK"));
        backgroundAndForeground();
        enter("1111");
        EXPECT_TRUE(lockScreen()) << "the code that was not saved does not open it";
        enter("2580");
        EXPECT_FALSE(lockScreen()) << "the code on disk does";

        coordinator->disablePasscodeProtectionWithCompletion({});
        driver->settle();
        enter("2580");
        ASSERT_TRUE(told("Passcode Lock Not Saved", "Ok"));
        backgroundAndForeground();
        ASSERT_TRUE(lockScreen()) << "the lock is still on";
        enter("2580");
        EXPECT_FALSE(lockScreen());
    }
    EXPECT_EQ(readTextFile(keychainFile), onDisk);

    ASSERT_TRUE(Keychain::shared().removeAccount("PasscodeKey"));
    ASSERT_TRUE(coordinator->togglePasscodeProtection(false));
    {
        FileSizeLimit limit(16);
        coordinator->setupNewPasscodeWithCompletion({});
        driver->settle();
        enter("1111");
        enter("1111");
        ASSERT_TRUE(told("Passcode Not Saved", "OK"));
        backgroundAndForeground();
        EXPECT_FALSE(lockScreen()) << "no passcode is on disk, and none is asked for";
        EXPECT_FALSE(coordinator->isPasscodeCorrect("1111"));
        EXPECT_FALSE(coordinator->hasStoredPasscode());
    }
}

} // namespace file_size_limit
