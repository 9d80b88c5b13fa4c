/*
 * Tests the lock screen's own behaviour: the bottom-right button, the 0.1 s delayed check and how
 * digits, deletes and cancels act while it waits, the shake on a wrong entry, the keypad geometry
 * for each idiom, and the styling taken from the coordinator. Each test asks the coordinator to
 * present a screen and lets the driver settle. It then taps buttons by identifier or title and
 * reads fields of lockScreen(). The test that changes the device idiom puts it back to phone at
 * the end.
 */
#include "passcode/PasscodeTestSupport.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

#include <gtest/gtest.h>

namespace {

TEST_F(PasscodeTest, TheBottomRightButtonFollowsTheDigitsTyped) {
    struct Case {
        PasscodeType type;
        const char* empty; // what it shows with no digit typed
    };
    // The lock type shows nothing with no digits typed, while verify, set-up and change offer
    // Cancel.
    for (const auto& item : {Case{PasscodeType::lock, ""}, Case{PasscodeType::verify, "Cancel"},
                             Case{PasscodeType::setup, "Cancel"}, Case{PasscodeType::change, "Cancel"}}) {
        coordinator->presentLockScreenWithPasscodeType(item.type);
        driver->settle();
        EXPECT_EQ(cancelOrDelete(), item.empty);
        tapDigits("7");
        EXPECT_EQ(cancelOrDelete(), "Delete");
        // After "78", each tap of the button deletes one digit: first to "7", then to "".
        tapDigits("8");
        ASSERT_TRUE(driver->tap("passcode.cancelOrDelete"));
        EXPECT_EQ(lockScreen()->passcodeEntered, "7");
        ASSERT_TRUE(driver->tap("passcode.cancelOrDelete"));
        EXPECT_EQ(lockScreen()->passcodeEntered, "");
        EXPECT_EQ(cancelOrDelete(), item.empty) << "back to no digit";
        // Dismissing lets the next case present a fresh screen.
        coordinator->dismissLockScreen();
    }
}

TEST_F(PasscodeTest, DigitsTypedWhileTheCheckWaitsAreIgnored) {
    protectWith("1234");
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    // After four digits the check is pending, so the fifth tap is dropped and the label stays at
    // "4 of 4".
    tapDigits("12345");
    auto screen = lockScreen();
    EXPECT_EQ(screen->passcodeEntered, "1234");
    EXPECT_EQ(screen->passcodeEntryViewsContainerView->accessibilityLabel, "4 of 4 digits entered");
    // The check then runs on "1234", which matches, and the lock goes.
    time.advance(0.1);
    EXPECT_FALSE(lockScreen()) << "the four digits typed first were checked";
}

TEST_F(PasscodeTest, ADeleteWhileTheCheckWaitsCallsItOff) {
    protectWith("1234");
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    tapDigits("1234");
    // With digits typed, the bottom-right button is titled Delete, so it is tapped by that title.
    ASSERT_TRUE(driver->tap("Delete"));
    EXPECT_EQ(lockScreen()->passcodeEntered, "123");
    // Even after the full 0.1 s, the called-off check neither opens the lock nor shakes.
    time.advance(0.1);
    EXPECT_TRUE(lockScreen()) << "the check of the four digits was called off";
    EXPECT_FALSE(shook()) << "nothing was checked, so nothing is wrong";
    tapDigits("4");
    EXPECT_EQ(lockScreen()->passcodeEntered, "1234") << "digits are taken again";
    time.advance(0.1);
    EXPECT_FALSE(lockScreen());
}

TEST_F(PasscodeTest, ASetUpTakenBackWhileTheCheckWaitsStoresNothing) {
    auto heard = std::make_shared<std::vector<bool>>();
    coordinator->setupNewPasscodeWithCompletion(PasscodeCompletion(
        heard, std::function<void(std::vector<bool>&, bool)>(
                   [](std::vector<bool>& answers, bool success) { answers.push_back(success); })));
    driver->settle();
    // enter() finishes the first entry; the re-entry below is typed without advancing the clock,
    // so its check is left pending.
    enter("5678");
    tapDigits("5678");
    // Four deletes empty the entry, which brings back the Cancel title tapped next.
    for (int deleted = 0; deleted < 4; ++deleted)
        ASSERT_TRUE(driver->tap("Delete"));
    ASSERT_TRUE(driver->tap("Cancel"));
    time.advance(0.1);
    EXPECT_EQ(*heard, std::vector<bool>{false});
    EXPECT_FALSE(coordinator->isPasscodeProtectionOn());
    EXPECT_FALSE(coordinator->hasStoredPasscode());
    EXPECT_FALSE(coordinator->isPasscodeCorrect("5678"));
    // The three digits left after the first delete must not have become a passcode either.
    EXPECT_FALSE(coordinator->isPasscodeCorrect("567")) << "never a three-digit passcode";
    UIApplication::sharedApplication().enterBackground();
    // Going to the background with no passcode stored shows no lock.
    EXPECT_FALSE(lockScreen()) << "nothing turned protection on";
    UIApplication::sharedApplication().enterForeground();
}

TEST_F(PasscodeTest, AWrongEntryShakesTheDotRowFromTheLeftWithShrinkingSteps) {
    protectWith("1234");
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    auto screen = lockScreen();
    // The centre is taken before the wrong entry, as the point the shake moves around.
    const CGPoint centre = screen->passcodeEntryViewsContainerView->center();
    enter("4321");
    const auto* shake =
        screen->passcodeEntryViewsContainerView->layer().animationForKey<CAKeyframeAnimation>("position");
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->duration, 0.75);
    // Each offset is the one before times -0.7, starting 30 to the left: -30, 21, -14.7, 10.29 and
    // so on, eight in all.
    const double offsets[] = {-30, 21, -14.7, 10.29, -7.203, 5.0421, -3.52947, 2.470629};
    ASSERT_EQ(shake->values.size(), std::size(offsets));
    for (std::size_t index = 0; index < std::size(offsets); ++index) {
        EXPECT_NEAR(shake->values[index].x - centre.x, offsets[index], 1e-9) << index;
        EXPECT_EQ(shake->values[index].y, centre.y);
    }
    // The dots are cleared by the time the row shakes.
    for (const auto& dot : screen->passcodeEntryViews)
        EXPECT_FALSE(dot->isFilled()) << "the empty row shakes";
}

