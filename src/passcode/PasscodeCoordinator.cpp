#include "passcode/PasscodeCoordinator.h"

#include "passcode/PasscodeViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/security/Keychain.h"
#include "platform/security/PasswordHash.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "shared/SettingsKeys.h"
#include "shared/ViewControllerExtensions.h"

#include <charconv>
#include <cmath>
#include <mutex>

namespace {
const char* const passcodeAccount = "PasscodeKey";
const char* const inactivityStartedAccount = "PasscodeInactivityStarted";
const char* const inactivityEndedAccount = "PasscodeInactivityEnded";
const char* const inactivityDurationAccount = "PasscodeInactivityDuration";
const char* const keychainUnreadableAccount = "PasscodeKeychainUnreadable";

std::mutex coordinatorMutex;
std::shared_ptr<PasscodeCoordinator>& sharedInstance() {
    static Shared<std::shared_ptr<PasscodeCoordinator>> instance;
    return *instance;
}

template <class Number> std::optional<Number> parseNumber(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
} // namespace

std::shared_ptr<PasscodeCoordinator> PasscodeCoordinator::sharedCoordinator() {
    std::lock_guard lock(coordinatorMutex);
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_shared<PasscodeCoordinator>();
    return instance;
}

void PasscodeCoordinator::resetSharedCoordinator() {
    std::shared_ptr<PasscodeCoordinator> old;
    {
        std::lock_guard lock(coordinatorMutex);
        old = std::exchange(sharedInstance(), std::make_shared<PasscodeCoordinator>());
    }
    if (!old) return;
    old->disableSubscriptions();
    if (old->passcodeWindow_) old->passcodeWindow_->setHidden(true);
}

PasscodeCoordinator::PasscodeCoordinator() : currentDate_([] { return std::chrono::system_clock::now(); }) {}

PasscodeCoordinator::~PasscodeCoordinator() {
    disableSubscriptions();
}

// -- life --

void PasscodeCoordinator::makeLockWindow() {
    passcodeWindow_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    passcodeWindow_->windowLevel = UIWindowLevelAlert + 1;
    passcodeWindow_->accessibilityIdentifier = "passcode.window";
}

void PasscodeCoordinator::activatePasscodeProtection() {
    ASSERT_MAIN_THREAD();
    makeLockWindow();
    rememberUnreadableStores();
    if (!isPasscodeProtectionOn()) return;
    subscribeToNotifications();
}

namespace {
// Why a store could not be read at an earlier start, when it was damaged and moved aside: kept in that
// store's new file, so it lasts exactly as long as the new file does (putting the old one back ends it).
std::string rememberedSettingsReason() {
    return NSUserDefaults::standardUserDefaults()
        .stringForKey(SettingsKey::passcodeSettingsUnreadable)
        .value_or("");
}

std::string rememberedKeychainReason() {
    return Keychain::shared().stringForAccount(keychainUnreadableAccount).value_or("");
}
} // namespace

bool PasscodeCoordinator::switchIsUnknown() const {
    const auto& defaults = NSUserDefaults::standardUserDefaults();
    if (defaults.fileStatus().state == StoredFileState::unreadable) return true;
    return !defaults.stringForKey(SettingsKey::passcodeProtectionEnabled) &&
           !rememberedSettingsReason().empty();
}

bool PasscodeCoordinator::keychainMayHoldPasscode() const {
    return Keychain::shared().fileStatus().state == StoredFileState::unreadable || hasStoredPasscode();
}

bool PasscodeCoordinator::locksForUnreadableSettings() const {
    return switchIsUnknown() && keychainMayHoldPasscode();
}

void PasscodeCoordinator::rememberUnreadableStores() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    auto& keychain = Keychain::shared();
    // A file left in place says why at every start by itself; one moved aside is there only once. The
    // switch it held stays unknown until the user sets it (togglePasscodeProtection forgets the reason);
    // meanwhile the lock holds only while the keychain may hold a passcode. The switch itself is never
    // written here: only the user sets it.
    const auto settings = defaults.fileStatus();
    if (settings.movedAside && rememberedSettingsReason() != settings.reason) {
        consoleLog("The settings could not be read: the lock's switch counts as on while the keychain may "
                   "hold a passcode, until it is set again");
        defaults.setString(settings.reason, SettingsKey::passcodeSettingsUnreadable);
    }
    lockedForUnreadableSettings_ = locksForUnreadableSettings();
    // The keychain's reason is over once a usable passcode is there again, or the switch is known to be off.
    const auto status = keychain.fileStatus();
    if (status.movedAside && isPasscodeProtectionOn()) {
        (void)keychain.setString(status.reason, keychainUnreadableAccount);
    } else if (!rememberedKeychainReason().empty() &&
               (hasStoredPasscode() || (!switchIsUnknown() && !isPasscodeProtectionOn()))) {
        (void)keychain.removeAccount(keychainUnreadableAccount);
    }
}

