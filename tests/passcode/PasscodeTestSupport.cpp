/*
 * Shared fixture for the passcode tests. SetUp builds a screen driver and a freshly reset shared
 * coordinator whose date source reads the fixture's manual clock, then shows a titled main screen
 * under any lock window. The helpers tap digit buttons by identifier and advance the clock past
 * the 0.1 s check. They read the lock screen's state only while the coordinator's passcode window
 * is visible. start() resets defaults, keychain and coordinator before posting the launch
 * notification, so the stores read their files again, while storedPasscodeRecord reads the
 * keychain file straight from disk as JSON.
 */
#include "passcode/PasscodeTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIApplication.h"

#include <filesystem>
#include <nlohmann/json.hpp>

std::optional<std::string> storedPasscodeRecord(const std::string& keychainPath) {
    namespace fs = std::filesystem;
    // symlink_status does not follow links, so a link, a folder or a missing path all give none
    // rather than being read.
    if (fs::symlink_status(keychainPath).type() != fs::file_type::regular) return std::nullopt;
    // With exceptions off, malformed text parses to a discarded value, which the is_object check
    // below turns into none.
    const auto items = nlohmann::json::parse(readTextFile(keychainPath), nullptr, false);
    if (!items.is_object() || !items.contains("PasscodeKey")) return std::nullopt;
    return items["PasscodeKey"].get<std::string>();
}

void PasscodeTest::SetUp() {
    DataFolderTest::SetUp();
    driver = std::make_unique<ScreenDriver>();
    PasscodeCoordinator::resetSharedCoordinator();
    coordinator = PasscodeCoordinator::sharedCoordinator();
    // The lambda reads the fixture's clock, so time.advance is what lets the coordinator's timed
    // steps happen.
    coordinator->setDateSource([this] { return dateWithTimeIntervalSince1970(time.now()); });
    mainScreen = std::make_shared<UIViewController>();
    mainScreen->setTitle("Main");
    driver->show(mainScreen);
}

void PasscodeTest::TearDown() {
    // Resetting the shared coordinator first means the next test never inherits this one's
    // coordinator or its clock.
    PasscodeCoordinator::resetSharedCoordinator();
    driver.reset();
    DataFolderTest::TearDown();
}

// Each character becomes an identifier such as "passcode.digit.7"; a failed tap is only an
// expectation, so the remaining digits are still tapped.
void PasscodeTest::tapDigits(const std::string& digits) {
    for (const char digit : digits)
        EXPECT_TRUE(driver->tap(std::string("passcode.digit.") + digit));
}

void PasscodeTest::enter(const std::string& digits) {
    tapDigits(digits);
    // 0.1 s is just enough for the delayed check to run.
    time.advance(0.1);
}

void PasscodeTest::start() {
    // The stores are reset before the coordinator is made again, so the new coordinator starts
    // from what is on disk.
    NSUserDefaults::resetStandardUserDefaults();
    Keychain::resetShared();
    PasscodeCoordinator::resetSharedCoordinator();
    coordinator = PasscodeCoordinator::sharedCoordinator();
    // A reset coordinator has no clock of its own, so the manual one is set again.
    coordinator->setDateSource([this] { return dateWithTimeIntervalSince1970(time.now()); });
    coordinator->activatePasscodeProtection();
    // Protection is activated before the launch notification so the new coordinator is there to
    // hear it.
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidFinishLaunchingNotification);
    driver->settle();
}

void PasscodeTest::protectWith(const std::string& passcode) {
    // A failed ASSERT here returns from protectWith only; the caller's test goes on.
    ASSERT_TRUE(coordinator->setPasscode(passcode));
    coordinator->togglePasscodeProtection(true);
}

std::shared_ptr<PasscodeViewController> PasscodeTest::lockScreen() const {
    const auto& window = coordinator->passcodeWindow();
    // No window, or one not shown, means no lock screen; the cast below also gives none when the
    // root is another kind of screen.
    if (!window || !window->isVisible()) return nullptr;
    return std::dynamic_pointer_cast<PasscodeViewController>(window->rootViewController());
}

std::string PasscodeTest::instruction() const {
    auto screen = lockScreen();
    // A readable placeholder makes a failed comparison say why.
    return screen ? screen->lblInstruction->text : "(no lock screen)";
}

std::string PasscodeTest::cancelOrDelete() const {
    auto screen = lockScreen();
    if (!screen) return "(no lock screen)";
    return screen->btnCancelOrDelete->hidden ? "" : screen->btnCancelOrDelete->currentTitle();
}

bool PasscodeTest::shook() const {
    auto screen = lockScreen();
    if (!screen) return false;
    auto& layer = screen->passcodeEntryViewsContainerView->layer();
    const bool shaken = layer.animationForKey<CAKeyframeAnimation>("position") != nullptr;
    // Clearing the animations means the next call reports only a shake made after this one.
    layer.removeAllAnimations();
    return shaken;
}