TEST_F(PasscodeTest, TheKeypadIsLaidOutByTheIdiom) {
    struct Case {
        UIUserInterfaceIdiom idiom;
        CGFloat size;
        // firstRow is in button sides, so the top row sits size × firstRow above the screen's
        // middle.
        CGFloat firstRow; // above the middle, in button sides
    };
    const CGRect screenBounds = UIScreen::mainScreen().bounds();
    for (const auto& item :
         {Case{UIUserInterfaceIdiom::phone, 65, 1}, Case{UIUserInterfaceIdiom::pad, 80, 2}}) {
        UIDevice::currentDevice().setUserInterfaceIdiom(item.idiom);
        coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
        driver->settle();
        auto screen = lockScreen();
        const CGFloat size = item.size;
        // Three columns with two 20-point gaps: on a phone, 3 × 65 + 40 = 235, so x1 = width/2 −
        // 117.5 + 0.5 = width/2 − 117.
        const CGFloat x1 = screenBounds.width() / 2 - (3 * size + 40) / 2 + 0.5;
        // On a pad, 2 × 80 puts the top row 160 points above the middle; on a phone it is 65.
        const CGFloat y1 = screenBounds.height() / 2 - item.firstRow * size;
        EXPECT_EQ(screen->passcodeButtonSize, size);
        EXPECT_EQ(screen->passcodeButtons[1]->frame(), CGRectMake(x1, y1, size, size));
        // Columns step by size + 20 and rows by size + 10, so button 9 sits two steps right and
        // two down from button 1.
        EXPECT_EQ(screen->passcodeButtons[9]->frame(),
                  CGRectMake(x1 + 2 * (size + 20), y1 + 2 * (size + 10), size, size));
        // Button 0 sits in the middle column of the fourth row, with Cancel/Delete to its right.
        EXPECT_EQ(screen->passcodeButtons[0]->frame(),
                  CGRectMake(x1 + size + 20, y1 + 3 * (size + 10), size, size));
        EXPECT_EQ(screen->btnCancelOrDelete->frame(),
                  CGRectMake(x1 + 2 * (size + 20), y1 + 3 * (size + 10), size, size));
        // The dot row is 116 wide and sits 40 above the first keypad row, whatever the idiom.
        EXPECT_EQ(screen->passcodeEntryViewsContainerView->frame(),
                  CGRectMake((screenBounds.width() - 116) / 2, y1 - 40, 116, 14));
        // Four 14-point dots with the last at 102 puts each one 34 points after the one before.
        EXPECT_EQ(screen->passcodeEntryViews[3]->frame(), CGRectMake(102, 0, 14, 14));
        EXPECT_EQ(screen->lblInstruction->center(), (CGPoint{screenBounds.width() / 2, y1 - 70}));
        coordinator->dismissLockScreen();
    }
    // The idiom is device-wide state, so it is put back for the tests that follow.
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
}