std::string PasscodeCoordinator::lockNotice() const {
    std::string notice;
    const auto keychain = Keychain::shared().fileStatus();
    if (keychain.state == StoredFileState::unreadable) {
        notice = "The passcode cannot be checked: " + keychain.reason + ".";
    } else if (!hasStoredPasscode()) {
        const std::string remembered = rememberedKeychainReason();
        notice = "The passcode cannot be checked: " +
                 (remembered.empty() ? "no usable passcode is stored in " + Keychain::shared().filePath()
                                     : remembered) +
                 ".";
    }
    const auto settings = NSUserDefaults::standardUserDefaults().fileStatus();
    std::string settingsReason;
    if (settings.state == StoredFileState::unreadable)
        settingsReason = settings.reason;
    else if (lockedForUnreadableSettings_)
        settingsReason = rememberedSettingsReason();
    if (!settingsReason.empty())
        notice += (notice.empty() ? "" : "\n") + std::string("The settings could not be read: ") +
                  settingsReason + ".";
    return notice;
}

void PasscodeCoordinator::deactivatePasscodeProtection() {
    disableSubscriptions();
}

void PasscodeCoordinator::subscribeToNotifications() {
    ASSERT_MAIN_THREAD();
    disableSubscriptions();
    auto& center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<PasscodeCoordinator> self = shared_from_this();
    for (const auto& name :
         {UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
          UIApplicationDidFinishLaunchingNotification})
        subscriptions_.push_back(center.addObserver(self, &PasscodeCoordinator::handleNotification, name));
}

void PasscodeCoordinator::disableSubscriptions() {
    for (const auto& token : subscriptions_)
        NSNotificationCenter::defaultCenter().removeObserver(token);
    subscriptions_.clear();
}

void PasscodeCoordinator::handleNotification(const NSNotification& notification) {
    ASSERT_MAIN_THREAD();
    if (notification.name == UIApplicationDidEnterBackgroundNotification) {
        dismissLockScreen();
        startTrackingInactivity();
    } else if (notification.name == UIApplicationWillEnterForegroundNotification ||
               notification.name == UIApplicationDidFinishLaunchingNotification) {
        stopTrackingInactivity();
    } else {
        return;
    }
    lockIfNeeded();
}

void PasscodeCoordinator::lockIfNeeded() {
    if (shouldLock()) verifyPasscodeWithPasscodeType(PasscodeType::lock, {});
}

// -- flows --

void PasscodeCoordinator::setupNewPasscodeWithCompletion(PasscodeCompletion completion) {
    setPasscodeInactivityDurationInMinutes(0);
    setupCompletedBlock_ = std::move(completion);
    presentLockScreenWithPasscodeType(PasscodeType::setup);
}

void PasscodeCoordinator::changePasscodeWithCompletion(PasscodeCompletion completion) {
    setPasscodeInactivityDurationInMinutes(getPasscodeInactivityDurationInMinutes());
    setupCompletedBlock_ = std::move(completion);
    presentLockScreenWithPasscodeType(PasscodeType::change);
}

void PasscodeCoordinator::disablePasscodeProtectionWithCompletion(PasscodeCompletion completion) {
    std::weak_ptr<PasscodeCoordinator> self = shared_from_this();
    verifyPasscodeWithPasscodeType(
        PasscodeType::verify, PasscodeCompletion([self, completion = std::move(completion)](bool success) {
            auto strong = self.lock();
            // Protection is off only once the switch is stored off.
            if (strong && success) success = strong->togglePasscodeProtection(false);
            completion(success);
        }));
}

void PasscodeCoordinator::verifyPasscodeWithPasscodeType(PasscodeType type, PasscodeCompletion completion) {
    verificationCompletedBlock_ = std::move(completion);
    presentLockScreenWithPasscodeType(type);
}

