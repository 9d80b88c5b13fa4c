#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Result.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Asks the user, after enough launches and days, to rate the application in the store. Launches are the
// returns to the foreground (and the device's "rate" command); counts and dates live in the user defaults
// ("launchCount", "firstLaunchKey", "remindMeLater", "dontShowAgain", "appVersion", "itunesAppID"), every
// write followed by a synchronize.
//
// When the thresholds are reached the system review is preferred; there is no application store here, so
// it counts as not available and the rater's own prompt shows: the store id is looked up first (GET
// STORE_LOOKUP_BASE_URL/lookup?bundleId=…&country=…, ServiceSetting::storeLookupBaseURL) unless one is
// stored. The prompt ("No", "Let's Rate It", "Later") is an alert view whose delegate is the rater; one
// is shown at a time. "Let's Rate It" opens the store page through the application opener; a store id
// that is not all digits is never put into an address.
//
// Threads: sharedInstance from any thread; everything else on the main thread. The lookup runs on the URL
// loading's own threads and its answer is handled on the main queue.
class AppRater : public UIAlertViewDelegate, public std::enable_shared_from_this<AppRater> {
  public:
    // The wall clock the day count is read from; tests set their own.
    using DateSource = std::function<Date()>;

    // Made once: plain init, then 3 days and 7 launches (the same after "Later"), no version check, the
    // "No" button shown, country "tr", the system review preferred when there is one.
    static std::shared_ptr<AppRater> sharedInstance();
    // Tests: the next sharedInstance makes a new rater.
    static void resetSharedInstance();

    // Observes the returns to the foreground until destroyed.
    AppRater();
    ~AppRater() override;
    AppRater(const AppRater&) = delete;
    AppRater& operator=(const AppRater&) = delete;

    std::int64_t daysUntilPrompt = 0;
    std::int64_t launchesUntilPrompt = 0;
    std::int64_t remindMeDaysUntilPrompt = 0;
    std::int64_t remindMeLaunchesUntilPrompt = 0;
    bool versionCheckEnabled = false;
    bool hideNoButton = false;
    std::optional<std::string> preferredLanguage;
    std::string countryCode;
    bool usesSystemAppRaterWhenAvailable = false;

    void setDateSource(DateSource source) { currentDate_ = std::move(source); }

    // A launch while the application was in the background.
    void applicationWillEnterForeground();
    // Restarts the counts for a new version (with the version check), then counts with the remind-me
    // thresholds after "Later" and with the first ones otherwise.
    void appLaunched();
    // Nothing after "No"; else counts the launch, and once there are enough launches and days (and no
    // system review was asked for instead) finds the store id and prompts.
    void appLaunchedWithDaysUntilCheck(std::int64_t days, std::int64_t launches);
    // Starts the day count now when it has not started; whether it began at least the days ago.
    bool isDateExpired(std::int64_t days);
    // The system review, when the platform offers one and it is preferred; then the counts restart with
    // the remind-me thresholds. False when there is none (always, here).
    bool showSystemRater();
    // The stored store id prompts at once; otherwise it is looked up, and a found id is stored and prompts.
    void getApplicationID();
    // The prompt; nothing while one is on show.
    void showRater();
    // Opens the store page of the stored id (all digits), else writes one console line.
    void openItunes();
    // Answers by the button pressed ("No" is the alert's cancel button when it has one).
    void clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) override;

    void resetUserDefaultValues();
    std::string getCurrentVersion() const;
    void setObjectToDefaultsWithKey(const std::string& key, const NSUserDefaults::Value& value);
    void setIntToDefaultsWithKey(const std::string& key, std::int64_t value);
    void setBoolToDefaultsWithKey(const std::string& key, bool value);
    // The stored text (a number gives its decimal text), "" when nothing is stored.
    std::string getStringFromDefaultsWithKey(const std::string& key) const;
    std::int64_t getIntFromDefaultsWithKey(const std::string& key) const;
    std::optional<NSUserDefaults::Value> getObjectFromDefaultsWithKey(const std::string& key) const;

    // The prompt's text for key from the resource bundle "AppRater.bundle": in preferredLanguage when the
    // bundle has it, else the user's language, else "en"; the English text when the language chosen has
    // none for the key; "" only when English has none either.
    std::string getLocalisedStringForKey(const std::string& key);

    // The prompt on show; none when there is none.
    std::shared_ptr<UIAlertView> shownPrompt() const { return prompt_.lock(); }

  private:
    void handleLookupAnswer(const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                            const std::optional<Error>& error);
    void startDayCount();

    DateSource currentDate_;
    NSNotificationCenter::ObserverToken foregroundObservation_;
    std::weak_ptr<UIAlertView> prompt_;
};