TEST_F(PasscodeTest, TheScreenTakesItsLookFromTheCoordinator) {
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    EXPECT_FALSE(lockScreen()->logoImageView) << "no logo, no image view";
    EXPECT_FALSE(lockScreen()->backgroundImageView);
    // With no style given, a digit's ring is drawn in black.
    EXPECT_EQ(lockScreen()->passcodeButtons[5]->circle->strokeColor, UIColor::blackColor())
        << "default style";

    auto digits = std::make_shared<PasscodeButtonStyle>();
    digits->lineColor = UIColor::redColor();
    digits->selectedFillColor = UIColor::blueColor();
    auto five = std::make_shared<PasscodeButtonStyle>();
    five->lineColor = UIColor::grayColor();
    auto provider = std::make_shared<PasscodeButtonStyleProvider>();
    provider->addStyle(five, 5);
    // The provider has a style for digit 5 only, so button 4 keeps the default.
    coordinator->setButtonStyleProvider(provider);
    coordinator->logo = UIImage::imageNamed("recorder_normal");
    coordinator->setInstructionsLabelColor(UIColor::redColor());
    // The look is read when a screen is presented, so the changes above show only on this new
    // presentation.
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    auto screen = lockScreen();
    EXPECT_EQ(screen->passcodeButtons[5]->circle->strokeColor, UIColor::grayColor()) << "a digit's own style";
    EXPECT_EQ(screen->passcodeButtons[4]->circle->strokeColor, UIColor::blackColor());
    EXPECT_EQ(screen->lblInstruction->textColor, UIColor::redColor());
    ASSERT_TRUE(screen->logoImageView);
    EXPECT_EQ(screen->logoImageView->frame().size, (CGSize{40, 40}));

    // The all-digits style is added after digit 5's own, and it is this one that button 5 takes.
    provider->addStyle(digits, PasscodeButtonStyleProvider::allDigits);
    coordinator->presentLockScreenWithPasscodeType(PasscodeType::lock);
    driver->settle();
    auto button = lockScreen()->passcodeButtons[5];
    EXPECT_EQ(button->circle->strokeColor, UIColor::redColor()) << "the style for all digits wins";
    EXPECT_EQ(button->tag, 5);
    // Highlighting fills the circle with the selected fill colour; clearing it leaves no fill at
    // all.
    button->setHighlighted(true);
    EXPECT_EQ(button->circle->fillColor, UIColor::blueColor());
    button->setHighlighted(false);
    EXPECT_EQ(button->circle->fillColor, std::nullopt);
}

} // namespace