void PasscodeCoordinator::presentLockScreenWithPasscodeType(PasscodeType type) {
    ASSERT_MAIN_THREAD();
    dismissLockScreen();
    replacedPasscode_.reset();
    if (!passcodeWindow_) makeLockWindow(); // a flow started before activation
    passcodeWindow_->setRootViewController(std::make_shared<PasscodeViewController>(type, weak_from_this()));
    passcodeWindow_->setHidden(false);
    passcodePresented_ = true;
}

void PasscodeCoordinator::dismissLockScreen() {
    ASSERT_MAIN_THREAD();
    if (!passcodePresented_) return;
    passcodeWindow_->setHidden(true);
    passcodePresented_ = false;
}

// -- what the screen reports --

void PasscodeCoordinator::didSetupPasscode() {
    const auto replaced = std::exchange(replacedPasscode_, std::nullopt);
    // A switch already on is not written again: the new passcode is in force once it is stored. Where the
    // switch cannot be stored on, the passcode goes back to what it was, as the alert says.
    bool turnedOn = true;
    if (!isPasscodeProtectionOn()) {
        auto saved = storeSwitch(true);
        if (!saved) turnedOn = takeBackNewPasscode(replaced, saved.error());
    }
    if (turnedOn) activatePasscodeProtection();
    if (auto completion = std::exchange(setupCompletedBlock_, {})) completion(turnedOn);
    dismissLockScreen();
}

void PasscodeCoordinator::didVerifyPasscode() {
    if (auto completion = std::exchange(verificationCompletedBlock_, {})) completion(true);
    dismissLockScreen();
}

void PasscodeCoordinator::passcodeSetupCancelled() {
    if (auto completion = std::exchange(setupCompletedBlock_, {})) completion(false);
    if (auto completion = std::exchange(verificationCompletedBlock_, {})) completion(false);
    dismissLockScreen();
}

void PasscodeCoordinator::passcodeVerificationFailed() {
    if (auto completion = std::exchange(verificationCompletedBlock_, {})) completion(false);
}

CATransition PasscodeCoordinator::transitionAnimation(const std::string& type) {
    auto transition = CATransition::animation();
    transition.duration = 0.2;
    transition.type = type;
    transition.subtype = kCATransitionFromBottom;
    return transition;
}

// -- storage --

bool PasscodeCoordinator::setPasscode(const std::string& passcode) {
    auto& keychain = Keychain::shared();
    const auto previous = keychain.stringForAccount(passcodeAccount);
    const auto record = PasswordHash::makeRecord(passcode);
    if (record && keychain.setString(*record, passcodeAccount)) {
        replacedPasscode_ = ReplacedPasscode{previous};
        return true;
    }
    // A keychain that keeps changes in memory only must not let a code that was not stored open the lock.
    (void)putBackPasscode(previous);
    consoleLog("The passcode could not be stored in the keychain");
    return false;
}

bool PasscodeCoordinator::putBackPasscode(const std::optional<std::string>& record) {
    auto& keychain = Keychain::shared();
    return record ? keychain.setString(*record, passcodeAccount) : keychain.removeAccount(passcodeAccount);
}

bool PasscodeCoordinator::isPasscodeCorrect(const std::string& passcode) const {
    const auto record = Keychain::shared().stringForAccount(passcodeAccount);
    return record && PasswordHash::matches(passcode, *record);
}

bool PasscodeCoordinator::hasStoredPasscode() const {
    const auto record = Keychain::shared().stringForAccount(passcodeAccount);
    return record && PasswordHash::isRecord(*record);
}

bool PasscodeCoordinator::togglePasscodeProtection(bool isOn) {
    auto saved = storeSwitch(isOn);
    if (!saved) {
        const std::string change = isOn ? "on" : "off";
        tellSwitchNotSaved(isOn,
                           "The passcode lock could not be turned " + change + ", so it stays as it was",
                           saved.error());
        return false;
    }
    if (isOn)
        activatePasscodeProtection();
    else
        deactivatePasscodeProtection();
    return true;
}

Result<void> PasscodeCoordinator::storeSwitch(bool isOn) {
    auto saved = NSUserDefaults::standardUserDefaults().setObjectIfSaved(
        isOn ? "YES" : "NO", SettingsKey::passcodeProtectionEnabled);
    if (!saved) return saved;
    // The user has set the switch: a lock held for settings that could not be read is over.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(SettingsKey::passcodeSettingsUnreadable);
    lockedForUnreadableSettings_ = false;
    return saved;
}

