#pragma once

#include "passcode/PasscodeButtonStyleProvider.h"
#include "passcode/PasscodeCompletion.h"
#include "passcode/PasscodeType.h"
#include "passcode/PasscodeViewControllerDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Result.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Guards the application with a four-digit passcode. It owns the lock window, one level above alerts,
// which shows the passcode screen (PasscodeViewController) over everything while it asks; the lock window
// is shown but never made key. It decides when to lock, keeps the passcode and the on/off state, runs the
// four flows of the screen (PasscodeType) and holds the look the screen takes.
//
// Where things are kept: "PasscodeProtectionEnabled" ("YES" or "NO") in the user defaults; in the
// keychain store the passcode as a salted hash (PasswordHash), never its digits ("PasscodeKey"), the
// inactivity start and end (seconds since 1970) and the inactivity duration in whole minutes.
//
// Life: start-up calls activatePasscodeProtection, which (with protection on) observes the application's
// background, foreground and finished-launching notifications; each of them may raise the lock (shouldLock).
// A stored state that cannot be read is not an absent one, and only the user's own settings flow turns
// protection off: with the switch on and no passcode that can be checked (the keychain unreadable, or
// holding none) the lock still shows and says why (lockNotice). Settings that cannot be read count as on
// while the keychain may hold a passcode (it cannot be read, or holds one), at that start and every later
// one until the user sets the switch: a keychain that reads and holds no passcode raises no lock. The
// device never stores "YES" itself, only why the lock holds, in the damaged store's new file
// ("PasscodeSettingsUnreadable", "PasscodeKeychainUnreadable"), so each start names the file and where it
// was left. A switch that cannot be saved is said in an alert on the screen the user is on, and the switch
// stays as stored. What is told is what is in force: a set-up or change while the switch is on does not
// write it again, and a first set-up whose switch cannot be saved puts the keychain's passcode back as it
// was (where even that fails, the alert says which passcode holds).
//
// Flows: the settings screen starts setupNewPasscodeWithCompletion, changePasscodeWithCompletion and
// disablePasscodeProtectionWithCompletion; each completion hears true on success and false on Cancel, at
// most once, on the main thread, and only while its screen lives (PasscodeCompletion). A flow started while
// another is shown replaces its screen; the earlier completion is called only when the new flow takes its
// slot (a set-up or change replaces the set-up slot, a verification the verification slot).
//
// Threads: sharedCoordinator from any thread; everything else on the main thread.
class PasscodeCoordinator : public PasscodeViewControllerDelegate,
                            public std::enable_shared_from_this<PasscodeCoordinator> {
  public:
    // The wall clock the inactivity times are read from; tests set their own.
    using DateSource = std::function<Date()>;

    static std::shared_ptr<PasscodeCoordinator> sharedCoordinator();
    // Tests: the shared coordinator's window is hidden, it stops observing, and a new one takes its place.
    static void resetSharedCoordinator();

    PasscodeCoordinator();
    ~PasscodeCoordinator() override;
    PasscodeCoordinator(const PasscodeCoordinator&) = delete;
    PasscodeCoordinator& operator=(const PasscodeCoordinator&) = delete;

    void setDateSource(DateSource source) { currentDate_ = std::move(source); }

    // True while a passcode screen is shown in the lock window.
    bool passcodePresented() const { return passcodePresented_; }
    const std::shared_ptr<UIWindow>& passcodeWindow() const { return passcodeWindow_; }

    // -- life --
    // A new hidden lock window (the earlier one is let go); with protection on, the notifications are
    // observed, also when no passcode can be checked (the lock then says why).
    void activatePasscodeProtection();
    void deactivatePasscodeProtection();
    void subscribeToNotifications();
    void disableSubscriptions();
    // Background: the shown screen goes, the inactivity starts; foreground and finished launching: the
    // inactivity ends; then, when shouldLock holds, the lock screen shows.
    void handleNotification(const NSNotification& notification);

    // -- flows --
    void setupNewPasscodeWithCompletion(PasscodeCompletion completion);
    void changePasscodeWithCompletion(PasscodeCompletion completion);
    // Verifies first; on success turns protection off, then (in every case) the completion hears the result.
    void disablePasscodeProtectionWithCompletion(PasscodeCompletion completion);
    void verifyPasscodeWithPasscodeType(PasscodeType type, PasscodeCompletion completion);
    void presentLockScreenWithPasscodeType(PasscodeType type);
    void dismissLockScreen();

    // -- what the screen reports --
    void didSetupPasscode() override;
    void didVerifyPasscode() override;
    void passcodeSetupCancelled() override;
    // The verification's completion hears false; the screen stays.
    void passcodeVerificationFailed() override;

    // -- storage --
    // False (with a console line) when the keychain did not take it; the passcode is then as it was.
    [[nodiscard]] bool setPasscode(const std::string& passcode);
    // False when no passcode is stored.
    bool isPasscodeCorrect(const std::string& passcode) const;
    // A stored record that is no hash record this system made (hand-edited, damaged) counts as none.
    bool hasStoredPasscode() const;
    // Why the lock cannot check the passcode or read its switch, and where the unreadable file was left;
    // "" when nothing stands in the way. The lock and verify screens show it.
    std::string lockNotice() const;
    // False when the switch could not be saved: an alert says so, and the switch and protection stay as
    // they were.
    bool togglePasscodeProtection(bool isOn);
    bool isPasscodeProtectionOn() const;
    void setPasscodeInactivityDurationInMinutes(std::int64_t minutes);
    // 0 when none is stored or the stored one is not a whole number from 0 to longestInactivityMinutes.
    std::int64_t getPasscodeInactivityDurationInMinutes() const;
    // Nothing offers a duration (every set-up stores 0); a year is the most a stored one may ask for.
    static constexpr std::int64_t longestInactivityMinutes = 366 * 24 * 60;
    void startTrackingInactivity();
    void stopTrackingInactivity();
    std::optional<Date> getInactivityStartTime() const;
    std::optional<Date> getInactivityEndTime() const;
    // False while a screen is shown. Else the whole minutes from the inactivity start to its end (0 when
    // either is missing; a negative count stands for the duration + 1), and true when protection is on
    // and they reach the duration.
    bool shouldLock() const;

    // -- look; each getter gives the default while nothing was set --
    UIColor backgroundColor() const { return backgroundColor_.value_or(UIColor::whiteColor()); }
    void setBackgroundColor(UIColor color) { backgroundColor_ = std::move(color); }
    std::shared_ptr<UIImage> backgroundImage; // none: no image view
    std::shared_ptr<UIImage> logo;            // none: no image view
    UIColor instructionsLabelColor() const { return instructionsLabelColor_.value_or(UIColor::blackColor()); }
    void setInstructionsLabelColor(UIColor color) { instructionsLabelColor_ = std::move(color); }
    UIColor cancelOrDeleteButtonColor() const {
        return cancelOrDeleteButtonColor_.value_or(UIColor::blackColor());
    }
    void setCancelOrDeleteButtonColor(UIColor color) { cancelOrDeleteButtonColor_ = std::move(color); }
    UIColor passcodeViewLineColor() const { return passcodeViewLineColor_.value_or(UIColor::blackColor()); }
    void setPasscodeViewLineColor(UIColor color) { passcodeViewLineColor_ = std::move(color); }
    UIColor passcodeViewFillColor() const { return passcodeViewFillColor_.value_or(UIColor::blackColor()); }
    void setPasscodeViewFillColor(UIColor color) { passcodeViewFillColor_ = std::move(color); }
    UIFont instructionsLabelFont() const {
        return instructionsLabelFont_.value_or(UIFont::systemFontOfSize(15));
    }
    void setInstructionsLabelFont(UIFont font) { instructionsLabelFont_ = std::move(font); }
    UIFont cancelOrDeleteButtonFont() const {
        return cancelOrDeleteButtonFont_.value_or(UIFont::systemFontOfSize(15));
    }
    void setCancelOrDeleteButtonFont(UIFont font) { cancelOrDeleteButtonFont_ = std::move(font); }
    // While none was set, a new provider holding only its default style (not kept).
    std::shared_ptr<PasscodeButtonStyleProvider> buttonStyleProvider() const;
    void setButtonStyleProvider(std::shared_ptr<PasscodeButtonStyleProvider> provider) {
        buttonStyleProvider_ = std::move(provider);
    }

    // -- looks no screen reads --
    UIColor errorLabelColor() const { return errorLabelColor_.value_or(UIColor::whiteColor()); }
    void setErrorLabelColor(UIColor color) { errorLabelColor_ = std::move(color); }
    UIColor errorLabelBackgroundColor() const {
        return errorLabelBackgroundColor_.value_or(UIColor::redColor());
    }
    void setErrorLabelBackgroundColor(UIColor color) { errorLabelBackgroundColor_ = std::move(color); }
    UIFont errorLabelFont() const { return errorLabelFont_.value_or(UIFont::systemFontOfSize(15)); }
    void setErrorLabelFont(UIFont font) { errorLabelFont_ = std::move(font); }
    // A transition of that kind from the bottom, lasting 0.2 s.
    static CATransition transitionAnimation(const std::string& type);

  private:
    std::optional<UIColor> errorLabelColor_;
    std::optional<UIColor> errorLabelBackgroundColor_;
    std::optional<UIFont> errorLabelFont_;

    void makeLockWindow();
    // The switch is not known: the settings cannot be read, or could not at an earlier start and the user
    // has not set it since.
    bool switchIsUnknown() const;
    bool keychainMayHoldPasscode() const;
    // The switch unknown, the keychain may hold a passcode: the lock holds, as when the switch is on.
    bool locksForUnreadableSettings() const;
    // Keeps (in the settings) why a store could not be read for as long as the lock holds for it, so every
    // start says which file and where it was left; forgets what is over.
    void rememberUnreadableStores();
    void lockIfNeeded();
    // The passcode record a stored passcode replaced (none: there was none), until its flow ends.
    struct ReplacedPasscode {
        std::optional<std::string> record;
    };
    bool putBackPasscode(const std::optional<std::string>& record);
    // Writes the switch; once written, a lock held for settings that could not be read is over.
    Result<void> storeSwitch(bool isOn);
    void tellSwitchNotSaved(bool isOn, const std::string& outcome, const Error& error);
    // A first set-up whose switch could not be stored: the passcode goes back to what it was. True when
    // it could not and the lock holds with the new passcode (settings that cannot be read count as on).
    bool takeBackNewPasscode(const std::optional<ReplacedPasscode>& replaced, const Error& error);
    void storeDate(const char* account);
    std::optional<Date> storedDate(const char* account) const;

    DateSource currentDate_;
    // locksForUnreadableSettings as found at activation, until the user sets the switch.
    bool lockedForUnreadableSettings_ = false;
    bool passcodePresented_ = false;
    std::shared_ptr<UIWindow> passcodeWindow_;
    PasscodeCompletion setupCompletedBlock_;
    std::optional<ReplacedPasscode> replacedPasscode_;
    PasscodeCompletion verificationCompletedBlock_;
    std::vector<NSNotificationCenter::ObserverToken> subscriptions_;

    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> instructionsLabelColor_;
    std::optional<UIColor> cancelOrDeleteButtonColor_;
    std::optional<UIColor> passcodeViewLineColor_;
    std::optional<UIColor> passcodeViewFillColor_;
    std::optional<UIFont> instructionsLabelFont_;
    std::optional<UIFont> cancelOrDeleteButtonFont_;
    std::shared_ptr<PasscodeButtonStyleProvider> buttonStyleProvider_;
};