void PasscodeCoordinator::tellSwitchNotSaved(bool isOn, const std::string& outcome, const Error& error) {
    consoleLog("The passcode lock could not be turned " + std::string(isOn ? "on" : "off") + ": " +
               error.localizedDescription);
    showTopMostAlert("Passcode Lock Not Saved",
                     outcome + ": the setting could not be saved (" + error.localizedDescription + ").");
}

bool PasscodeCoordinator::takeBackNewPasscode(const std::optional<ReplacedPasscode>& replaced,
                                              const Error& error) {
    if (!replaced || putBackPasscode(replaced->record)) {
        tellSwitchNotSaved(true, "The passcode lock could not be turned on, so it stays as it was", error);
        return false;
    }
    // The new passcode stays stored. Settings that cannot be read count as on while the keychain holds a
    // passcode, so the lock may now hold with it: the words say which way it is.
    lockedForUnreadableSettings_ = locksForUnreadableSettings();
    const bool holds = isPasscodeProtectionOn();
    tellSwitchNotSaved(true,
                       holds ? "The new passcode could not be taken back, so the passcode lock holds with it "
                               "while the settings cannot be read"
                             : "The passcode lock could not be turned on, so it stays off; the new passcode "
                               "could not be taken back and is stored",
                       error);
    return holds;
}

bool PasscodeCoordinator::isPasscodeProtectionOn() const {
    return NSUserDefaults::standardUserDefaults().stringForKey(SettingsKey::passcodeProtectionEnabled) ==
               "YES" ||
           lockedForUnreadableSettings_;
}

void PasscodeCoordinator::setPasscodeInactivityDurationInMinutes(std::int64_t minutes) {
    (void)Keychain::shared().setString(std::to_string(minutes), inactivityDurationAccount);
}

std::int64_t PasscodeCoordinator::getPasscodeInactivityDurationInMinutes() const {
    const auto text = Keychain::shared().stringForAccount(inactivityDurationAccount);
    const auto minutes = text ? parseNumber<std::int64_t>(*text) : std::nullopt;
    return minutes && *minutes >= 0 && *minutes <= longestInactivityMinutes ? *minutes : 0;
}

void PasscodeCoordinator::storeDate(const char* account) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, timeIntervalSince1970(currentDate_()),
                                            std::chars_format::fixed, 3);
    if (error == std::errc()) (void)Keychain::shared().setString(std::string(text, end), account);
}

std::optional<Date> PasscodeCoordinator::storedDate(const char* account) const {
    const auto text = Keychain::shared().stringForAccount(account);
    const auto seconds = text ? parseNumber<double>(*text) : std::nullopt;
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    return dateWithTimeIntervalSince1970(*seconds);
}

void PasscodeCoordinator::startTrackingInactivity() {
    storeDate(inactivityStartedAccount);
}

void PasscodeCoordinator::stopTrackingInactivity() {
    storeDate(inactivityEndedAccount);
}

std::optional<Date> PasscodeCoordinator::getInactivityStartTime() const {
    return storedDate(inactivityStartedAccount);
}

std::optional<Date> PasscodeCoordinator::getInactivityEndTime() const {
    return storedDate(inactivityEndedAccount);
}

bool PasscodeCoordinator::shouldLock() const {
    if (passcodePresented_) return false;
    const std::int64_t duration = getPasscodeInactivityDurationInMinutes();
    const auto start = getInactivityStartTime();
    const auto end = getInactivityEndTime();
    const double seconds = start && end ? timeIntervalSince1970(*end) - timeIntervalSince1970(*start) : 0;
    const double wholeMinutes = std::trunc(seconds / 60);
    std::int64_t minutes = std::isfinite(wholeMinutes) && std::abs(wholeMinutes) < 9e15
                               ? static_cast<std::int64_t>(wholeMinutes)
                               : 0;
    if (minutes < 0) minutes = duration + 1;
    return isPasscodeProtectionOn() && minutes >= duration;
}

std::shared_ptr<PasscodeButtonStyleProvider> PasscodeCoordinator::buttonStyleProvider() const {
    return buttonStyleProvider_ ? buttonStyleProvider_ : std::make_shared<PasscodeButtonStyleProvider>();
}
